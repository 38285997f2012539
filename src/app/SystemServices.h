// The process-wide services object: the frame buffer, the sound device, the string table and the
// two input devices, over the chosen platform backends.
#pragma once
#include <functional>

#include "platform/PlatformServices.h"
#include "audio/SoundDevice.h"
#include "engine/GamepadKeys.h"
#include "engine/InputDevice.h"
#include "game/BarGame.h"
#include "gfx/ScreenImage.h"
#include "net/ComputerId.h"
#include "net/Config.h"
#include "ui/StringTable.h"

class MainWindow;
struct AppState;

class SystemServices {
public:
    explicit SystemServices(const PlatformServices& platform);
    virtual ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    PlatformServices platform;
    ScreenImage screen;
    Config config;          // the online hosts and key, read from the environment when made
    ComputerId computerId;  // this machine's identity, made current by the online functions
    SoundDevice soundDevice;
    StringTable strings;
    // The keyboard and the controllers as one key state; platform.keys points here, so that
    // everything that reads keys reads both.
    GamepadKeys keys;
    KeyboardInput keyboard;
    PointerInput pointer;
    MainWindow* window = nullptr;  // set once the entry point has created it; may stay null
};

// What the bar game is handed over these services: the clock, the input devices, the window's
// palette, music and effects under the shell's switches, and `requestStart` for SPACE on the title.
BarServices barServicesOf(SystemServices& services, const AppState& app, std::function<void()> requestStart);
