// The looping player against a scripted stream: buffers, states, stop and restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "AudioFixtures.h"
#include "audio/MidiPlayer.h"
#include "platform/null/ScriptedMidiStream.h"

namespace {

class MidiPlayerTest : public ::testing::Test {
protected:
    // Loads a generated song and checks that each note event was kept and the end-of-track event
    // was not. A failed ASSERT leaves this helper only, and the calling test goes on.
    void load(MidiPlayer& p, size_t count)
    {
        song = songOfEvents(count);
        ASSERT_EQ(p.Load(song.data(), song.size()), MidiPlayer::Loaded);
        ASSERT_EQ(p.events.size(), count);
    }
    // Index in player.buffers of a queued header.
    static long indexOf(const MidiPlayer& p, const MidiStreamBuffer* b) { return b - p.buffers.data(); }

    Bytes song;
    ScriptedMidiStream stream;
};

// A song length and the buffers it must be split into; the sizes add up to the number of events.
struct BufferCase {
    size_t events;
    std::vector<size_t> sizes;  // events per buffer, in order
};

class BufferSplit : public MidiPlayerTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(BufferSplit, GroupsOfAHundredPointingIntoTheSong)
{
    const BufferCase& c = GetParam();
    MidiPlayer player(&stream);
    load(player, c.events);
    player.Play();
    ASSERT_EQ(player.state(), MidiPlayer::Playing);
    ASSERT_EQ(player.buffers.size(), c.sizes.size());
    size_t first = 0;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const MidiStreamBuffer& b = player.buffers[i];
        // The buffers hold no events of their own. They point into player.events, one directly
        // after the other, so that vector must not change while they are queued.
        EXPECT_EQ(b.data, &player.events[first]) << "buffer " << i;
        // Lengths are in bytes, and an event is three 32-bit fields: delta time, stream id and
        // event word. A full buffer is thus 1200 bytes.
        EXPECT_EQ(b.bufferLength, 12 * c.sizes[i]);
        EXPECT_EQ(b.bytesRecorded, 12 * c.sizes[i]);
        EXPECT_TRUE(b.flags & MidiBufferFlag::Prepared);
        first += c.sizes[i];
    }
    EXPECT_EQ(stream.division, 480);
    // Exactly one buffer ahead: buffer 0 now; each completion queues the next, wrapping to 0.
    ASSERT_EQ(stream.queued.size(), 1u);
    EXPECT_EQ(indexOf(player, stream.queued.front()), 0);
    const size_t n = c.sizes.size();
    // Goes one completion past a full round, so the wrap and the step after it are both seen. With
    // two buffers the indices are 1, 0, 1; with a single one it is 0 each time.
    for (size_t done = 1; done <= n + 1; ++done) {
        ASSERT_TRUE(stream.finishBuffer());
        ASSERT_EQ(stream.queued.size(), 1u);
        EXPECT_EQ(indexOf(player, stream.queued.front()), long(done % n)) << "after " << done << " completions";
    }
}

// The lengths sit around the limit of 100: a lone event, one exactly full buffer, and one event
// too many. 3947 gives 39 full buffers and a last one of 47.
INSTANTIATE_TEST_SUITE_P(Sizes, BufferSplit,
                         ::testing::Values(BufferCase{1, {1}}, BufferCase{100, {100}}, BufferCase{101, {100, 1}},
                                           BufferCase{3947, [] {
                                                          std::vector<size_t> s(39, 100);
                                                          s.push_back(47);
                                                          return s;
                                                      }()}));

TEST_F(MidiPlayerTest, PlayOpensPreparesQueuesThenRestarts)
{
    MidiPlayer player(&stream);
    load(player, 150);
    player.Play();
    // 150 events make two buffers. Both are prepared up front but just the first is queued, and
    // the stream starts running after it has something to play.
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"open", "division", "prepare", "prepare", "queue", "restart"}));
    EXPECT_TRUE(stream.running);
}

TEST_F(MidiPlayerTest, PlayEveryFrameHasNoEffect)
{
    MidiPlayer player(&stream);
    load(player, 250);
    player.Play();
    const auto calls = stream.calls;
    // Play() may be called on each frame while the song runs; it must neither reopen the stream
    // nor queue a second buffer ahead.
    for (int frame = 0; frame < 50; ++frame) player.Play();
    EXPECT_EQ(stream.calls, calls);
    EXPECT_EQ(stream.queued.size(), 1u);
}

TEST_F(MidiPlayerTest, StopEveryFrameWhileStoppedHasNoEffect)
{
    MidiPlayer player(&stream);
    load(player, 50);
    for (int frame = 0; frame < 5; ++frame) player.Stop();
    EXPECT_TRUE(stream.calls.empty());
    EXPECT_EQ(player.state(), MidiPlayer::Loaded);
}

