// Recorded games: the recorder in the real shell, the rules-only replay giving the shell's own
// trace, and recordings doctored in the ways a cheater would, each refused with its reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/GameRecorder.h"
#include "app/Shell.h"
#include "game/BarGame.h"
#include "game/BarTrace.h"
#include "game/Recording.h"
#include "game/Replay.h"
#include "headless/AutoPlayer.h"
#include "headless/HeadlessSession.h"
#include "platform/KeySource.h"
#include "support/TestResources.h"

namespace {

struct PlayedGame {
    replay::Recording recording;
    size_t lastLine = 0;  // index in the shell's trace of the game-over frame
};

// Runs the real shell for `passes`, pressing what `press` says before each pass, and keeps every
// trace line and every game the recorder finished.
struct ShellRun {
    std::vector<std::string> trace;
    std::vector<PlayedGame> games;
};

ShellRun Play(uint32_t passes, const std::function<void(HeadlessSession&, uint32_t)>& press)
{
    ShellRun run;
    HeadlessSession session;
    session.afterTick = [&](uint32_t frame) {
        run.trace.push_back(session.Trace(frame));
        GameRecorder& recorder = *session.shell().recorder();
        if (recorder.finished) run.games.push_back({*recorder.finished, run.trace.size() - 1});
        recorder.finished.reset();
    };
    for (uint32_t pass = 0; pass < passes; ++pass) {
        press(session, pass);
        session.Step();
    }
    return run;
}

void Tap(HeadlessSession& s, int key)
{
    s.keys().press(key);
    s.keys().release(key);
}

// The greedy bartender, starting every game on its own.
void Greedy(HeadlessSession& s, uint32_t pass, int& sinceArrow)
{
    ++sinceArrow;
    if (s.game().GetCurrentStage() == &s.game().titleStage) {
        if (pass % 10 == 1) Tap(s, Key::Space);
        return;
    }
    const Plan plan = Decide(s, sinceArrow);
    if (plan.key == 0) return;
    if (plan.key != Key::Space) sinceArrow = 0;
    Tap(s, plan.key);
}

std::vector<std::string> ReplayTrace(const replay::Recording& r, replay::Outcome& outcome)
{
    std::vector<std::string> lines;
    replay::Hooks hooks;
    hooks.afterTick = [&lines](BarGame& game, uint32_t frame) { lines.push_back(TraceLine(game, frame)); };
    outcome = replay::Replay(r, hooks);
    return lines;
}

// The replay's trace is the shell's own for the same frames, from the frame after the level's
// set-up (before it the title still shows what an earlier game left) to the game over.
void ExpectShellTrace(const ShellRun& run, const PlayedGame& game)
{
    replay::Outcome outcome;
    const std::vector<std::string> lines = ReplayTrace(game.recording, outcome);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.gameOver);
    ASSERT_EQ(lines.size(), game.recording.frames);
    ASSERT_GE(lines.size(), 3u);
    ASSERT_GE(game.lastLine + 1, lines.size());
    const size_t first = game.lastLine + 1 - lines.size();
    for (size_t i = 2; i < lines.size(); ++i) ASSERT_EQ(lines[i], run.trace[first + i]) << "frame line " << i;
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { testres::Install(); }
    void TearDown() override { installResources({}); }
};

TEST_F(RecordingTest, LongGamesReplayToTheShellsOwnTraceAndStaySmall)
{
    int sinceArrow = 10;
    const ShellRun run = Play(40000, [&](HeadlessSession& s, uint32_t pass) { Greedy(s, pass, sinceArrow); });
    ASSERT_GE(run.games.size(), 2u) << "the later games carry state in from the earlier ones";
    for (const PlayedGame& game : run.games) {
        SCOPED_TRACE("game of " + std::to_string(game.recording.frames) + " frames");
        EXPECT_GT(game.recording.score, 1000);
        ExpectShellTrace(run, game);
        // Five minutes and more of play in a few kilobytes.
        EXPECT_LT(replay::Encode(game.recording).size(), 4096u);
    }
}

TEST_F(RecordingTest, PausesBackgroundRestartsAndNewGamesReplayExactly)
{
    // A clumsy player: random taps and arrows, pauses, the window to the back and again in front,
    // dialogs that restart the clock, and now and then F1 in the middle of a game.
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    bool paused = false;
    const ShellRun run = Play(30000, [&](HeadlessSession& s, uint32_t) {
        const uint32_t r = random(1000);
        if (r < 60) Tap(s, Key::Space);
        else if (r < 90) Tap(s, Key::Up);
        else if (r < 120) Tap(s, Key::Down);
        else if (r < 125) Tap(s, Key::Left);
        else if (r < 127) {
            Tap(s, Key::P);
            paused = !paused;
        } else if (r < 130) s.keys().setInFront(false);
        else if (r < 160) s.keys().setInFront(true);
        else if (r < 162) {
            s.clock().advance(random(2) * random(5000));  // a quick command or a dialog kept open
            s.shell().dispatch(r == 160 ? Command::English : Command::GameRules);
        }
        else if (r < 164) s.clock().advance(random(3000));  // a stall: the loop catches up
        else if (r == 164) Tap(s, Key::F1);
        else if (r == 165) s.keys().press(Key::Space);
        else if (r == 166) s.keys().release(Key::Space);
    });
    ASSERT_GE(run.games.size(), 5u);
    for (const PlayedGame& game : run.games) ExpectShellTrace(run, game);
}

