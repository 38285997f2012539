// Keyboard and pointer devices: steps, directions of opposite keys, presses, the background
// freeze, taps shorter than a frame, and pointer presses on release.
#include <gtest/gtest.h>

#include "engine/InputDevice.h"
#include "platform/KeySource.h"
#include "platform/null/LatchedKeySource.h"

namespace {
// The vertical fields come before the horizontal ones here, while Step lists horizontal first, so
// positional initialisers can't be copied from one to the other. The defaulted comparison covers
// all eight fields, so one check shows that nothing in the snapshot changed.
struct Snapshot {
    int32_t b1h, b1p, b2h, b2p, vdir, hdir, vstep, hstep;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snap(const InputDevice& d)
{
    return {d.button1Held,        d.button1Pressed,      d.button2Held,  d.button2Pressed,
            d.verticalDirection, d.horizontalDirection, d.verticalStep, d.horizontalStep};
}
// Lets gtest print a failing snapshot as text. Horizontal is printed before vertical, the reverse
// of the member order.
std::ostream& operator<<(std::ostream& os, const Snapshot& s)
{
    return os << "b1 " << s.b1h << "/" << s.b1p << " b2 " << s.b2h << "/" << s.b2p << " dir " << s.hdir << ","
              << s.vdir << " step " << s.hstep << "," << s.vstep;
}

// One poll of a script: keys to press and release before it, and what it must show.
struct Step {
    std::vector<int> down, up;
    // -1 means left or up, 1 right or down. A direction lasts as long as a key is held, a step
    // only for the poll that sees the press.
    int32_t hdir, vdir, hstep, vstep;
    int32_t b1Held = 0, b1Pressed = 0;
};

void runScript(const char* name, const std::vector<Step>& steps)
{
    LatchedKeySource keys;
    KeyboardInput kb(&keys);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // Presses go in before releases, so a key in both lists is a tap that has already ended
        // when Poll runs.
        for (int k : s.down) keys.press(k);
        for (int k : s.up) keys.release(k);
        kb.Poll();
        EXPECT_EQ(kb.horizontalDirection, s.hdir) << name << " poll " << i;
        EXPECT_EQ(kb.verticalDirection, s.vdir) << name << " poll " << i;
        EXPECT_EQ(kb.horizontalStep, s.hstep) << name << " poll " << i;
        EXPECT_EQ(kb.verticalStep, s.vstep) << name << " poll " << i;
        EXPECT_EQ(kb.button1Held, s.b1Held) << name << " poll " << i;
        EXPECT_EQ(kb.button1Pressed, s.b1Pressed) << name << " poll " << i;
    }
}
}  // namespace

TEST(KeyboardInput, Scripts)
{
    using namespace Key;
    runScript("up steps once",
              {{{Up}, {}, 0, -1, 0, -1}, {{}, {}, 0, -1, 0, 0}, {{}, {}, 0, -1, 0, 0}, {{}, {Up}, 0, 0, 0, 0}});
    // The key pressed last wins. With LEFT held, RIGHT turns the direction from -1 to 1 and gives
    // a step of 1. Letting RIGHT go falls back to -1, but with step 0, because LEFT was not
    // pressed anew.
    runScript("left then right",
              {{{Left}, {}, -1, 0, -1, 0},
               {{Right}, {}, 1, 0, 1, 0},
               {{}, {}, 1, 0, 0, 0},
               {{}, {Right}, -1, 0, 0, 0},
               {{}, {Left}, 0, 0, 0, 0}});
    runScript("right then left", {{{Right}, {}, 1, 0, 1, 0}, {{Left}, {}, -1, 0, -1, 0}, {{}, {Left}, 1, 0, 0, 0}});
    // Keys that go down within one poll have no order of their own for the device: LEFT and UP
    // count as the later ones and win with -1. Releasing them uncovers RIGHT and DOWN as 1,
    // without a step.
    runScript("both in one poll", {{{Right, Left, Down, Up}, {}, -1, -1, -1, -1}, {{}, {Left, Up}, 1, 1, 0, 0}});
    runScript("press again after release",
              {{{Down}, {}, 0, 1, 0, 1}, {{}, {Down}, 0, 0, 0, 0}, {{Down}, {}, 0, 1, 0, 1}});
    runScript("space held presses once",
              {{{Space}, {}, 0, 0, 0, 0, 1, 1}, {{}, {}, 0, 0, 0, 0, 1, 0}, {{}, {}, 0, 0, 0, 0, 1, 0},
               {{}, {Space}, 0, 0, 0, 0, 0, 0}, {{Space}, {}, 0, 0, 0, 0, 1, 1}});
    // A tap shorter than a frame still registers, through the "pressed since" part of the state.
    runScript("space tap within a frame", {{{Space}, {Space}, 0, 0, 0, 0, 1, 1}, {{}, {}, 0, 0, 0, 0, 0, 0}});
    // The direction shows -1 for one poll although LEFT is already up, then drops to 0.
    runScript("arrow tap within a frame", {{{Left}, {Left}, -1, 0, -1, 0}, {{}, {}, 0, 0, 0, 0}});
}

