// Which key presses an opening dialog may act on: none that began before it opened, none that
// begins in its first moments, and none of a key tapped on from then without a rest, so that a
// key still pressed or hammered for the game never answers it.
#pragma once
#include <cstdint>
#include <map>

class KeyGuard {
public:
    // A press beginning this soon after the dialog opened is taken as one meant for the game.
    static constexpr uint32_t kQuietMs = 400;
    // Auto-repeat follows a press within well under a second, and keys hammered for the game
    // come back as quickly: no press counts until every refused key has rested this long (its
    // release may also have gone where no window of ours saw it).
    static constexpr uint32_t kRestMs = 1000;

    // `openedAt` in milliseconds of any clock that the later calls use too (differences taken
    // modulo 2^32); `lastSeenAtOpen` maps the keys down when the dialog opened, or pressed or
    // released shortly before, to the time of their last event (any key codes, as long as the
    // calls agree). `quietMs` is the dialog's time to read before a press counts.
    KeyGuard(uint32_t openedAt, const std::map<int, uint32_t>& lastSeenAtOpen, uint32_t quietMs = kQuietMs);

    // A key-down (or its auto-repeat) at `now`: true when the dialog may act on it. A press that
    // is refused stays refused, repeats included, and so does every press of any key that comes
    // before the refused ones have rested.
    bool down(int key, uint32_t now);
    // A key-up at `now`: true when it ends a press the dialog accepted; the release of a refused
    // press, or of one that began before the dialog opened, belongs to the game.
    bool up(int key, uint32_t now);
    // True once per accepted press: what a key that answers the dialog acts on, so that its
    // auto-repeat never answers what the first press brought up.
    bool take(int key);

private:
    uint32_t openedAt_;
    uint32_t quietMs_;
    std::map<int, uint32_t> refused_;  // key -> time of its last event seen
    std::map<int, bool> accepted_;     // key -> already taken
};
