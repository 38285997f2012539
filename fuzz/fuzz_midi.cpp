// The MIDI file reader on hostile bytes, then the player walking the song's buffers.
#include <cstddef>
#include <cstdint>

#include "audio/MidiPlayer.h"
#include "platform/null/ScriptedMidiStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedMidiStream stream;
    {
        MidiPlayer player(&stream);
        if (player.Load(data, size) == MidiPlayer::Loaded) {
            player.Play();
            // Past the end once, so that the loop wraps to the first buffer.
            for (size_t i = 0; i <= player.buffers.size() && i < 1000; ++i) {
                if (!stream.finishBuffer()) break;
            }
            player.Stop();
        }
    }
    return 0;
}
