// The MIDI file reader: merge order, running status, what is kept, damaged and truncated files.
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "audio/MidiPlayer.h"

namespace {

// An event reduced to what the tests compare: the ticks since the event before it, and the packed
// word.
struct Ev {
    uint32_t delta;
    uint32_t word;
    bool operator==(const Ev&) const = default;
};

// Lets a failed comparison print readable events. The word is in hex, and the stream is set back
// to decimal for whatever follows.
std::ostream& operator<<(std::ostream& os, const Ev& e)
{
    return os << "{" << e.delta << ", 0x" << std::hex << e.word << std::dec << "}";
}

// Packs a channel message with the status in the lowest byte and the data bytes above it:
// msg(0x90, 60, 100) is 0x643C90. Messages with one data byte leave the third at 0.
constexpr uint32_t msg(uint8_t status, uint8_t d1, uint8_t d2 = 0) { return status | uint32_t(d1) << 8 | uint32_t(d2) << 16; }
// A 1 in the top byte marks a tempo change, and the lower three hold the microseconds per quarter
// note: 500000 gives 0x0107A120.
constexpr uint32_t tempoWord(uint32_t t) { return 1u << 24 | t; }

// Also checks that the stream id is 0 in each event, as the short form leaves it out.
std::vector<Ev> eventsOf(const MidiPlayer& p)
{
    std::vector<Ev> out;
    for (const MidiStreamEvent& e : p.events) {
        EXPECT_EQ(e.streamId, 0u);
        out.push_back({e.deltaTime, e.event});
    }
    return out;
}

Bytes cut(Bytes b, size_t size)
{
    b.resize(size);
    return b;
}

// A file image with the state Load() must return and the events it must leave. A Failed case
// expects none.
struct ReaderCase {
    const char* name;
    Bytes file;
    MidiPlayer::State state;
    std::vector<Ev> events;
};

// Some tests below use this fixture through TEST_F; those have no parameter and must not call
// GetParam().
class MidiReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(MidiReader, ReadsSong)
{
    const ReaderCase& c = GetParam();
    // Reading works without a stream, and no buffers may exist until the song is played.
    MidiPlayer player(nullptr);
    EXPECT_EQ(player.Load(c.file.data(), c.file.size()), c.state);
    EXPECT_EQ(player.state(), c.state);
    EXPECT_EQ(eventsOf(player), c.events);
    EXPECT_TRUE(player.buffers.empty());
}

// The cut cases count on this layout: 14 bytes of file header, 8 of track header, then 7 for the
// tempo, 4 for the note-on, 5 for the note-off and 4 for the end. Five bytes off the end take the
// end event and the last data byte of the note-off. Keeping 14 + 8 + 4 stops right after the
// tempo's length byte.
const Bytes fullSong = smf({Track().tempo(0, 500000).ev(0, {0x90, 60, 100}).ev(480, {0x80, 60, 0}).end()}, 480, 0);

// In the merge case the tracks have events at ticks 0, 100, 300 and 0, 200, 300. Merged, that
// gives the deltas 0, 0, 100, 100, 100, 0, since each is counted from the event before it in the
// merged order. Events that are dropped still use up their time: four deltas of 5 put the note
// after the sysex and meta events at tick 20. A file counts as Loaded as soon as one event was
// kept, and as Failed with none.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiReader,
    ::testing::Values(
        ReaderCase{"Format0", fullSong, MidiPlayer::Loaded,
                   {{0, tempoWord(500000)}, {0, msg(0x90, 60, 100)}, {480, msg(0x80, 60, 0)}}},
        // Same ticks: earlier track first; otherwise by time across tracks.
        ReaderCase{"Format1MergesByTick",
                   smf({Track().ev(0, {0x90, 1, 1}).ev(100, {0x90, 2, 1}).ev(200, {0x90, 4, 1}).end(),
                        Track().ev(0, {0x91, 10, 1}).ev(200, {0x91, 11, 1}).ev(100, {0x91, 12, 1}).end()}),
                   MidiPlayer::Loaded,
                   {{0, msg(0x90, 1, 1)}, {0, msg(0x91, 10, 1)}, {100, msg(0x90, 2, 1)},
                    {100, msg(0x91, 11, 1)}, {100, msg(0x90, 4, 1)}, {0, msg(0x91, 12, 1)}}},
        ReaderCase{"TempoTrackFirstAtTickZero",
                   smf({Track().tempo(0, 600000).end(), Track().ev(0, {0x90, 60, 90}).end()}),
                   MidiPlayer::Loaded, {{0, tempoWord(600000)}, {0, msg(0x90, 60, 90)}}},
        ReaderCase{"RunningStatus",
                   smf({Track().ev(0, {0x92, 60, 100}).ev(10, {62, 101}).ev(10, {64, 102}).end()}),
                   MidiPlayer::Loaded, {{0, msg(0x92, 60, 100)}, {10, msg(0x92, 62, 101)}, {10, msg(0x92, 64, 102)}}},
        ReaderCase{"PitchBendChannel16AndOneByteMessages",
                   smf({Track().ev(0, {0xEF, 0x00, 0x40}).ev(1, {0xC5, 7}).ev(1, {0xD3, 90}).ev(1, {0xB0, 7, 127}).end()}),
                   MidiPlayer::Loaded,
                   {{0, msg(0xEF, 0x00, 0x40)}, {1, msg(0xC5, 7)}, {1, msg(0xD3, 90)}, {1, msg(0xB0, 7, 127)}}},
        ReaderCase{"SysexAndMetaLeaveNothing",
                   smf({Track()
                            .ev(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})
                            .ev(5, {0xFF, 0x01, 0x04, 'b', 'e', 'e', 'r'})
                            .ev(5, {0xFF, 0x58, 0x04, 4, 2, 24, 8})
                            .ev(5, {0xF8})
                            .ev(5, {0x90, 60, 100})
                            .end()}),
                   MidiPlayer::Loaded, {{20, msg(0x90, 60, 100)}}},
        ReaderCase{"OnlySysexAndMetaFails",
                   smf({Track().ev(0, {0xF0, 0x01, 0xF7}).ev(0, {0xFF, 0x03, 0x01, 'x'}).end()}),
                   MidiPlayer::Failed, {}},
        ReaderCase{"SingleEventKeepsAbsoluteTick", smf({Track().ev(960, {0x90, 60, 100}).end(30)}),
                   MidiPlayer::Loaded, {{960, msg(0x90, 60, 100)}}},
        ReaderCase{"NoHeaderFails", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xE0, 0, 0}, MidiPlayer::Failed, {}},
        ReaderCase{"EmptyFails", Bytes{}, MidiPlayer::Failed, {}},
        ReaderCase{"HeaderCutShortFails", cut(fullSong, 12), MidiPlayer::Failed, {}},
        ReaderCase{"NoTracksFails", smf({}), MidiPlayer::Failed, {}},
        // Damaged data ends the track; what was read before is kept.
        ReaderCase{"TruncatedInsideMessageKeepsEarlier", cut(fullSong, fullSong.size() - 5), MidiPlayer::Loaded,
                   {{0, tempoWord(500000)}, {0, msg(0x90, 60, 100)}}},
        ReaderCase{"TruncatedInsideTempoFails", cut(fullSong, 14 + 8 + 4), MidiPlayer::Failed, {}},
        ReaderCase{"TrackCountPastEndKeepsSong",
                   [] {
                       Bytes b = smf({Track().ev(0, {0x90, 60, 1}).end()});
                       // Low byte of the track count, after the tag, the length and the format.
                       // The file now claims nine tracks and holds one.
                       b[11] = 9;
                       return b;
                   }(),
                   MidiPlayer::Loaded, {{0, msg(0x90, 60, 1)}}},
        ReaderCase{"MetaLengthPastEnd",
                   smf({Track().ev(0, {0x90, 60, 1}).ev(0, {0xFF, 0x01, 0x83, 0xFF, 0x7F, 'x'}).ev(0, {0x90, 61, 1}).end()}),
                   MidiPlayer::Loaded, {{0, msg(0x90, 60, 1)}}},
        ReaderCase{"SysexLengthPastEnd",
                   smf({Track().ev(0, {0x90, 60, 1}).ev(0, {0xF0, 0x8F, 0xFF, 0xFF, 0x7F}).end()}),
                   MidiPlayer::Loaded, {{0, msg(0x90, 60, 1)}}},
        // A delta of five bytes is beyond the format's limit of four.
        ReaderCase{"OverlongVarLenEndsTrack",
                   smf({Track().ev(0, {0x90, 60, 1}).raw({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 61, 1}).end()}),
                   MidiPlayer::Loaded, {{0, msg(0x90, 60, 1)}}},
        ReaderCase{"DataByteBeforeAnyStatusEndsTrack", smf({Track().ev(0, {0x40, 0x40}).end()}), MidiPlayer::Failed, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiReader, TicksCompareUnsigned)
{
    // Over 2^31 ticks in track 1: a signed comparison would put that event first.
    Track far;
    // A delta can be at most 0x0FFFFFFF in four bytes, so nine empty meta events add up to tick
    // 2415919095. They move the time on without leaving events of their own.
    for (int i = 0; i < 9; ++i) far.ev(0x0FFFFFFF, {0xFF, 0x01, 0x00});
    far.ev(0, {0x90, 1, 1}).end();
    Bytes file = smf({far, Track().ev(10, {0x91, 2, 2}).end()});
    MidiPlayer player(nullptr);
    ASSERT_EQ(player.Load(file.data(), file.size()), MidiPlayer::Loaded);
    const uint32_t farTick = 9u * 0x0FFFFFFFu;
    // The near event comes first although its track is second. The far one is then farTick - 10
    // ticks later, a delta that also needs the full unsigned range.
    EXPECT_EQ(eventsOf(player), (std::vector<Ev>{{10, msg(0x91, 2, 2)}, {farTick - 10, msg(0x90, 1, 1)}}));
}

