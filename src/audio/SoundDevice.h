// The sound-output probe, the effects-muted flag and the three effect sounds.
#pragma once
#include <cstdint>

class AudioOut;
class DialogHost;
class WindowSystem;

class SoundDevice {
public:
    SoundDevice(AudioOut* out, DialogHost* dialogs);
    virtual ~SoundDevice();

    void Probe();
    void AttachWindow(WindowSystem* window);
    void ReleaseDirectSound();
    // Plays WAVE resource `waveId` asynchronously, cutting off a sound still playing; nothing
    // while muted or without an output.
    void PlayEffect(int waveId);

    uint8_t muted = 0;

private:
    AudioOut* out_;
    DialogHost* dialogs_;
    bool probed_ = false;
    bool attached_ = false;
};