TEST(KeyboardInput, ReturnIsButtonTwo)
{
    LatchedKeySource keys;
    KeyboardInput kb(&keys);
    keys.press(Key::Return);
    kb.Poll();
    EXPECT_EQ(kb.button2Held, 1);
    EXPECT_EQ(kb.button2Pressed, 1);
    EXPECT_EQ(kb.button1Held, 0);
    kb.Poll();
    EXPECT_EQ(kb.button2Pressed, 0);
}

TEST(KeyboardInput, ResetInputKeepsHeldSoNoNewPress)
{
    LatchedKeySource keys;
    KeyboardInput kb(&keys);
    keys.press(Key::Space);
    kb.Poll();
    ASSERT_EQ(kb.button1Pressed, 1);
    // ResetInput clears the press but leaves the held state, so the next poll finds SPACE down as
    // before and reports nothing new.
    kb.ResetInput();
    EXPECT_EQ(kb.button1Pressed, 0);
    EXPECT_EQ(kb.button1Held, 1);
    kb.Poll();
    EXPECT_EQ(kb.button1Pressed, 0);
    keys.release(Key::Space);
    // This poll records the key as up, which is what makes the following press count as a new one.
    kb.Poll();
    keys.press(Key::Space);
    kb.Poll();
    EXPECT_EQ(kb.button1Pressed, 1);
}

TEST(KeyboardInput, FullResetForgetsTheKeyOrder)
{
    LatchedKeySource keys;
    KeyboardInput kb(&keys);
    keys.press(Key::Left);
    kb.Poll();
    keys.press(Key::Right);
    kb.Poll();
    ASSERT_EQ(kb.horizontalDirection, 1);
    // Unlike ResetInput, Reset also clears the held state and directions, so keys that are still
    // down produce fresh steps at the next poll.
    kb.Reset();
    EXPECT_EQ(snap(kb), (Snapshot{0, 0, 0, 0, 0, 0, 0, 0}));
    // Both still held: after the reset they count as pressed together, RIGHT before LEFT.
    kb.Poll();
    EXPECT_EQ(kb.horizontalStep, -1);
    EXPECT_EQ(kb.horizontalDirection, -1);
}

TEST(KeyboardInput, FrozenWhileTheWindowIsInTheBackground)
{
    LatchedKeySource keys;
    KeyboardInput kb(&keys);
    keys.press(Key::Up);
    keys.press(Key::Space);
    kb.Poll();
    const Snapshot before = snap(kb);
    ASSERT_EQ(before.vstep, -1);
    keys.setInFront(false);
    keys.release(Key::Up);
    keys.press(Key::Right);
    keys.press(Key::Return);
    // Polling behind another window leaves every field as it was, even the one-poll values: vstep
    // stays -1 instead of falling to 0.
    for (int i = 0; i < 3; ++i) {
        kb.Poll();
        EXPECT_EQ(snap(kb), before) << i;
    }
    // The key state was not queried meanwhile: the latched RETURN press is still there.
    keys.release(Key::Return);
    keys.setInFront(true);
    kb.Poll();
    EXPECT_EQ(kb.button2Pressed, 1);
    EXPECT_EQ(kb.horizontalDirection, 1);
    // UP was let go in the background, and the first poll in front catches up with that.
    EXPECT_EQ(kb.verticalDirection, 0);
}

TEST(KeyboardInput, NoKeySourceIsHarmless)
{
    KeyboardInput kb(nullptr);
    kb.Poll();
    EXPECT_EQ(snap(kb), (Snapshot{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kb.absolute, 0);
}

// The window writes the held fields and Poll compares them with what it saw last time. A press is
// reported for the one poll where held goes from 1 to 0: button 1 is down in polls 0 and 1 and up
// in poll 2, so pressed1 is 1 in poll 2 only. Button 2 follows one poll later.
TEST(PointerInput, PressRegistersOnRelease)
{
    PointerInput p;
    EXPECT_EQ(p.absolute, 1);
    struct Step {
        int held1, held2;  // what the window wrote before the poll
        int pressed1, pressed2;
    };
    const Step steps[] = {
        {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}, {0, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        p.button1Held = steps[i].held1;
        p.button2Held = steps[i].held2;
        p.Poll();
        EXPECT_EQ(p.button1Pressed, steps[i].pressed1) << i;
        EXPECT_EQ(p.button2Pressed, steps[i].pressed2) << i;
    }

    // Press and release between two polls: not reported.
    p.button1Held = 1;
    p.button1Held = 0;
    p.Poll();
    EXPECT_EQ(p.button1Pressed, 0);
}

TEST(PointerInput, ResetForgetsTheHeldButton)
{
    PointerInput p;
    p.button1Held = 1;
    p.x = 10;
    p.y = 20;
    p.Poll();
    // Reset drops the position and the device's memory of the earlier button state. The release
    // that follows then has no press to complete, so it is not reported.
    p.Reset();
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.button1Held, 1);  // the window's record stays
    p.button1Held = 0;
    p.Poll();
    EXPECT_EQ(p.button1Pressed, 0);
}