TEST_F(MidiReader, EventsOfOneTickKeepTheirFileOrderInALongSong)
{
    // Enough events on one tick for the merge's sort to leave its small-array path: a note-off
    // must stay before the note-on that follows it on the same tick, and the earlier track first.
    Track first, second;
    std::vector<Ev> expected;
    // Makes 80 events here and 40 in the second track, all at tick 0. A sort that looked at the
    // tick alone would be free to swap them, and a note-off moved behind its note-on would cut the
    // new note short.
    for (uint8_t key = 0; key < 40; ++key) {
        first.ev(0, {0x80, key, 0}).ev(0, {0x90, key, 100});
        // The expected list is built in the same order as the file, so it doubles as the merge
        // rule: by track, and by position within a track.
        expected.push_back({0, msg(0x80, key, 0)});
        expected.push_back({0, msg(0x90, key, 100)});
    }
    for (uint8_t key = 0; key < 40; ++key) {
        second.ev(0, {0x91, key, 90});
        expected.push_back({0, msg(0x91, key, 90)});
    }
    Bytes file = smf({first.end(), second.end()});
    MidiPlayer player(nullptr);
    ASSERT_EQ(player.Load(file.data(), file.size()), MidiPlayer::Loaded);
    EXPECT_EQ(eventsOf(player), expected);
}

