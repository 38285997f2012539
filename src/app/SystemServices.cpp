// Construction order of the services; the sound device is probed once everything exists.
#include "app/SystemServices.h"

SystemServices::SystemServices(const PlatformServices& p)
    : platform(p), soundDevice(p.audio, p.dialogs), keyboard(p.keys)
{
    soundDevice.Probe();
}

SystemServices::~SystemServices() = default;
