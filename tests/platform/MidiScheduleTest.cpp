// The stream timing both MIDI backends share: each event at the sample its ticks reach, with no
// drift, buffers handed back in order, and the calls that are refused.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/MidiSchedule.h"

namespace {

constexpr int Rate = 48000;  // 480 ticks of 500,000 us per quarter at 480 a quarter: 24,000 samples

// Packs a note-on for channel 0 with velocity 100, status in the lowest byte: key 60 gives
// 0x643C90. The top byte stays 0, which is where tempo() puts its event kind.
MidiStreamEvent note(uint32_t delta, int key) { return {delta, 0, uint32_t(0x90 | key << 8 | 100 << 16)}; }
// The microseconds per quarter share the word with the kind, so they must fit in the low 24 bits.
MidiStreamEvent tempo(uint32_t delta, uint32_t us) { return {delta, 0, MidiEventKind::Tempo << 24 | us}; }

struct Heard {
    int key;
    long sample;
    bool operator==(const Heard&) const = default;
};

// Checks the order of the walk as well as recording it: the rendered total must match the position
// of each call, so a gap, an overlap or an event played early fails at once.
class Recorder : public MidiSink {
public:
    void play(int status, int data1, int, int offset) override
    {
        // The walk must have rendered exactly up to the event before it is played.
        EXPECT_EQ(blockStart + offset, rendered) << "key " << data1;
        // Only note-ons are kept, so other messages cannot disturb the expected lists.
        if ((status & 0xF0) == 0x90) heard.push_back({data1, blockStart + offset});
    }
    void render(int offset, int frames) override
    {
        EXPECT_EQ(blockStart + offset, rendered);
        EXPECT_GT(frames, 0);
        rendered += frames;
    }
    void silence() override { ++silenced; }

    std::vector<Heard> heard;
    // Both count samples from the start of the test. The fixture moves blockStart after a block,
    // while rendered grows within it.
    long blockStart = 0, rendered = 0;
    int silenced = 0;
};

class Schedule : public ::testing::Test {
protected:
    static void done(uint32_t message, void* instance, MidiStreamBuffer* b)
    {
        auto* self = static_cast<Schedule*>(instance);
        EXPECT_EQ(message, MidiMessage::Done);
        self->finished.push_back(b);
        // Queues from inside the callback, so the schedule must already accept the buffer again
        // when it reports it done.
        if (self->requeue) self->schedule.queue(b);
    }

    // Leaves the stream paused, so a test can queue its buffers before restart().
    void start(uint16_t division = 480)
    {
        ASSERT_TRUE(schedule.open(done, this));
        ASSERT_TRUE(schedule.setTimeDivision(division));
    }
    // The buffer only points into the events, so the caller's vector must outlive its use by the
    // schedule.
    MidiStreamBuffer& buffer(const std::vector<MidiStreamEvent>& events)
    {
        auto& b = buffers.emplace_back();
        b.data = events.data();
        b.bufferLength = b.bytesRecorded = uint32_t(events.size() * sizeof(MidiStreamEvent));
        EXPECT_TRUE(schedule.prepare(&b));
        return b;
    }
    void walk(long frames, int block = 1024)
    {
        // Moves on in whole blocks, and blockStart changes only after the walk because the sink
        // reads it during the call.
        for (long end = sink.blockStart + frames; sink.blockStart < end; sink.blockStart += block)
            schedule.walk(block, Rate, 256);
    }