// The recording of a good game, for doctoring.
class Doctored : public RecordingTest {
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        int sinceArrow = 10;
        const ShellRun run = Play(12000, [&](HeadlessSession& s, uint32_t pass) { Greedy(s, pass, sinceArrow); });
        ASSERT_FALSE(run.games.empty());
        original = run.games.front().recording;
    }
public:
    // Every tick's input in order.
    static std::vector<uint8_t> Inputs(const replay::Recording& r)
    {
        std::vector<uint8_t> inputs;
        replay::StepReader steps(r.steps);
        replay::Step step;
        while (steps.next(step))
            if (step.kind == replay::Step::Tick) inputs.push_back(step.input);
        return inputs;
    }
    static replay::Recording WithInputs(const replay::Recording& r, const std::vector<uint8_t>& inputs)
    {
        replay::StepWriter w;
        w.start();
        for (uint8_t i : inputs) w.tick(i);
        replay::Recording out = r;
        out.frames = w.frames();
        out.steps = w.take();
        return out;
    }
    static std::vector<uint8_t> PlayStates(const replay::Recording& r)
    {
        std::vector<uint8_t> all;
        replay::Hooks hooks;
        hooks.playState = [&all](const uint8_t* p, size_t n) { all.insert(all.end(), p, p + n); };
        replay::Replay(r, hooks);
        return all;
    }

protected:
    replay::Recording original;
};

TEST_F(Doctored, TheUntouchedRecordingProvesItsScore)
{
    std::string error;
    const std::vector<uint8_t> bytes = replay::Encode(original);
    const auto decoded = replay::Decode(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(replay::Encode(*decoded), bytes);
    const replay::Outcome outcome = replay::Replay(*decoded);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.score, original.score);
    EXPECT_EQ(outcome.level, original.level);
    EXPECT_EQ(outcome.frames, original.frames);
}

struct Doctoring {
    const char* name;
    std::function<void(replay::Recording&)> doctor;
    const char* reason;  // part of the replay's refusal
};

class DoctoredCases : public Doctored, public ::testing::WithParamInterface<Doctoring> {};

TEST_P(DoctoredCases, AreRefusedWithTheirReason)
{
    replay::Recording r = original;
    GetParam().doctor(r);
    std::string error;
    const std::vector<uint8_t> bytes = replay::Encode(r);
    const auto decoded = replay::Decode(bytes.data(), bytes.size(), error);
    if (decoded) error = replay::Replay(*decoded).error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << GetParam().name << ": " << error;
}

const Doctoring kDoctorings[] = {
    {"score raised by one", [](replay::Recording& r) { ++r.score; }, "points, not"},
    {"level raised", [](replay::Recording& r) { ++r.level; }, "level"},
    {"SPACE flipped late in the game",
     [](replay::Recording& r) {
         std::vector<uint8_t> in = Doctored::Inputs(r);
         for (size_t i = in.size() * 9 / 10; i < in.size(); ++i) in[i] ^= replay::Input::Space;
         r = Doctored::WithInputs(r, in);
     },
     "game over"},
    {"the last frame cut", [](replay::Recording& r) {
         std::vector<uint8_t> in = Doctored::Inputs(r);
         in.pop_back();
         r = Doctored::WithInputs(r, in);
     },
     "does not end in a game over"},
    {"frames after the game over", [](replay::Recording& r) {
         std::vector<uint8_t> in = Doctored::Inputs(r);
         in.push_back(0);
         r = Doctored::WithInputs(r, in);
     },
     "frames after the game over"},
    {"frame count claimed short", [](replay::Recording& r) { --r.frames; }, "more frames than the header says"},
};

INSTANTIATE_TEST_SUITE_P(Cheats, DoctoredCases, ::testing::ValuesIn(kDoctorings),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                             return n;
                         });

TEST_F(Doctored, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> bytes = replay::Encode(original);
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        EXPECT_FALSE(replay::Decode(bytes.data(), n, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
}

TEST_F(Doctored, KeysTheRulesIgnoreLeaveThePlayAsItWas)
{
    // LEFT, RIGHT and Return in play, and any key in the background: the same game, so that
    // adding them cannot make a copied game new.
    std::vector<uint8_t> in = Inputs(original);
    for (size_t i = 0; i < in.size(); i += 7)
        if (in[i] != replay::Input::kBackground) in[i] |= replay::Input::Left | replay::Input::Right;
    for (size_t i = 20; i < in.size(); i += 11)
        if (in[i] != replay::Input::kBackground) in[i] |= replay::Input::Return;
    replay::Recording copy = WithInputs(original, in);
    copy.startFrame += 5000;  // started later in another run
    EXPECT_EQ(replay::Replay(copy).error, "");
    EXPECT_EQ(PlayStates(copy), PlayStates(original));
    // A game played differently is a different game.
    in[in.size() / 2] ^= replay::Input::Space;
    EXPECT_NE(PlayStates(WithInputs(original, in)), PlayStates(original));
}

}  // namespace
