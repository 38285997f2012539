// The frame loop against a manual clock: deadlines, dropped drawing, stage switches, input
// resets and the play stopwatch.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "EngineTestUtil.h"
#include "engine/CheckedCounter.h"
#include "engine/GameLoop.h"
#include "engine/InputDevice.h"
#include "engine/Stage.h"
#include "platform/Clock.h"
#include "platform/KeySource.h"
#include "platform/null/LatchedKeySource.h"
#include "platform/null/ManualClock.h"

using namespace enginetest;

namespace {
// A manual clock that records every sleep.
struct SpyClock : Clock {
    uint32_t now() override { return inner.now(); }
    void sleepUntil(uint32_t deadline) override
    {
        sleeps.push_back(deadline);
        inner.sleepUntil(deadline);
    }
    ManualClock inner;
    std::vector<uint32_t> sleeps;
};

// The loop's own state is what these tests check and set up.
struct TestLoop : GameLoop {
    using GameLoop::GameLoop;
    using GameLoop::clockOrigin_, GameLoop::frameCount_, GameLoop::framePeriod_, GameLoop::gamePlayTime_,
        GameLoop::idle_, GameLoop::nextStage_, GameLoop::playClockRunning_, GameLoop::playClockStart_,
        GameLoop::runPlayTime_, GameLoop::startAllowed_, GameLoop::startRequested_, GameLoop::tickTime_;
    void Update() override
    {
        ++updates;
        if (onUpdate) onUpdate(frameCount_);
    }
    int updates = 0;
    std::function<void(uint32_t frame)> onUpdate;
};

// A node that counts how often its stage drew it.
struct DrawCounter : SceneNode {
    explicit DrawCounter(int* count_) : count(count_) { target = nullptr; }
    void Draw() override { ++*count; }
    int* count;
};

struct GameLoopTest : ::testing::Test {
    GameLoopTest()
    {
        global::tamperFlag = 0;
        frame.clock = &clock;
        frame.keyboard = &keyboard;
        frame.pointer = &pointer;
        frame.showPalette = [this](const Palette& p) { shownPalette = &p; };
    }
    void SetUp() override { restart(); }
    // A fresh loop at clock 0 with two new stages, each holding one draw counter.
    void restart()
    {
        clock.inner.set(0);
        clock.sleeps.clear();
        loop.reset();
        loop.emplace(frame);
        drawsA = drawsB = 0;
        stageA.emplace();
        stageB.emplace();
        stageA->AddNode(new DrawCounter(&drawsA));
        stageB->AddNode(new DrawCounter(&drawsB));
    }

    // Runs one tick and reports (slept to, drawn) for it.
    struct Result {
        std::optional<uint32_t> sleptTo;
        bool drawnA, drawnB;
    };
    Result tick()
    {
        const size_t sleeps = clock.sleeps.size();
        const int a = drawsA, b = drawsB;
        loop->Tick();
        Result r;
        if (clock.sleeps.size() > sleeps) r.sleptTo = clock.sleeps.back();
        r.drawnA = drawsA > a;
        r.drawnB = drawsB > b;
        return r;
    }

    SpyClock clock;
    LatchedKeySource keys;
    KeyboardInput keyboard{&keys};
    PointerInput pointer;
    const Palette* shownPalette = nullptr;
    FrameContext frame;
    std::optional<TestLoop> loop;
    std::optional<Stage> stageA, stageB;
    int drawsA = 0, drawsB = 0;
};
}  // namespace

TEST_F(GameLoopTest, ConstructionState)
{
    clock.inner.set(5000);
    TestLoop other(frame);
    EXPECT_EQ(other.clockOrigin_, 5000u);
    EXPECT_EQ(other.framePeriod_, 40u);
    EXPECT_EQ(other.frameCount_, 0u);
    EXPECT_EQ(other.GetCurrentStage(), nullptr);
    EXPECT_EQ(other.nextStage_, nullptr);
}

TEST_F(GameLoopTest, FrameZeroIsNotDrawnAndLaterFramesSleepToTheirDeadline)
{
    loop->SetNextStage(&*stageA);
    Result r = tick();
    EXPECT_FALSE(r.sleptTo);
    EXPECT_FALSE(r.drawnA);
    EXPECT_EQ(loop->GetCurrentStage(), &*stageA);
    EXPECT_EQ(loop->frameCount_, 1u);
    EXPECT_EQ(stageA->nodes.Count(), 1);  // activated on entry
    for (uint32_t n = 1; n <= 4; ++n) {
        if (n == 3) clock.inner.advance(17);  // work inside a frame shortens the sleep, not the period
        r = tick();
        EXPECT_EQ(r.sleptTo, std::optional<uint32_t>(n * 40)) << n;
        EXPECT_TRUE(r.drawnA) << n;
        EXPECT_EQ(loop->tickTime_, n == 3 ? 97u : (n - 1) * 40) << n;
    }
    EXPECT_EQ(loop->updates, 5);
}

