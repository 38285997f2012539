// SDL2's game controllers as a GamepadSource, polled from the main loop.
#pragma once
#include <memory>

#include "platform/Gamepad.h"

// Starts SDL's game controller subsystem beside the audio one. Null when it cannot start: the
// game is then played with the keyboard only.
std::unique_ptr<GamepadSource> createSdlGamepads();
