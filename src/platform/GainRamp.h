// A volume set from any thread and applied by the audio thread, ramped over one period.
#pragma once
#include <atomic>

class GainRamp {
public:
    explicit GainRamp(float gain = 1.0f) : target_(gain), current_(gain) {}

    // Any thread. Heard from the next audio period on; reached by the end of it.
    void set(float gain) { target_.store(gain, std::memory_order_relaxed); }
    float target() const { return target_.load(std::memory_order_relaxed); }

    // Audio thread: the gain at frame f of the coming `frames` is start + step * (f + 1), so the
    // change glides across the period instead of clicking, and ends exactly on the new value.
    struct Span {
        float start, step;
        float at(int frame) const { return start + step * float(frame + 1); }
        bool silent() const { return start == 0.0f && step == 0.0f; }
    };
    Span next(int frames)
    {
        const float to = target_.load(std::memory_order_relaxed);
        const Span span{current_, frames > 0 ? (to - current_) / float(frames) : 0.0f};
        current_ = frames > 0 ? to : current_;
        return span;
    }

private:
    std::atomic<float> target_;
    float current_;  // audio thread only
};
