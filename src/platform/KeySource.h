// The asynchronous key state: per key, held now or pressed since the last query.
#pragma once
#include <array>
#include <cstdint>

// Key codes with the values of the Windows virtual keys, so traces and tables read the same.
namespace Key {
constexpr int Return = 0x0D;
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int M = 0x4D;  // mute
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

// Key state driven by explicit down/up events (tests, the headless runner, the window backend).
class LatchedKeySource : public KeySource {
public:
    void press(int key) { held_[index(key)] = true; latched_[index(key)] = true; }
    void release(int key) { held_[index(key)] = false; }
    void releaseAll() { held_.fill(false); }
    void setInFront(bool inFront) { inFront_ = inFront; }
    bool isHeld(int key) const { return held_[index(key)]; }

    bool keyState(int key) override
    {
        const int i = index(key);
        const bool state = held_[i] || latched_[i];
        latched_[i] = false;
        return state;
    }
    bool windowInFront() override { return inFront_; }

private:
    static int index(int key) { return key & 0xFF; }
    std::array<bool, 256> held_{};
    std::array<bool, 256> latched_{};
    bool inFront_ = true;
};
