// Construction order of the services; the sound device is probed once everything exists.
#include "app/SystemServices.h"

SystemServices::SystemServices(const PlatformServices& p)
    : platform(p), soundDevice(p.audio, p.dialogs), keys(p.keys, p.pads), keyboard(p.keys || p.pads ? &keys : nullptr)
{
    if (p.keys || p.pads) platform.keys = &keys;
    soundDevice.Probe();
}

SystemServices::~SystemServices() = default;
