// Sound device: the probe, the attach state and the effects.
#include "audio/SoundDevice.h"

#include "audio/WaveFile.h"
#include "res/ResourceTable.h"

SoundDevice::SoundDevice(AudioOut* out) : out_(out) {}

SoundDevice::~SoundDevice()
{
    ReleaseDirectSound();
    if (mixing_) out_->removeSource(&mixer_);
}

const char* SoundDevice::ProbeMessage(AudioOpenResult result)
{
    switch (result) {
    case AudioOpenResult::BadDeviceId: return "Specified device identifier is out of range.";
    case AudioOpenResult::Allocated: return "Specified resource is already allocated.";
    case AudioOpenResult::NoDriver: return "No device driver is present.";
    case AudioOpenResult::NoMemory: return "Unable to allocate or lock memory.";
    case AudioOpenResult::BadFormat: return "Attempted to open with an unsupported waveform-audio format.";
    case AudioOpenResult::Sync:
        return "The device is synchronous but waveOutOpen was called without using the WAVE_ALLOWSYNC flag.";
    default: return nullptr;
    }
}

void SoundDevice::Probe()
{
    probed_ = true;
    if (!out_) return;
    const AudioOpenResult result = out_->open();
    // An output that opened only on the silent fallback is no device either.
    noDevice_ = result != AudioOpenResult::Ok || !out_->isOpen();
    if (noDevice_ && !reason_) reason_ = ProbeMessage(result);
    if (out_->isOpen() && !mixing_) {
        out_->addSource(&mixer_);
        mixing_ = true;
    }
}

void SoundDevice::AttachWindow(WindowSystem*)
{
    if (probed_) ReleaseDirectSound();
    attached_ = true;
}

void SoundDevice::ReleaseDirectSound() { attached_ = false; }

void SoundDevice::PlayEffect(int waveId)
{
    // The effects honour the effects switch: a switch that changed nothing would be a fault.
    if (muted || !mixing_) return;
    WaveSound sound;
    if (!parseWave(findResource(ResourceType::Wave, waveId), sound)) return;
    mixer_.play(sound.samples, sound.count, sound.sampleRate);
}
