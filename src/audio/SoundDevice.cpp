// Sound device: the probe, the attach state and the effects.
#include "audio/SoundDevice.h"

SoundDevice::SoundDevice(AudioOut* out, DialogHost* dialogs) : out_(out), dialogs_(dialogs) {}

SoundDevice::~SoundDevice() { ReleaseDirectSound(); }

void SoundDevice::Probe() { probed_ = true; }

void SoundDevice::AttachWindow(WindowSystem*)
{
    if (probed_) ReleaseDirectSound();
    attached_ = true;
}

void SoundDevice::ReleaseDirectSound() { attached_ = false; }

void SoundDevice::PlayEffect(int) {}
