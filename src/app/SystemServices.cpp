// Construction order of the services; the sound device is probed once everything exists.
#include "app/SystemServices.h"

#include <utility>

#include "app/AppState.h"
#include "app/MainWindow.h"

SystemServices::SystemServices(const PlatformServices& p)
    : platform(p), config(environmentConfig()), soundDevice(p.audio), keys(p.keys, p.pads), keyboard(p.keys || p.pads ? &keys : nullptr)
{
    if (p.keys || p.pads) platform.keys = &keys;
    soundDevice.Probe();
}

SystemServices::~SystemServices() = default;

BarServices barServicesOf(SystemServices& services, const AppState& app, std::function<void()> requestStart)
{
    BarServices bar;
    bar.frame.clock = services.platform.clock;
    bar.frame.keyboard = &services.keyboard;
    bar.frame.pointer = &services.pointer;
    // The window may come and go after the game is made; each frame asks for the current one.
    bar.frame.showPalette = [&services](const Palette& palette) {
        if (services.window != nullptr) services.window->requestPalette(&palette);
    };
    bar.screen = &services.screen;
    bar.midi = services.platform.midi;
    bar.sound = &services.soundDevice;
    bar.musicOn = &app.musicOn;
    bar.effectsOn = &app.effectsOn;
    bar.requestStart = std::move(requestStart);
    bar.bestScore = &app.bestScore;
    return bar;
}
