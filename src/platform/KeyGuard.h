// Which key presses an opening dialog may act on: none that began before it opened, none that
// begins in its first moments, so that a key still pressed for the game never answers it.
#pragma once
#include <cstdint>
#include <map>
#include <set>

class KeyGuard {
public:
    // A press beginning this soon after the dialog opened is taken as one meant for the game.
    static constexpr uint32_t kQuietMs = 400;
    // Auto-repeat follows a press within well under a second; a refused key that has been quiet
    // this long was released where no window of ours saw it, and its next key-down is a new press.
    static constexpr uint32_t kLostReleaseMs = 1000;

    // `openedAt` in milliseconds of any clock that the later calls use too (differences taken
    // modulo 2^32); `heldAtOpen` are the keys down when the dialog opened (any key codes, as long
    // as the calls agree).
    KeyGuard(uint32_t openedAt, const std::set<int>& heldAtOpen);

    // A key-down (or its auto-repeat) at `now`: true when the dialog may act on it. A press that
    // is refused stays refused, repeats included, until its release.
    bool down(int key, uint32_t now);
    // A key-up: true when it ends a press the dialog accepted; the release of a refused press,
    // or of one that began before the dialog opened, belongs to the game.
    bool up(int key);

private:
    uint32_t openedAt_;
    std::map<int, uint32_t> refused_;  // key -> time of its last key-down seen
    std::set<int> accepted_;
};
