// Plays one effect sound at a time into the audio output; a new one cuts the old one off.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/AudioOut.h"
#include "platform/GainRamp.h"

class EffectMixer : public AudioSource {
public:
    EffectMixer();
    ~EffectMixer() override = default;

    // Starts `count` 8-bit unsigned mono samples at `rate` Hz (copied). A sound still playing
    // fades out over FadeMs instead of stopping with a click.
    void play(const uint8_t* samples, size_t count, uint32_t rate);
    // Fades out whatever plays.
    void stop();
    // True while the current (not fading) sound has samples left.
    bool playing();
    // 0 (silent) .. 1 (full); any thread, heard within one audio period.
    void setVolume(float gain) { volume_.set(gain); }
    float volume() const { return volume_.target(); }

    // Audio thread: resamples to `rate` by linear interpolation and adds to both channels.
    void mix(float* out, int frames, int rate) override;

    static constexpr float Gain = 0.6f;
    static constexpr int FadeMs = 5;

private:
    // Slots are filled by the game thread and only read by the audio thread, so the audio
    // thread never allocates or frees.
    struct Voice {
        std::vector<float> samples;
        double position = 0;   // in source samples
        uint32_t rate = 0;
        float gain = 0;        // 1 while current; falls to 0 while fading
        bool active = false;
        bool fading = false;
    };
    static constexpr size_t Voices = 4;
    std::mutex mutex_;
    std::array<Voice, Voices> voices_;
    GainRamp volume_;
};
