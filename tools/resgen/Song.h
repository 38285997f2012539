// The song: a lead-sheet text (res/music/song.txt) turned into a format-0 Standard MIDI File.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SongStats {
    int keptEvents = 0;     // channel messages and tempo events
    uint32_t lastTick = 0;  // tick of the last kept event
    int padded = 0;         // events the generator added to reach the requested count
};

// Reads the song text and writes the MIDI bytes. The text names the exact number of events and
// the tick of the last one; if the written song cannot meet them, this fails with a message.
bool buildSong(const std::string& path, std::vector<uint8_t>& midi, SongStats& stats, std::string& error);
