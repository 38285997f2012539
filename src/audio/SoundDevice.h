// The sound-output probe, the effects-muted flag and the three effect sounds.
#pragma once
#include <cstdint>

#include "audio/EffectMixer.h"
#include "platform/AudioOut.h"

class WindowSystem;

class SoundDevice {
public:
    // `out` may be null: no sound, and none missed.
    explicit SoundDevice(AudioOut* out);
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the output. When it cannot be opened the program plays on silently; noDevice() and
    // reason() tell the shell, which says so without stopping the player.
    void Probe();
    // An output exists but no device took it: nothing is heard.
    bool noDevice() const { return noDevice_; }
    // Why, in the system's words, or null when the open result names nothing the user can act on.
    const char* reason() const { return reason_; }
    // Linux has no per-window sound object; only the attached state is kept.
    void AttachWindow(WindowSystem* window);
    void ReleaseDirectSound();
    // Plays WAVE resource `waveId` asynchronously, cutting off a sound still playing; nothing
    // while muted, without an output, or when the resource is missing or not 8-bit mono PCM.
    void PlayEffect(int waveId);
    // The effects' output volume, 0 .. 1 (see EffectMixer::setVolume).
    void setEffectsVolume(float gain) { mixer_.setVolume(gain); }
    float effectsVolume() const { return mixer_.volume(); }

    bool attached() const { return attached_; }
    // The probe's message for an open result, or null when the user is not told.
    static const char* ProbeMessage(AudioOpenResult result);

    uint8_t muted = 0;

private:
    AudioOut* out_;
    bool probed_ = false;
    bool attached_ = false;
    bool noDevice_ = false;
    const char* reason_ = nullptr;
    bool mixing_ = false;  // mixer_ is one of out_'s sources
    EffectMixer mixer_;
};