TEST_F(GameLoopTest, ScheduleHoldsAcrossTheClockWrap)
{
    clock.inner.set(0xFFFFFFB0u);
    TestLoop wrapped(frame);
    wrapped.SetNextStage(&*stageA);
    wrapped.Tick();
    for (uint32_t n = 1; n <= 4; ++n) {
        const int before = drawsA;
        wrapped.Tick();
        EXPECT_EQ(clock.sleeps.back(), 0xFFFFFFB0u + n * 40) << n;
        EXPECT_EQ(drawsA, before + 1) << n;
    }
}

TEST_F(GameLoopTest, TickAfterRestartClockNeitherSleepsNorDraws)
{
    struct Case {
        uint32_t pause;
        uint32_t frameAfter;
        uint32_t nextDeadline;
    };
    for (const Case c : {Case{1000, 27, 1120}, Case{1013, 27, 1120}, Case{39, 2, 120}}) {
        restart();
        loop->SetNextStage(&*stageA);
        for (int i = 0; i < 3; ++i) tick();  // clock now at 80
        clock.inner.advance(c.pause);  // a modal dialog
        loop->RestartClock();
        EXPECT_EQ(loop->frameCount_, c.frameAfter) << c.pause;
        Result r = tick();
        EXPECT_FALSE(r.sleptTo) << c.pause;
        EXPECT_FALSE(r.drawnA) << c.pause;
        r = tick();
        EXPECT_EQ(r.sleptTo, std::optional<uint32_t>(c.nextDeadline)) << c.pause;
        EXPECT_TRUE(r.drawnA) << c.pause;
    }
}

// The rules' time: every frame run counts one period, also a frame number run again after a
// restart that found the next frame not yet due; a restart adds the frames it skipped.
TEST_F(GameLoopTest, FrameTimeCountsEveryFrameRunAndTheFramesARestartSkipped)
{
    struct Case {
        uint32_t pause;      // ms spent between the third frame and the restart
        uint32_t timeAfter;  // frame time of the frame the restart leads to
    };
    for (const Case c : {Case{0, 120}, Case{39, 120}, Case{40, 120}, Case{1000, 1080}, Case{1013, 1080}}) {
        restart();
        loop->SetNextStage(&*stageA);
        for (int i = 0; i < 3; ++i) tick();  // frames 0-2 run at 0, 40, 80
        EXPECT_EQ(loop->frameTime(), 120u);
        clock.inner.advance(c.pause);
        loop->RestartClock();
        EXPECT_EQ(loop->frameTime(), c.timeAfter) << c.pause;
        tick();
        EXPECT_EQ(loop->frameTime(), c.timeAfter + 40) << c.pause;
    }
}

TEST_F(GameLoopTest, LateFramesUpdateWithoutDrawing)
{
    loop->SetNextStage(&*stageA);
    loop->onUpdate = [&](uint32_t frame) {
        if (frame == 2) clock.inner.advance(130);  // a stall: the clock reads 210 after frame 2
    };
    std::vector<bool> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(tick().drawnA);
    EXPECT_EQ(drawn, (std::vector<bool>{false, true, true, false, false, false, true, true}));
    EXPECT_EQ(loop->updates, 8);
    EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{40, 80, 240, 280}));
    // The stage itself was updated in every tick after the first.
    EXPECT_EQ(stageA->FrameCount, 6u);
}

TEST_F(GameLoopTest, WithoutNextStageOnlyUpdateRuns)
{
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(loop->updates, 3);
    EXPECT_EQ(loop->GetCurrentStage(), nullptr);
    EXPECT_EQ(drawsA, 0);
    EXPECT_EQ(stageA->nodes.Count(), 0);
    EXPECT_TRUE(stageA->frozen);
}

