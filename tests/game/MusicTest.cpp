// The song follows the music switch: it plays while the switch is on and stops when it goes off.
#include "GameFixture.h"
#include "audio/MidiPlayer.h"
#include "platform/null/ScriptedMidiStream.h"

namespace {
// A one-note song in the format of the song resource: format 0, one track, division 480.
const uint8_t kSong[] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
    'M', 'T', 'r', 'k', 0, 0, 0, 13,
    0x00, 0x90, 0x3C, 0x40,        // note on at tick 0
    0x83, 0x60, 0x80, 0x3C, 0x00,  // note off at tick 480
    0x00, 0xFF, 0x2F, 0x00,        // end of track
};

class MusicSwitch : public GameFixture {
protected:
    MusicSwitch()
    {
        extraResources.push_back({ResourceType::RcData, 239, kSong, sizeof kSong});
        midi = &stream;
    }
    MidiPlayer::State song() { return game().music.state(); }

    ScriptedMidiStream stream;
};

TEST_F(MusicSwitch, TheSongPlaysOnlyWhileTheSwitchIsOn)
{
    ASSERT_EQ(song(), MidiPlayer::Loaded);
    struct Step {
        bool on;
        MidiPlayer::State after;
        bool running;  // the stream, after the pass
    };
    const Step steps[] = {
        {false, MidiPlayer::Loaded, false},  // switched off from the start: never started
        {true, MidiPlayer::Playing, true},
        {true, MidiPlayer::Playing, true},
        {false, MidiPlayer::Stopped, false},
        {false, MidiPlayer::Stopped, false},
        {true, MidiPlayer::Playing, true},  // on again: from its first event
    };
    int pass = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(pass++);
        musicOn = s.on;
        Pass();
        EXPECT_EQ(song(), s.after);
        EXPECT_EQ(stream.running, s.running);
    }
}

}  // namespace