    Recorder sink;
    MidiSchedule schedule{sink};
    // A deque keeps earlier buffers at their addresses when another is added, and the schedule is
    // handed those addresses.
    std::deque<MidiStreamBuffer> buffers;
    std::vector<MidiStreamBuffer*> finished;
    bool requeue = false;
};

TEST_F(Schedule, EventsSoundOnTheirTicksAcrossBlocksAndTempoChanges)
{
    start();
    // The tempo change sits on tick 480, sample 24,000. It halves the quarter, so the next 480
    // ticks take 12,000 samples and end at 36,000.
    const std::vector<MidiStreamEvent> song{note(0, 60), note(480, 62), tempo(0, 250000), note(480, 64)};
    MidiStreamBuffer& b = buffer(song);
    ASSERT_TRUE(schedule.queue(&b));
    walk(4096);
    EXPECT_TRUE(sink.heard.empty()) << "nothing sounds before restart()";
    ASSERT_TRUE(schedule.restart());
    const long from = sink.blockStart;
    walk(40960);
    EXPECT_EQ(sink.heard, (std::vector<Heard>{{60, from}, {62, from + 24000}, {64, from + 36000}}));
    // This total includes the blocks before restart(), so a paused stream must still render.
    EXPECT_EQ(sink.rendered, sink.blockStart);
    EXPECT_EQ(finished, std::vector<MidiStreamBuffer*>{&b});
    EXPECT_EQ(b.flags, MidiBufferFlag::Prepared | MidiBufferFlag::Done);
}

TEST_F(Schedule, FractionsOfASampleCarryOnSoNoDriftBuildsUp)
{
    // 44,100 Hz: 45.9375 samples a tick; 96 ticks are exactly 4,410 samples.
    start();
    // Rounding every tick to 46 samples would put the last note at 4,416 instead of 4,410.
    std::vector<MidiStreamEvent> song(96, note(1, 1));
    song.back() = note(1, 2);
    ASSERT_TRUE(schedule.queue(&buffer(song)));
    ASSERT_TRUE(schedule.restart());
    schedule.walk(8192, 44100, 8192);
    ASSERT_EQ(sink.heard.size(), 96u);
    EXPECT_EQ(sink.heard[0].sample, 46);
    EXPECT_EQ(sink.heard.back(), (Heard{2, 4410}));
}

TEST_F(Schedule, SmpteDivisionCountsFramesOfTicks)
{
    // The high byte holds the negative frame rate, here 0xE7, and the low byte the ticks per
    // frame, giving 0xE728. That is 1,000 ticks a second.
    start(0x8000 | uint16_t(uint8_t(-25)) << 8 | 40);  // 25 frames of 40 ticks: 48 samples a tick
    const std::vector<MidiStreamEvent> song{note(10, 60), tempo(0, 100000), note(10, 61)};
    ASSERT_TRUE(schedule.queue(&buffer(song)));
    ASSERT_TRUE(schedule.restart());
    walk(2048);
    EXPECT_EQ(sink.heard, (std::vector<Heard>{{60, 480}, {61, 960}})) << "the tempo does not apply";
}

TEST_F(Schedule, ABufferQueuedByTheCallbackFollowsWithoutAGap)
{
    start();
    requeue = true;
    const std::vector<MidiStreamEvent> song{note(0, 60), note(240, 62)};
    ASSERT_TRUE(schedule.queue(&buffer(song)));
    ASSERT_TRUE(schedule.restart());
    walk(40960);
    // 240 ticks are 12,000 samples. A buffer ends with its last event, so the first note of the
    // next round falls on the same sample. Three rounds end within 40,960 samples and a fourth has
    // begun.
    EXPECT_EQ(sink.heard, (std::vector<Heard>{{60, 0}, {62, 12000}, {60, 12000}, {62, 24000}, {60, 24000},
                                              {62, 36000}, {60, 36000}}));
    EXPECT_EQ(finished.size(), 3u);
}

TEST_F(Schedule, StopSilencesHandsEveryBufferBackAndStartsOverWithTheDefaultTempo)
{
    start();
    const std::vector<MidiStreamEvent> first{tempo(0, 250000), note(480, 60)}, second{note(480, 62)};
    MidiStreamBuffer& a = buffer(first);
    MidiStreamBuffer& b = buffer(second);
    ASSERT_TRUE(schedule.queue(&a));
    ASSERT_TRUE(schedule.queue(&b));
    ASSERT_TRUE(schedule.restart());
    walk(4096);
    ASSERT_TRUE(schedule.stop());
    EXPECT_EQ(sink.silenced, 1);
    // The second buffer comes back too, although its turn never came.
    EXPECT_EQ(finished, (std::vector<MidiStreamBuffer*>{&a, &b}));
    EXPECT_EQ(a.flags & MidiBufferFlag::InQueue, 0u);
    EXPECT_TRUE(schedule.unprepare(&a));

    walk(4096);
    EXPECT_TRUE(sink.heard.empty()) << "stopped";
    // The buffer is still prepared and the time division still set, so neither step is repeated
    // after stop().
    ASSERT_TRUE(schedule.queue(&b));
    ASSERT_TRUE(schedule.restart());
    const long from = sink.blockStart;
    walk(30720);
    // At the first buffer's tempo of 250,000 this note would come after 12,000 samples; 24,000
    // shows that the default is back.
    EXPECT_EQ(sink.heard, (std::vector<Heard>{{62, from + 24000}}));
}

TEST_F(Schedule, CloseSilencesAndNoCallbackFollows)
{
    start();
    const std::vector<MidiStreamEvent> song{note(480, 60)};
    MidiStreamBuffer& b = buffer(song);
    ASSERT_TRUE(schedule.queue(&b));
    ASSERT_TRUE(schedule.restart());
    schedule.close();
    EXPECT_EQ(sink.silenced, 1);
    // Unlike after stop(), the Done flag is not set, but the buffer has left the queue.
    EXPECT_EQ(b.flags, MidiBufferFlag::Prepared);
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(schedule.isOpen());
    EXPECT_FALSE(schedule.queue(&b));
    EXPECT_TRUE(schedule.open(done, this)) << "a fresh stream";
}

TEST_F(Schedule, RefusedCalls)
{
    EXPECT_FALSE(schedule.open(nullptr, this));
    EXPECT_FALSE(schedule.setTimeDivision(480)) << "not open";
    EXPECT_FALSE(schedule.stop()) << "not open";
    ASSERT_TRUE(schedule.open(done, this));
    EXPECT_FALSE(schedule.open(done, this)) << "open already";
    EXPECT_FALSE(schedule.restart()) << "no division yet";
    EXPECT_FALSE(schedule.setTimeDivision(0));
    EXPECT_FALSE(schedule.setTimeDivision(0x8000 | uint16_t(uint8_t(-25)) << 8)) << "SMPTE without ticks";

    const std::vector<MidiStreamEvent> song{note(0, 60)};
    // Has data and valid lengths, so the missing prepare() is the only reason for refusal.
    MidiStreamBuffer unprepared{song.data(), 12, 12};
    EXPECT_FALSE(schedule.queue(&unprepared));
    MidiStreamBuffer overlong{song.data(), 12, 24};
    EXPECT_FALSE(schedule.prepare(&overlong)) << "more recorded than the buffer holds";
    MidiStreamBuffer noData{nullptr, 12, 12};
    EXPECT_FALSE(schedule.prepare(&noData));
    MidiStreamBuffer& b = buffer(song);
    // No time division has been accepted by now: queuing works without one, restart() does not.
    ASSERT_TRUE(schedule.queue(&b));
    EXPECT_FALSE(schedule.queue(&b)) << "queued already";
    EXPECT_FALSE(schedule.unprepare(&b)) << "still queued";
}

}  // namespace
