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

// Monotonic wall clock; sleeps with clock_nanosleep to absolute deadlines.
class SteadyClock : public Clock {
public:
    SteadyClock();
    uint32_t now() override;
    void sleepUntil(uint32_t deadline) override;

private:
    int64_t originNs_;
};

// Test and replay clock: starts at 0 and moves only when told to or when slept on.
class ManualClock : public Clock {
public:
    uint32_t now() override { return time_; }
    void sleepUntil(uint32_t deadline) override
    {
        if (static_cast<int32_t>(deadline - time_) > 0) time_ = deadline;
    }
    void advance(uint32_t ms) { time_ += ms; }
    void set(uint32_t ms) { time_ = ms; }

private:
    uint32_t time_ = 0;
};
