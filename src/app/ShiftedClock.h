// The frame clock of a watched recording: the real clock moved by an offset, so that the
// recorded restarts of the frame clock land on their frames and the viewer's own pauses are
// skipped rather than caught up, while the frames keep the real clock's pace.
#pragma once
#include <cstdint>

#include "platform/Clock.h"

class ShiftedClock : public Clock {
public:
    explicit ShiftedClock(Clock* real) : real_(real) {}
    uint32_t now() override { return real_ ? real_->now() + offset_ : offset_; }
    void sleepUntil(uint32_t deadline) override
    {
        if (real_) real_->sleepUntil(deadline - offset_);
    }
    void shift(uint32_t by) { offset_ += by; }

private:
    Clock* real_;
    uint32_t offset_ = 0;
};
