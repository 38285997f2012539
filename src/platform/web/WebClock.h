// The page's frame clock: the browser's monotonic milliseconds, and a sleep that hands the page
// back to the browser until the deadline (the page's own events and drawing run meanwhile).
#pragma once
#include <cstdint>

#include "platform/Clock.h"

class WebClock : public Clock {
public:
    uint32_t now() override;
    void sleepUntil(uint32_t deadline) override;

    // For the page's test hook: the time then stands still except for the sleeps, which move it
    // to their deadline at once (after yielding to the browser), so that a run repeats exactly.
    void makeManual() { manual_ = true; }
    bool manual() const { return manual_; }

private:
    bool manual_ = false;
    double wokeAt_ = -1;  // browser time the last sleep ended, for the page's frame-work figures
    uint32_t manualNow_ = 0;
};
