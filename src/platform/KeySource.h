// The asynchronous key state: per key, held now or pressed since the last query.
#pragma once
#include <cstdint>

// Key codes with the values of the Windows virtual keys, so traces and tables read the same.
namespace Key {
constexpr int Pause = 0x13;
constexpr int Return = 0x0D;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int M = 0x4D;  // mute
constexpr int P = 0x50;
constexpr int F1 = 0x70;
}  // namespace Key

class KeySource {
public:
    virtual ~KeySource() = default;
    // True when `key` is held now or was pressed since the previous query of that key;
    // the query consumes the "pressed since" part.
    virtual bool keyState(int key) = 0;
    // True while the game window is the foreground window.
    virtual bool windowInFront() = 0;
};