TEST_F(MidiReader, FailedPlayerIgnoresLaterSong)
{
    MidiPlayer player(nullptr);
    const Bytes junk{'M', 'T', 'h', 'x'};
    EXPECT_EQ(player.Load(junk.data(), junk.size()), MidiPlayer::Failed);
    // The second song is a good one. Failed is final for a player, so it must be refused and leave
    // no events behind.
    EXPECT_EQ(player.Load(fullSong.data(), fullSong.size()), MidiPlayer::Failed);
    EXPECT_TRUE(player.events.empty());
}

TEST_F(MidiReader, LoadAgainReplacesSong)
{
    MidiPlayer player(nullptr);
    Bytes other = smf({Track().ev(5, {0x90, 1, 2}).end()}, 96);
    ASSERT_EQ(player.Load(fullSong.data(), fullSong.size()), MidiPlayer::Loaded);
    ASSERT_EQ(player.Load(other.data(), other.size()), MidiPlayer::Loaded);
    // The division has to change along with the events, or the new song would play at the speed of
    // the old one. The first song ended with an end-of-track event, so the new event stands at
    // tick 5 and not behind the old song.
    EXPECT_EQ(player.timeDivision, 96);
    EXPECT_EQ(eventsOf(player), (std::vector<Ev>{{5, msg(0x90, 1, 2)}}));
}

// Kept on purpose: the reader's running time and status outlive a track that ends without an
// end-of-track event, so the next track (and the next song) continues from them.
TEST_F(MidiReader, StateCarriesPastTrackWithoutEnd)
{
    // Track 1 stops at 0xF9 at tick 100 with no end-of-track; track 2 goes on from tick 100.
    Bytes file = smf({Track().ev(100, {0x93, 60, 1}).raw({0x00, 0xF9}), Track().ev(50, {0x94, 70, 2}).end()});
    MidiPlayer player(nullptr);
    ASSERT_EQ(player.Load(file.data(), file.size()), MidiPlayer::Loaded);
    // The second track's event lands at tick 100 + 50 = 150, which is 50 after the first. Were the
    // time reset between the tracks, it would stand at tick 50 and come out first.
    EXPECT_EQ(eventsOf(player), (std::vector<Ev>{{100, msg(0x93, 60, 1)}, {50, msg(0x94, 70, 2)}}));
    // The second track does have its end event, and that is what puts the time back to 0 and the
    // status to 0xFF.
    EXPECT_EQ(player.readerState.runningTime, 0u);
    EXPECT_EQ(player.readerState.runningStatus, 0xFF);
}

TEST_F(MidiReader, RunningTimeCarriesIntoNextSong)
{
    // The first song's only track stops at a 0xFD byte at tick 300.
    Bytes first = smf({Track().ev(300, {0x90, 60, 1}).raw({0x00, 0xFD})});
    Bytes second = smf({Track().ev(20, {0x90, 62, 1}).end()});
    MidiPlayer player(nullptr);
    ASSERT_EQ(player.Load(first.data(), first.size()), MidiPlayer::Loaded);
    // With no end event, the time stays at 300 after Load() has returned.
    EXPECT_EQ(player.readerState.runningTime, 300u);
    ASSERT_EQ(player.Load(second.data(), second.size()), MidiPlayer::Loaded);
    // The delta of 20 is added to the 300 left over, so the song starts at tick 320. Its own end
    // event then clears the time, and a third song would start from 0.
    EXPECT_EQ(eventsOf(player), (std::vector<Ev>{{320, msg(0x90, 62, 1)}}));
    EXPECT_EQ(player.readerState.runningTime, 0u);
}

}  // namespace
