// A clock for tests and replays that only moves when told to or slept on.
#pragma once
#include <cstdint>

#include "platform/Clock.h"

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
