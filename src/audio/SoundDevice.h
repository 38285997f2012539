// The sound-output probe, the effects-muted flag and the three effect sounds.
#pragma once
#include <cstdint>

#include "audio/EffectMixer.h"
#include "platform/AudioOut.h"

class DialogHost;
class WindowSystem;

class SoundDevice {
public:
    // `out` and `dialogs` may be null: no sound, no messages.
    SoundDevice(AudioOut* out, DialogHost* dialogs);
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Opens the output. When it cannot be opened for a reason the user can act on, shows that
    // reason once in a message box; the program plays on, silently if need be.
    void Probe();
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
    DialogHost* dialogs_;
    bool probed_ = false;
    bool attached_ = false;
    bool mixing_ = false;  // mixer_ is one of out_'s sources
    EffectMixer mixer_;
};
