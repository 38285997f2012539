// The SDL2 audio output: one 44,100 Hz stereo stream whose callback mixes every source.
#pragma once
#include <memory>
#include <string>

#include "platform/AudioOut.h"

// The output is opened by AudioOut::open() (the sound device's probe). When the default driver
// cannot be opened it falls back to SDL's silent "dummy" driver and reports why. Destroy every
// source that uses it (the MIDI stream) before the output.
std::unique_ptr<AudioOut> createSdlAudioOut();

// "SDL <version>" as built, with the loaded library's version where it differs.
std::string sdlLibraryVersion();
