// The MIDI stream service over FluidSynth, rendered inside the audio output's callback.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioOut.h"
#include "platform/MidiStream.h"

// Where a General MIDI soundfont is looked for: $KRUGLAUF_SOUNDFONT (when set), then the
// Debian soundfonts in /usr/share/sounds/sf2.
std::vector<std::string> soundfontCandidates();
// True for a readable file that starts like a SoundFont 2 (RIFF ... sfbk).
bool looksLikeSoundfont(const std::string& path);
// The first of `candidates` that looks like a soundfont, or "" when there is none.
std::string findSoundfont(const std::vector<std::string>& candidates = soundfontCandidates());

// A stream that plays through `out`, which must outlive it. The synthesizer is created and the
// soundfont loaded on the first open(); without a soundfont or an open output every open() fails.
std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out);
// The same with a given soundfont file ("" = none).
std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out, const std::string& soundfontPath);