TEST_F(MidiPlayerTest, OffAndOnRestartsFromFirstEvent)
{
    MidiPlayer player(&stream);
    load(player, 350);
    player.Play();
    // Two completions move playback on to the third buffer, so a restart that went on from there
    // would show in the last check.
    ASSERT_TRUE(stream.finishBuffer());
    ASSERT_TRUE(stream.finishBuffer());
    // Taken before Stop(), because stopping hands back the queued buffer with a done notice like a
    // normal completion. Answering that notice by queueing the next buffer would keep the stream
    // busy while it is being closed.
    const size_t queuedBeforeStop = stream.queueLog.size();
    stream.calls.clear();

    player.Stop();
    EXPECT_EQ(player.state(), MidiPlayer::Stopped);
    // The done notices that stopping produces queue nothing more.
    EXPECT_EQ(stream.queueLog.size(), queuedBeforeStop);
    // 350 events made four buffers, hence four unprepare calls. They come after the stop, when the
    // stream has given the buffers back, and before the close.
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"stop", "unprepare", "unprepare", "unprepare", "unprepare", "close"}));
    EXPECT_FALSE(stream.isOpen);
    EXPECT_TRUE(player.buffers.empty());

    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Playing);
    EXPECT_EQ(stream.opens, 2);
    ASSERT_EQ(stream.queued.size(), 1u);
    // The new run starts at the first event again, with buffers built anew.
    EXPECT_EQ(stream.queued.front()->data, &player.events[0]);
}

TEST_F(MidiPlayerTest, CompletionWhileNotPlayingQueuesNothing)
{
    MidiPlayer player(&stream);
    load(player, 10);
    // The song is loaded but not playing, so even a genuine done notice must not reach the stream.
    MidiPlayer::OnBufferDone(MidiMessage::Done, &player, nullptr);
    EXPECT_TRUE(stream.calls.empty());
    player.Play();
    // Now it is playing, but the message is not Done. The one entry in the log is the buffer
    // queued by Play().
    MidiPlayer::OnBufferDone(MidiMessage::Close, &player, nullptr);
    EXPECT_EQ(stream.queueLog.size(), 1u);
}

TEST_F(MidiPlayerTest, FailedSongNeverOpensStream)
{
    MidiPlayer player(&stream);
    const Bytes junk{'n', 'o', 'p', 'e'};
    ASSERT_EQ(player.Load(junk.data(), junk.size()), MidiPlayer::Failed);
    player.Play();
    player.Stop();
    EXPECT_TRUE(stream.calls.empty());
}

TEST_F(MidiPlayerTest, EmptyPlayerPlaysNothing)
{
    MidiPlayer player(&stream);
    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Empty);
    EXPECT_TRUE(stream.calls.empty());
}

TEST_F(MidiPlayerTest, WithoutStreamPlayFails)
{
    // Loading needs no stream, so the failure shows up at Play(). Stop() does not lift it, and a
    // second Play() stays Failed.
    MidiPlayer player(nullptr);
    load(player, 10);
    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Failed);
    player.Stop();
    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Failed);
}

TEST_F(MidiPlayerTest, OpenRefusedFailsSilentlyAndForGood)
{
    stream.failOpen = true;
    MidiPlayer player(&stream);
    load(player, 10);
    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Failed);
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"open"}));
    player.Stop();  // nothing was opened, so nothing to release
    // The stream would open now, but the failed player must not ask again; the single "open" is
    // the refused attempt.
    stream.failOpen = false;
    player.Play();
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"open"}));
}

TEST_F(MidiPlayerTest, RefusedDivisionReleasesStreamOnStop)
{
    stream.failTimeDivision = true;
    MidiPlayer player(&stream);
    load(player, 10);
    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Failed);
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"open", "division"}));
    // Here Failed still goes with an open stream, as the refusal came after the open. Stop()
    // therefore has to go by what was opened and not by the state alone.
    EXPECT_TRUE(stream.isOpen);
    player.Stop();
    // There is no unprepare between the two, because the refusal came before any buffer was
    // prepared. The second Stop() adds nothing.
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"open", "division", "stop", "close"}));
    player.Stop();
    EXPECT_EQ(stream.calls.size(), 4u);
    EXPECT_FALSE(stream.isOpen);
}

TEST_F(MidiPlayerTest, LoadWhilePlayingStopsFirst)
{
    MidiPlayer player(&stream);
    load(player, 120);
    player.Play();
    Bytes other = songOfEvents(30);
    EXPECT_EQ(player.Load(other.data(), other.size()), MidiPlayer::Loaded);
    // The stream has to be closed before the events are replaced, since the queued buffer points
    // into them.
    EXPECT_FALSE(stream.isOpen);
    EXPECT_EQ(player.events.size(), 30u);
    EXPECT_TRUE(player.buffers.empty());
}

TEST_F(MidiPlayerTest, DestructionClosesStream)
{
    {
        MidiPlayer player(&stream);
        load(player, 120);
        player.Play();
    }
    // The stream belongs to the fixture and outlives the player, so it can be examined after the
    // inner block has ended.
    EXPECT_FALSE(stream.isOpen);
    EXPECT_EQ(stream.calls.back(), "close");
}

}  // namespace