TEST_F(GameLoopTest, SwitchWaitsForTheFreezeToEnd)
{
    for (int32_t n : {0, 2, 40}) {
        restart();
        loop->SetNextStage(&*stageA);
        tick();
        tick();  // stageA's construction freeze is over
        ASSERT_FALSE(stageA->frozen);
        stageA->Freeze(n);
        loop->SetNextStage(&*stageB);
        // The old stage is still updated and drawn during the n skipped updates...
        for (int32_t i = 0; i < n; ++i) {
            const Result r = tick();
            EXPECT_EQ(loop->GetCurrentStage(), &*stageA) << n << " tick " << i;
            EXPECT_TRUE(r.drawnA && !r.drawnB) << n << " tick " << i;
        }
        // ...and the switch happens in the tick of the (n + 1)-th.
        const Result r = tick();
        EXPECT_EQ(loop->GetCurrentStage(), &*stageB) << n;
        EXPECT_TRUE(r.drawnB && !r.drawnA) << n;
        EXPECT_EQ(stageA->freezeCount, 0);
        EXPECT_EQ(loop->nextStage_, &*stageB);  // stays set after the switch
    }
}

TEST_F(GameLoopTest, EnteringAStageResetsBothDevicesButRenamingTheCurrentDoesNot)
{
    loop->SetNextStage(&*stageA);
    tick();
    tick();
    struct Seen {
        int32_t keyPressed, pointerPressed;
    };
    Seen seen{};
    loop->onUpdate = [&](uint32_t) {
        seen = {keyboard.button1Pressed, pointer.button1Pressed};
    };

    // Naming the current stage again: the press reaches the game.
    loop->SetNextStage(&*stageA);
    keys.press(Key::Space);
    tick();
    EXPECT_EQ(seen.keyPressed, 1);
    keys.release(Key::Space);
    pointer.button1Held = 1;
    tick();
    pointer.button1Held = 0;
    tick();
    EXPECT_EQ(seen.pointerPressed, 1);

    // Entering another stage: the press that caused the switch is not seen.
    loop->SetNextStage(&*stageB);
    keys.press(Key::Up);
    keys.press(Key::Space);
    pointer.button1Held = 1;
    tick();
    ASSERT_EQ(loop->GetCurrentStage(), &*stageB);
    EXPECT_EQ(seen.keyPressed, 0);
    EXPECT_EQ(keyboard.verticalStep, 0);
    EXPECT_EQ(keyboard.button1Held, 1);  // held values survive the reset
    pointer.button1Held = 0;
    tick();
    EXPECT_EQ(seen.pointerPressed, 0);  // the remembered held value was cleared
}

TEST_F(GameLoopTest, StopwatchCountsWholeStretches)
{
    loop->SetNextStage(&*stageA);
    loop->runPlayTime_ = 500;
    loop->onUpdate = [&](uint32_t frame) {
        if (frame == 2) loop->playClockRunning_ = true;   // starts at the next tick (clock 80)
        if (frame == 6) loop->playClockRunning_ = false;  // stops at the next tick (clock 240)
        if (frame == 8) loop->playClockRunning_ = true;   // starts at 320 and never stops
    };
    for (int i = 0; i < 7; ++i) tick();
    EXPECT_EQ(loop->playClockStart_, 80u);
    EXPECT_EQ(loop->gamePlayTime_, 0u);
    tick();
    EXPECT_EQ(loop->playClockStart_, 0u);
    EXPECT_EQ(loop->gamePlayTime_, 160u);
    EXPECT_EQ(loop->runPlayTime_, 660u);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(loop->playClockStart_, 320u);
    EXPECT_EQ(loop->gamePlayTime_, 160u);  // the running stretch is not added
    EXPECT_EQ(loop->runPlayTime_, 660u);
}

TEST_F(GameLoopTest, ResetForNewGame)
{
    global::tamperFlag = 1;
    loop->gamePlayTime_ = 1234;
    loop->runPlayTime_ = 99;
    loop->playClockRunning_ = true;
    loop->playClockStart_ = 77;
    loop->startRequested_ = true;
    loop->ResetForNewGame();
    EXPECT_EQ(global::tamperFlag, 0);
    EXPECT_EQ(loop->gamePlayTime_, 0u);
    EXPECT_EQ(loop->runPlayTime_, 99u);
    EXPECT_EQ(loop->playClockStart_, 0u);
    EXPECT_FALSE(loop->playClockRunning_);
    EXPECT_FALSE(loop->startRequested_);
    EXPECT_TRUE(loop->startAllowed_);
    EXPECT_TRUE(loop->idle_);
}

TEST_F(GameLoopTest, DrawnFramesRequestTheStagePalette)
{
    loop->SetNextStage(&*stageA);
    tick();
    EXPECT_EQ(shownPalette, nullptr);  // frame 0 is not drawn
    tick();
    EXPECT_EQ(shownPalette, &stageA->palette);
}
