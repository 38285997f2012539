// Per key, held now or pressed since the last query: the asynchronous key state kept by hand from
// down and up events.
#pragma once
#include <array>

class KeyLatch {
public:
    void press(int key)
    {
        held_[index(key)] = true;
        latched_[index(key)] = true;
    }
    void release(int key) { held_[index(key)] = false; }
    void releaseAll() { held_.fill(false); }
    bool isHeld(int key) const { return held_[index(key)]; }
    // Held now or pressed since the previous query of `key`; the query consumes the latter.
    bool query(int key)
    {
        const int i = index(key);
        const bool state = held_[i] || latched_[i];
        latched_[i] = false;
        return state;
    }

private:
    static int index(int key) { return key & 0xFF; }
    std::array<bool, 256> held_{};
    std::array<bool, 256> latched_{};
};
