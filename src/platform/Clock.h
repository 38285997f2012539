// Millisecond clock that wraps at 2^32, and sleeping to an absolute time on it.
#pragma once
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin; differences are taken modulo 2^32.
    virtual uint32_t now() = 0;
    // Returns once now() has reached `deadline` (a deadline in the past returns at once).
    virtual void sleepUntil(uint32_t deadline) = 0;
};
