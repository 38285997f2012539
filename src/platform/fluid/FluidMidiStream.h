// The MIDI stream service over FluidSynth, rendered inside the audio output's callback.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioOut.h"
#include "platform/MidiStream.h"

// Where a General MIDI soundfont is looked for: $KRUGLAUF_SOUNDFONT (when set), then the
// Debian soundfonts in /usr/share/sounds/sf2.
std::vector<std::string> soundfontCandidates();
// Far above any General MIDI soundfont; FluidSynth reads a soundfont's samples into memory whole.
constexpr uint64_t kMaxSoundfontBytes = uint64_t(1) << 30;

// Opens a soundfont file for reading without waiting: a regular file of at most
// kMaxSoundfontBytes whose RIFF layout lies inside the file. The descriptor, or -1 with `why`.
int openSoundfont(const std::string& path, std::string& why);
// True for a file that openSoundfont takes.
bool looksLikeSoundfont(const std::string& path);
// The first of `candidates` that looks like a soundfont, or "" when there is none.
std::string findSoundfont(const std::vector<std::string>& candidates = soundfontCandidates());

// A stream that plays through `out`, which must outlive it. The synthesizer is made at once on a
// thread of its own, with the first of the candidates that FluidSynth actually loads
// (soundfontCandidates()); the first open() waits for what is left of that and plays through it
// (a file named by KRUGLAUF_SOUNDFONT that was passed over is named on stderr then). Without a
// soundfont or an open output every open() fails.
std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out);
// The same with a given soundfont file ("" = none).
std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out, const std::string& soundfontPath);
// The same with given candidates; `firstNamedByUser` makes a failure of the first one a message.
std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out, std::vector<std::string> candidates,
                                                  bool firstNamedByUser);

// Returns once the synthesizer of a stream made by createFluidMidiStream is ready or has failed.
void waitForFluidSynth(MidiStream& stream);

// "FluidSynth <version>" as built, with the loaded library's version where it differs.
std::string fluidLibraryVersion();
