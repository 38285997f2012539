// A controller in the shell: Start starts and begins a new game, the D-pad moves the bartender,
// A pours, and B answers No to the score question (and nothing else does).
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "engine/NumberDisplay.h"
#include "game/Bartender.h"

namespace {

constexpr int32_t kPad = 7;

class ShellGamepadTest : public ShellFixture {
protected:
    // A press and release of a button, each seen by its own pass.
    void tap(PadButton button)
    {
        pads.push(PadEvent::button(kPad, button, true));
        shell->runPass();
        pads.push(PadEvent::button(kPad, button, false));
        shell->runPass();
    }
    void passes(int n)
    {
        for (int i = 0; i < n; ++i) shell->runPass();
    }
    void untilPlaying()
    {
        for (int i = 0; i < 10 && game().GetCurrentStage() != &game().playStage; ++i) shell->runPass();
        ASSERT_EQ(game().GetCurrentStage(), &game().playStage);
    }
};

}  // namespace

TEST_F(ShellGamepadTest, StartStartsOnTheTitleScreenAndBeginsANewGameElsewhere)
{
    start();
    untilTitle();
    pads.push(PadEvent::added(kPad));
    tap(PadButton::Start);
    untilPlaying();
    EXPECT_FALSE(game().idle());

    passes(5);
    tap(PadButton::Start);
    EXPECT_TRUE(game().idle());
    EXPECT_EQ(game().GetCurrentStage(), &game().titleStage);
}

TEST_F(ShellGamepadTest, DpadChangesLanesAndAPours)
{
    start();
    untilTitle();
    tap(PadButton::A);  // SPACE starts as well
    untilPlaying();
    passes(2);
    ASSERT_EQ(game().world.bartender->lane, 0);

    tap(PadButton::DpadDown);
    passes(2);
    EXPECT_EQ(game().world.bartender->lane, 1);
    pads.push(PadEvent::axis(kPad, PadAxis::LeftY, 30000));  // the stick: one lane per push
    passes(3);
    pads.push(PadEvent::axis(kPad, PadAxis::LeftY, 0));
    passes(2);
    EXPECT_EQ(game().world.bartender->lane, 2);
    tap(PadButton::DpadUp);
    passes(2);
    EXPECT_EQ(game().world.bartender->lane, 1);

    const int32_t before = game().world.laneGlasses[1].Count();
    tap(PadButton::A);
    passes(10);
    EXPECT_EQ(game().world.laneGlasses[1].Count(), before + 1);
}

TEST_F(ShellGamepadTest, BAnswersNoToTheScoreQuestion)
{
    start();
    untilTitle();
    // B pressed before the question opens is no answer, nor one held from while it is read
    // (a tick is 20 ms, the question is read for a second); a new press after that is No.
    pads.push(PadEvent::button(kPad, PadButton::B, true));
    pads.push(PadEvent::button(kPad, PadButton::B, false));
    dialogs.ticks = 80;
    dialogs.beforeTick = [&](int tick) {
        if (tick == 3) pads.push(PadEvent::button(kPad, PadButton::B, true));
        if (tick == 60) {
            EXPECT_FALSE(dialogs.runs.back().ended);  // still asking
            pads.push(PadEvent::button(kPad, PadButton::B, false));
        }
        if (tick == 62) pads.push(PadEvent::button(kPad, PadButton::B, true));
    };
    game().scoreDisplay()->Set(80);
    shell->runPass();
    ASSERT_EQ(dialogs.count(135), 1);
    EXPECT_TRUE(dialogs.runs.back().ended);
    EXPECT_FALSE(app().registrationRequested);
    EXPECT_EQ(dialogs.count(131), 0);
    EXPECT_EQ(app().bestOffered.Get(), 80);  // offered, as after No
}

TEST_F(ShellGamepadTest, QuestionWithoutBStaysOpen)
{
    start();
    untilTitle();
    pads.push(PadEvent::button(kPad, PadButton::B, true));  // held from before: no answer
    dialogs.ticks = 5;
    dialogs.beforeTick = [&](int tick) {
        if (tick == 1) pads.push(PadEvent::button(kPad, PadButton::A, true));
    };
    game().scoreDisplay()->Set(80);
    shell->runPass();
    ASSERT_EQ(dialogs.count(135), 1);
    EXPECT_FALSE(dialogs.runs.back().ended);
}
