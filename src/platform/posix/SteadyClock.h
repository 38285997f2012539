// The monotonic clock of the running program.
#pragma once
#include <cstdint>

#include "platform/Clock.h"

// Monotonic wall clock; sleeps with clock_nanosleep to absolute deadlines.
class SteadyClock : public Clock {
public:
    SteadyClock();
    uint32_t now() override;
    void sleepUntil(uint32_t deadline) override;

private:
    int64_t originNs_;
};
