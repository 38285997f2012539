// The headless runner's pieces: key scripts, the command line, the trace of its passes, and the
// score question answered No.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/Shell.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/Bartender.h"
#include "headless/HeadlessSession.h"
#include "headless/KeyScript.h"
#include "headless/RunnerOptions.h"
#include "platform/KeySource.h"
#include "platform/KeyValueStore.h"
#include "platform/Settings.h"
#include "res/ResourceTable.h"
#include "support/TestResources.h"

namespace {

// Follows key scripts from text to the running game: parsing, reading a script file pass by pass,
// the runner's command line, and whole sessions stepped over test resources. Parsed events come
// out ordered by frame, and Step(script) applies those due before the pass runs its tick. After a
// tick the session calls afterTick, where the tests collect trace lines to compare with the
// expected course of the game. The session tests depend on exact pass counts, because screen
// changes, the pause and the game-over freeze each take a fixed number of passes.
TEST(KeyScriptTest, ReadsEventsCommentsAndBlankLines)
{
    KeyScript script;
    std::string error;
    // Frames 40 and 12 are written before 3, so the result must be sorted. In "3 down up" the
    // second word is the action and the third the key, since up and down are names of both.
    ASSERT_TRUE(ParseKeyScript("# start\n\n1 down space\n1 up space   # a tap\n  40 down   left\n12 up f1\n"
                               "3 down return\n3 down up\n3 up down\n3 down right\n50 down p\n",
                               "s", script, error))
        << error;
    ASSERT_EQ(script.events.size(), 9u);
    // Ordered by frame; the order written is kept within a frame.
    const std::vector<std::tuple<uint32_t, bool, int>> expected = {
        {1, true, Key::Space}, {1, false, Key::Space}, {3, true, Key::Return}, {3, true, Key::Up},
        {3, false, Key::Down}, {3, true, Key::Right},  {12, false, Key::F1},   {40, true, Key::Left},
        {50, true, Key::P}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(script.events[i].frame, std::get<0>(expected[i])) << i;
        EXPECT_EQ(script.events[i].down, std::get<1>(expected[i])) << i;
        EXPECT_EQ(script.events[i].key, std::get<2>(expected[i])) << i;
    }
}

// A faulty script line and a piece of text that the error message must contain.
struct BadLine {
    const char* text;
    const char* mentions;
};

class KeyScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(KeyScriptErrors, NameTheLineAndTheFault)
{
    KeyScript script;
    std::string error;
    const std::string text = std::string("0 down space\n") + GetParam().text + "\n";
    EXPECT_FALSE(ParseKeyScript(text, "game.keys", script, error));
    EXPECT_NE(error.find("game.keys:2:"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

// A missing or surplus word is reported by what was expected; otherwise the message quotes the
// offending word. 99999999999 does not fit a 32-bit frame number, and key names are
// case-sensitive, so SPACE is refused where space is accepted.
INSTANTIATE_TEST_SUITE_P(Lines, KeyScriptErrors,
                         ::testing::Values(BadLine{"5 down", "expected"}, BadLine{"5 down space extra", "expected"},
                                           BadLine{"-1 down space", "-1"}, BadLine{"5x down space", "5x"},
                                           BadLine{"99999999999 down space", "99999999999"},
                                           BadLine{"5 press space", "press"}, BadLine{"5 down escape", "escape"},
                                           BadLine{"5 down SPACE", "SPACE"}));

TEST(KeyScriptTest, MissingFileIsAnErrorAndDashIsNoKeys)
{
    KeyScript script;
    std::string error;
    EXPECT_FALSE(LoadKeyScript("/nonexistent/dir/x.keys", script, error));
    EXPECT_NE(error.find("x.keys"), std::string::npos);
    // A dash counts as success and leaves the script without events, unlike a missing file.
    EXPECT_TRUE(LoadKeyScript("-", script, error));
    EXPECT_TRUE(script.events.empty());
}

std::string WriteScript(const std::string& name, const std::string& text)
{
    const std::string path = ::testing::TempDir() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Truncating replaces what an earlier run left behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

// Bytes this process has read through read() so far.
long long BytesRead()
{
    // Linux lists its I/O counters here as "name: value" pairs. The rchar counter includes reads
    // served from the page cache, so a file that was just written is still counted.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    // Reached when the counter cannot be read; callers must check for -1 before subtracting.
    return -1;
}

// Collects the events that the file hands out for one pass. A read error is reported as a test
// failure, yet the events gathered so far are still returned.
std::vector<KeyEvent> EventsOf(KeyScriptFile& file, uint32_t pass)
{
    std::vector<KeyEvent> events;
    std::string error;
    EXPECT_TRUE(file.eventsOf(pass, [&](const KeyEvent& e) { events.push_back(e); }, error)) << error;
    return events;
}

TEST(KeyScriptFileTest, AScriptInFrameOrderIsReadAsTheRunReachesItsFrames)
{
    // About 4 MB of events, one tap every frame.
    std::string text;
    // Frames rise from line to line, which lets the file be streamed instead of being loaded and
    // sorted.
    for (uint32_t frame = 0; frame < 150000; ++frame)
        text += std::to_string(frame) + " down space\n" + std::to_string(frame) + " up space\n";
    const std::string path = WriteScript("ordered.keys", text);
    KeyScriptFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    EXPECT_TRUE(file.streaming());

    // Counted after open(), which already reads through the file to check its lines; that first
    // reading must not enter the figures below.
    const long long before = BytesRead();
    ASSERT_GE(before, 0) << "no read count in /proc/self/io";
    const std::vector<KeyEvent> first = EventsOf(file, 0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].down);
    EXPECT_FALSE(first[1].down);
    // Only the first piece of the file has been read for frame 0.
    EXPECT_LT(BytesRead() - before, 256 * 1024);
    EXPECT_EQ(EventsOf(file, 149999).size(), 2u);  // the frames between are skipped
    // Skipping to the last frame still means reading the lines between, so by now the whole text
    // has passed through read().
    EXPECT_GE(BytesRead() - before, static_cast<long long>(text.size()));
    // A pass beyond the last event is no error, it just has no events.
    EXPECT_TRUE(EventsOf(file, 150000).empty());
}

TEST(KeyScriptFileTest, AScriptOutOfFrameOrderIsSortedAndKeepsTheOrderWithinAFrame)
{
    // Frame 9 comes before frame 2, so the file cannot be streamed. Both frames have their down
    // before their up, and sorting must keep that.
    const std::string path = WriteScript("unordered.keys", "9 down up\n2 down space\n9 up up\n2 up space\n");
    KeyScriptFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    EXPECT_FALSE(file.streaming());
    EXPECT_TRUE(EventsOf(file, 1).empty());
    const std::vector<KeyEvent> two = EventsOf(file, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_TRUE(two[0].down);
    EXPECT_EQ(two[0].key, Key::Space);
    const std::vector<KeyEvent> nine = EventsOf(file, 9);
    ASSERT_EQ(nine.size(), 2u);
    EXPECT_TRUE(nine[0].down);
    EXPECT_FALSE(nine[1].down);
}

TEST(KeyScriptFileTest, RefusesWhatIsNotARegularFileAndBadLinesAnywhere)
{
    std::string error;
    {
        KeyScriptFile file;
        EXPECT_FALSE(file.open(::testing::TempDir(), error));
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    const std::string fifo = ::testing::TempDir() + "/script.fifo";
    ::unlink(fifo.c_str());
    // Where a FIFO cannot be made, this part is skipped. The leftover of an earlier run is
    // unlinked first, because mkfifo fails on an existing name.
    if (::mkfifo(fifo.c_str(), 0600) == 0) {
        KeyScriptFile file;
        EXPECT_FALSE(file.open(fifo, error));  // would wait for a writer if opened blocking
        ::unlink(fifo.c_str());
    }
    {
        // A bad line far down is found before the first frame runs.
        std::string text;
        for (int i = 0; i < 5000; ++i) text += std::to_string(i) + " down space\n";
        text += "5000 down escape\n";
        KeyScriptFile file;
        // The string is shared by the blocks, so it is emptied to keep an older message from being
        // taken for the new one.
        error.clear();
        EXPECT_FALSE(file.open(WriteScript("late-error.keys", text), error));
        EXPECT_NE(error.find("late-error.keys:5001:"), std::string::npos) << error;
    }
    {
        KeyScriptFile file;
        error.clear();
        // The line has 14 characters up to the # and 5000 after it: the length limit applies to
        // comment text as well.
        EXPECT_FALSE(file.open(WriteScript("long.keys", "1 down space #" + std::string(5000, 'x') + "\n"), error));
        EXPECT_NE(error.find("longer than"), std::string::npos) << error;
    }
}

struct ArgsCase {
    std::vector<const char*> args;
    bool ok;
};

class RunnerArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(RunnerArgs, AcceptsTheDocumentedFormOnly)
{
    // The parser gets argv as main does, with the program name at index 0 and the case's arguments
    // after it.
    std::vector<const char*> argv = {"kruglauf-headless"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    RunnerOptions options;
    std::string error;
    EXPECT_EQ(ParseRunnerOptions(int(argv.size()), argv.data(), options, error), GetParam().ok) << error;
    // Ties the message to the result: a refusal must explain itself and an accepted line must
    // leave the error empty.
    EXPECT_EQ(error.empty(), GetParam().ok);
}

// Besides malformed numbers and missing values, --every is refused without --png or with 0, and so
// is a second script. A leading -h is accepted even with an unknown option behind it.
INSTANTIATE_TEST_SUITE_P(
    Lines, RunnerArgs,
    ::testing::Values(ArgsCase{{}, true}, ArgsCase{{"-"}, true}, ArgsCase{{"--trace", "a.keys"}, true},
                      ArgsCase{{"--frames", "10", "--png", "out", "--every", "5", "--timedemo", "a.keys"}, true},
                      ArgsCase{{"--frames"}, false}, ArgsCase{{"--frames", "-3"}, false},
                      ArgsCase{{"--frames", "1e3"}, false}, ArgsCase{{"--every", "2"}, false},
                      ArgsCase{{"--png", "d", "--every", "0"}, false}, ArgsCase{{"--png"}, false},
                      ArgsCase{{"--verbose"}, false}, ArgsCase{{"a.keys", "b.keys"}, false},
                      ArgsCase{{"--help"}, true}, ArgsCase{{"-h", "--bogus"}, true}));

TEST(RunnerArgsTest, Defaults)
{
    // Gives just --png and a script, so the frame count and interval below are the defaults.
    const char* argv[] = {"kruglauf-headless", "--png", "dir", "s.keys"};
    RunnerOptions options;
    std::string error;
    ASSERT_TRUE(ParseRunnerOptions(4, argv, options, error));
    EXPECT_EQ(options.frames, 3000u);
    EXPECT_EQ(options.every, 1u);
    EXPECT_FALSE(options.trace);
    EXPECT_EQ(options.pngDir, "dir");
    EXPECT_EQ(options.script, "s.keys");
}

// A runner over the test resources.
class SessionTest : public ::testing::Test {
protected:
    // The resources are installed first, so that they are in place while the session is
    // constructed.
    void SetUp() override
    {
        testres::Install();
        session = std::make_unique<HeadlessSession>();
    }
    // Reverse order of SetUp: the session is destroyed while its resources are still installed,
    // and the empty table then keeps them from reaching later tests.
    void TearDown() override
    {
        session.reset();
        installResources({});
    }
    BarGame& game() { return session->game(); }
    // From a fresh runner to the play screen: the next pass runs its first play frame.
    void StartPlay()
    {
        session->Step();
        session->keys().press(Key::Space);
        session->keys().release(Key::Space);
        // Three passes: the tap gives the start command, the play screen is asked for, then it
        // becomes current but still frozen.
        for (int i = 0; i < 3; ++i) session->Step();
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_EQ(game().GetCurrentStage(), &game().playStage);
    }

    std::unique_ptr<HeadlessSession> session;
};

TEST_F(SessionTest, ScriptEventsApplyBeforeTheirTickAndTheTraceShowsTheBar)
{
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("1 down space\n1 up space\n", "s", script, error));
    std::vector<std::string> lines;
    session->afterTick = [&](uint32_t frame) { lines.push_back(session->Trace(frame)); };
    for (int i = 0; i < 5; ++i) session->Step(script);
    const std::vector<std::string> expected = {
        "0 title 0 3 1 B0:4",
        "1 title 0 3 1 B0:4",          // the tap: the start command
        "2 title 0 3 1 B0:4 G0:80:w",  // level 1 seated, the play screen asked for
        "3 play 0 3 1 B0:4 G0:80:w",   // current, still frozen from its construction
        "4 play 0 3 1 B0:4 G0:80:w",   // the first play frame: 80.5
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(SessionTest, PInAScriptPausesTheReplay)
{
    // Play from pass 1; p tapped at pass 10 and again at pass 30.
    KeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("1 down space\n1 up space\n10 down p\n10 up p\n30 down p\n30 up p\n", "s", script,
                               error));
    std::vector<std::pair<uint32_t, std::string>> lines;  // (pass, trace line)
    session->afterTick = [&](uint32_t frame) {
        // The trace without its frame number, which jumps over the pause.
        const std::string line = session->Trace(frame);
        lines.push_back({session->pass(), line.substr(line.find(' '))});
    };
    // Pictures from pass 9, the last before the pause, from pass 20 in the middle of it, and from
    // pass 30, where play resumes.
    std::vector<uint8_t> beforePause, paused, resumed;
    for (uint32_t pass = 0; pass < 40; ++pass) {
        session->Step(script);
        if (pass == 9) {
            ASSERT_TRUE(session->FrameRgb(beforePause));
        } else if (pass == 20) {
            ASSERT_TRUE(session->FrameRgb(paused));
        } else if (pass == 30) {
            ASSERT_TRUE(session->FrameRgb(resumed));
        }
    }
    // No frame of the game ran in passes 10 to 29; pass 30 resumes and goes on from the same state.
    ASSERT_FALSE(lines.empty());
    std::string last9, resumedLine;
    for (const auto& [pass, line] : lines) {
        // Lines are added from afterTick, so a line with a paused pass number means that the game
        // ticked.
        EXPECT_FALSE(pass >= 10 && pass < 30) << "a frame ran in paused pass " << pass;
        if (pass == 9) last9 = line;
        // Keeps the first line of pass 30, in case the pass runs more than one tick.
        if (pass == 30 && resumedLine.empty()) resumedLine = line;
    }
    ASSERT_FALSE(resumedLine.empty());
    EXPECT_EQ(last9, resumedLine);
    // The sign lies over the middle of the picture and leaves the rest alone; resuming gives the
    // picture back as it was.
    ASSERT_EQ(paused.size(), beforePause.size());
    size_t changed = 0;
    for (size_t i = 0; i < paused.size(); i += 3) {
        // Three bytes per pixel and 420 pixels per row: byte 126000 is pixel 42000, so x = 0 and y
        // = 100.
        const int x = int(i / 3 % 420), y = int(i / 3 / 420);
        const bool differs = paused[i] != beforePause[i] || paused[i + 1] != beforePause[i + 1] ||
                             paused[i + 2] != beforePause[i + 2];
        if (!differs) continue;
        ++changed;
        // The sign covers 220 x 104 pixels, columns 100 to 319 and rows 98 to 201.
        EXPECT_TRUE(x >= 100 && x < 320 && y >= 98 && y < 202) << x << "," << y;
    }
    // Half of the sign's 22880 pixels is 11440, and more than that must have changed.
    EXPECT_GT(changed, 220u * 104 / 2);  // the test sign is one colour; where the picture had it, no change
    EXPECT_EQ(resumed, beforePause);
}

TEST_F(SessionTest, ScoreQuestionIsAnsweredNoOnceTheGameOverScreenRuns)
{
    StartPlay();
    game().scoreDisplay()->Set(50);
    game().livesDisplay->Set(0);
    game().bartender()->warned = true;
    uint32_t frame = 0;
    // The game-over frame, the 20 frames of the freeze, then the switch.
    for (int i = 0; i < 22; ++i) frame = session->Step();
    ASSERT_EQ(game().GetCurrentStage(), &game().gameOverStage);
    EXPECT_EQ(session->shell().app().bestOffered.Get(), 0);  // the screen is still frozen
    EXPECT_EQ(session->dialogs().dialogsRun, 0);
    const uint32_t asked = session->Step();
    EXPECT_EQ(asked, frame + 1);
    EXPECT_EQ(session->shell().app().bestOffered.Get(), 50);
    // The name of the game entering the best scores, then the shell's own question, answered No:
    // no registration follows.
    EXPECT_EQ(session->dialogs().dialogsRun, 2);
    EXPECT_EQ(session->shell().bestScores().best(), 50);
    EXPECT_FALSE(session->shell().app().registrationRequested);
    // The clock was restarted: the frame that fell due is run again, late.
    EXPECT_EQ(session->Step(), asked);
    EXPECT_EQ(session->Step(), asked + 1);
}

TEST_F(SessionTest, NoQuestionForAScoreNotAboveTheBestOffered)
{
    session->shell().app().bestOffered.Set(50);
    // Ten better games: the game enters no best scores either, so no dialog at all.
    std::string table;
    for (int i = 0; i < 10; ++i) table += "900 3 2026-12-24 Anna\n";
    session->services().platform.settings->write(Settings::kBestScores.name, {KeyValueStore::Type::String, table});
    StartPlay();
    game().scoreDisplay()->Set(50);
    game().livesDisplay->Set(0);
    game().bartender()->warned = true;
    uint32_t last = 0;
    for (int i = 0; i < 30; ++i) {
        const uint32_t frame = session->Step();
        if (i > 0) {
            EXPECT_EQ(frame, last + 1);
        }
        last = frame;
    }
    EXPECT_EQ(session->shell().app().bestOffered.Get(), 50);
    EXPECT_EQ(session->dialogs().dialogsRun, 0);
}

}  // namespace

namespace {
TEST_F(SessionTest, TheTitleShowsTheBestScoreOnItsPlateAndIsUntouchedWithoutOne)
{
    // Two runs of the same passes, the second with a best score stored.
    HeadlessSession withBest;
    withBest.shell().app().bestScore = 4210;
    std::vector<uint8_t> plain, shown;
    for (int i = 0; i < 5; ++i) {
        session->Step();
        withBest.Step();
    }
    ASSERT_EQ(game().GetCurrentStage(), &game().titleStage);
    ASSERT_TRUE(session->FrameRgb(plain));
    ASSERT_TRUE(withBest.FrameRgb(shown));
    ASSERT_EQ(plain.size(), shown.size());
    // The plate (150 x 31 at 135, 142) and its digits; nothing else of the picture changes.
    size_t changed = 0;
    bool digits = false;
    const uint8_t* table = game().titleStage.palette.colourTable();
    for (size_t i = 0; i < plain.size(); i += 3) {
        const int x = int(i / 3 % 420), y = int(i / 3 / 420);
        if (std::equal(&plain[i], &plain[i] + 3, &shown[i])) continue;
        ++changed;
        EXPECT_TRUE(x >= 135 && x < 285 && y >= 142 && y < 173) << x << "," << y;
        digits = digits || std::equal(&shown[i], &shown[i] + 3, table + 3 * testres::kDigitColour);
    }
    EXPECT_EQ(changed, 150u * 31);
    EXPECT_TRUE(digits);
}

TEST_F(SessionTest, AGameOverEntersTheBestScoresAndTheTitleIsGivenTheBest)
{
    StartPlay();
    game().scoreDisplay()->Set(50);
    game().livesDisplay->Set(0);
    game().bartender()->warned = true;
    for (int i = 0; i < 30; ++i) session->Step();
    // Answered as the runner answers every dialog: the name stays the one offered (this table has
    // no string table, so the name offered without an account is its missing-text mark).
    const BestScores table = session->shell().bestScores();
    ASSERT_EQ(table.entries().size(), 1u);
    EXPECT_EQ(table.entries()[0].score, 50);
    EXPECT_FALSE(table.entries()[0].name.empty());
    EXPECT_EQ(session->shell().app().bestScore, 50);
}
}  // namespace
