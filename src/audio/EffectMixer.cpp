// One-at-a-time effect playback with a short fade on cut-off.
#include "audio/EffectMixer.h"

#include <algorithm>

EffectMixer::EffectMixer()
{
    // Room for the longest effect, so that the game thread rarely allocates either.
    for (Voice& v : voices_) v.samples.reserve(8192);
}

void EffectMixer::play(const uint8_t* samples, size_t count, uint32_t rate)
{
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.active) v.fading = true;
    }
    // An idle slot, else the quietest fading one (cut off: it is nearly silent already).
    Voice* slot = nullptr;
    for (Voice& v : voices_) {
        if (!v.active) {
            slot = &v;
            break;
        }
    }
    if (!slot) {
        slot = &*std::min_element(voices_.begin(), voices_.end(),
                                  [](const Voice& a, const Voice& b) { return a.gain < b.gain; });
    }
    slot->samples.resize(count);
    for (size_t i = 0; i < count; ++i) slot->samples[i] = (float(samples[i]) - 128.0f) / 128.0f;
    slot->position = 0;
    slot->rate = rate;
    slot->gain = 1.0f;
    slot->fading = false;
    slot->active = count > 0 && rate > 0;
}

void EffectMixer::stop()
{
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.active) v.fading = true;
    }
}

bool EffectMixer::playing()
{
    std::lock_guard lock(mutex_);
    for (const Voice& v : voices_) {
        if (v.active && !v.fading) return true;
    }
    return false;
}

void EffectMixer::mix(float* out, int frames, int rate)
{
    if (rate <= 0) return;
    std::lock_guard lock(mutex_);
    // Sounds run on while silenced, so that turning the volume up again mid-sound goes on
    // where the sound is by then.
    const GainRamp::Span volume = volume_.next(frames);
    const float fadeStep = 1000.0f / (float(FadeMs) * float(rate));
    for (Voice& v : voices_) {
        if (!v.active) continue;
        const double step = double(v.rate) / double(rate);
        const size_t n = v.samples.size();
        const float* s = v.samples.data();
        for (int f = 0; f < frames; ++f) {
            const size_t i = size_t(v.position);
            if (i >= n || (v.fading && v.gain <= 0.0f)) {
                v.active = false;
                break;
            }
            const float frac = float(v.position - double(i));
            const float next = i + 1 < n ? s[i + 1] : 0.0f;
            const float value = (s[i] + (next - s[i]) * frac) * v.gain * Gain * volume.at(f);
            out[2 * f] += value;
            out[2 * f + 1] += value;
            v.position += step;
            if (v.fading) v.gain = std::max(0.0f, v.gain - fadeStep);
        }
    }
}
