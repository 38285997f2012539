// The recording's file format: runs of inputs, the size of a long game, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Recording.h"

namespace {

using replay::Step;

// Drains a StepReader into a vector. next() returns false both at a clean end and at damage, so
// the loop alone cannot tell them apart; the caller has to look at error, which is empty after a
// clean end.
std::vector<Step> Walk(const std::vector<uint8_t>& steps, std::string& error)
{
    std::vector<Step> out;
    replay::StepReader reader(steps);
    Step s;
    while (reader.next(s)) out.push_back(s);
    error = reader.error();
    return out;
}

TEST(RecordingFormatTest, RunsOfEveryLengthComeBackTickForTick)
{
    // 127, 128 and 129 straddle a power of two, where a packed count is most likely to slip;
    // 100000 needs a count far wider than one byte.
    for (uint32_t run : {1u, 2u, 127u, 128u, 129u, 300u, 100000u}) {
        replay::StepWriter w;
        w.start();
        w.tick(replay::Input::Space);
        for (uint32_t i = 0; i < run; ++i) w.tick(replay::Input::Up);
        w.restart(77);
        // The same input as the run before the restart: it must come back as a tick of its own
        // after the Restart step, not be folded into the earlier run.
        w.tick(replay::Input::Up);
        w.pause();
        w.resume(300000);
        w.tick(replay::Input::kBackground);
        const uint32_t frames = w.frames();
        std::string error;
        const std::vector<Step> steps = Walk(w.take(), error);
        EXPECT_EQ(error, "");
        // For a run of 1 that is 8 steps: start, Space, one Up, restart, Up, pause, resume,
        // background. It is an ASSERT because the indexing below would read past the end of a
        // shorter vector.
        ASSERT_EQ(steps.size(), size_t(run) + 7) << run;
        // Ticks alone count as frames: Space, the run, the Up after the restart and the background
        // tick. Start, restart, pause and resume add none.
        EXPECT_EQ(frames, run + 3);
        EXPECT_EQ(steps[0].kind, Step::Start);
        EXPECT_EQ(steps[1].input, replay::Input::Space);
        for (uint32_t i = 0; i < run; ++i) ASSERT_EQ(steps[2 + i].input, replay::Input::Up) << run;
        EXPECT_EQ(steps[run + 2].kind, Step::Restart);
        EXPECT_EQ(steps[run + 2].frame, 77u);
        EXPECT_EQ(steps[run + 3].input, replay::Input::Up);
        EXPECT_EQ(steps[run + 4].kind, Step::Pause);
        EXPECT_EQ(steps[run + 5].kind, Step::Resume);
        EXPECT_EQ(steps[run + 5].frame, 300000u);
        EXPECT_EQ(steps[run + 6].input, replay::Input::kBackground);
    }
}

TEST(RecordingFormatTest, TenMinutesOfTheBusiestKeysFitSixteenKilobytes)
{
    replay::Recording r;
    r.program = "1.0";
    r.member = std::string(64, 'm');
    r.level = 1;
    replay::StepWriter w;
    w.start();
    // 15000 ticks at 25 a second. Neighbouring inputs always differ, so run packing gains nothing.
    // At one byte a tick, 16384 - 15000 leaves 1384 bytes for everything else, including the
    // 64-character member.
    for (uint32_t i = 0; i < 10 * 60 * 25; ++i) w.tick(i % 2 ? replay::Input::Space : replay::Input::Down);
    r.frames = w.frames();
    r.steps = w.take();
    EXPECT_LE(replay::Encode(r).size(), 16u * 1024u);
}

// One damaged step stream. frames is the count the recording claims, which may disagree with the
// steps; reason is a fragment that the error text must contain.
struct Damage {
    const char* name;
    std::vector<uint8_t> steps;
    uint32_t frames;
    const char* reason;
};

class DamagedSteps : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedSteps, AreRefusedWithTheirReason)
{
    replay::Recording r;
    r.level = 1;
    r.frames = GetParam().frames;
    r.steps = GetParam().steps;
    // Encode is handed the damaged steps as they are, so the refusal has to come from Decode.
    const std::vector<uint8_t> bytes = replay::Encode(r);
    std::string error;
    EXPECT_FALSE(replay::Decode(bytes.data(), bytes.size(), error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// The last three cases all claim 5 frames. The four-hour one must still be refused for its length,
// not for the mismatch.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSteps,
    ::testing::Values(Damage{"no start", {0x00}, 1, "begin with the start"},
                      Damage{"repeat first", {0x41, 0x80}, 1, "repeat before the first frame"},
                      Damage{"unknown code", {0x41, 0x00, 0x50}, 1, "unknown step"},
                      Damage{"tick while paused", {0x41, 0x42, 0x00}, 1, "while paused"},
                      Damage{"resume unpaused", {0x41, 0x43, 0x01, 0x00}, 1, "without a pause"},
                      Damage{"paused twice", {0x41, 0x42, 0x42}, 0, "paused twice"},
                      Damage{"cut frame number", {0x41, 0x44, 0x81}, 0, "damaged frame number"},
                      Damage{"overlong frame number", {0x41, 0x44, 0x80, 0x00}, 0, "damaged frame number"},
                      Damage{"frame beyond range", {0x41, 0x44, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0, "out of range"},
                      Damage{"long repeat of zero", {0x41, 0x00, 0xFF, 0x00}, 1, "damaged repeat"},
                      Damage{"fewer frames", {0x41, 0x00, 0x81}, 5, "fewer frames"},
                      Damage{"more frames", {0x41, 0x00, 0xFF, 0x0A}, 5, "more frames"},
                      Damage{"four hours", {0x41, 0x00, 0xFF, 0xC0, 0xBB, 0x78}, 5, "four hours"}),
    [](const auto& info) {
        // GoogleTest rejects spaces in a parameterised test's name, so "no start" becomes
        // "no_start". Names in the table must stay unique and otherwise alphanumeric.
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST(RecordingFormatTest, HeaderDamageIsRefused)
{
    replay::Recording r;
    r.level = 3;
    replay::StepWriter w;
    w.start();
    w.tick(0);
    // Has to equal the single tick written above, or Decode would refuse the recording that serves
    // as the good one.
    r.frames = 1;
    r.steps = w.take();
    const std::vector<uint8_t> good = replay::Encode(r);
    std::string error;
    // The undamaged bytes must decode first; otherwise the refusals below would prove nothing
    // about the byte that was changed.
    ASSERT_TRUE(replay::Decode(good.data(), good.size(), error)) << error;
    struct Case {
        size_t at;
        uint8_t value;
        const char* reason;
    };
    // Each offset is an absolute position in the encoded bytes, so a change to the header layout
    // means revisiting them.
    for (const Case& c : {Case{0, 'X', "not a recording"}, Case{4, 2, "format version"},
                          Case{5, 0x7F, "program version"}, Case{9, 0x10, "carried state"},
                          Case{11, 0x00, "level"}}) {
        // A fresh copy for each case keeps the damage to one byte.
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_FALSE(replay::Decode(bad.data(), bad.size(), error)) << c.at;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.at << ": " << error;
    }
    // Even a single zero byte after a complete recording is refused.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(replay::Decode(longer.data(), longer.size(), error));
    EXPECT_NE(error.find("after the end"), std::string::npos) << error;
    // A line feed stands for control characters in the member name; Encode writes it and Decode
    // must refuse it.
    std::string member(1, '\n');
    r.member = member;
    const std::vector<uint8_t> control = replay::Encode(r);
    EXPECT_FALSE(replay::Decode(control.data(), control.size(), error));
    EXPECT_NE(error.find("member"), std::string::npos) << error;
}

}  // namespace
