// Controllers as keys: which key each control presses in which context, presses shorter than a
// poll, the stick's dead zone and hysteresis, several controllers, unplugging, the keyboard
// beside them, and the game's keyboard device reading it all.
#include <gtest/gtest.h>

#include "engine/GamepadKeys.h"
#include "engine/InputDevice.h"
#include "platform/null/LatchedKeySource.h"
#include "platform/null/ScriptedGamepad.h"

namespace {

using Ctx = GamepadKeys::Context;
constexpr int kKeys[] = {Key::Space, Key::Return, Key::Escape, Key::Up, Key::Down, Key::Left, Key::Right, Key::F1};

// Which keys read as down, in kKeys order, as one string ("S" space, "E" escape, "U" up...).
std::string downKeys(GamepadKeys& keys)
{
    static const char names[] = "SRXUDLRF";
    std::string s;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (keys.keyState(kKeys[i])) s += names[i];
    }
    return s;
}

}  // namespace

TEST(GamepadKeys, EachButtonPressesItsKeyInItsContext)
{
    struct Case {
        PadButton button;
        Ctx context;
        const char* pressed;  // keys down in the first query after the press
        const char* held;     // keys still down in the next query, button still held
    };
    const Case cases[] = {
        {PadButton::A, Ctx::Game, "S", "S"},
        {PadButton::A, Ctx::Title, "S", "S"},
        {PadButton::DpadUp, Ctx::Game, "U", "U"},
        {PadButton::DpadDown, Ctx::Game, "D", "D"},
        {PadButton::DpadLeft, Ctx::Game, "L", "L"},
        {PadButton::DpadRight, Ctx::Game, "R", "R"},
        {PadButton::Start, Ctx::Title, "S", ""},  // starts like SPACE on the title screen
        {PadButton::Start, Ctx::Game, "F", ""},   // a new game like F1 anywhere else
        {PadButton::Start, Ctx::Dialog, "", ""},
        {PadButton::B, Ctx::Dialog, "X", ""},     // No in a question, like Escape
        {PadButton::B, Ctx::Game, "", ""},
        {PadButton::A, Ctx::Dialog, "", ""},      // a press in a dialog does not reach the game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << int(c.button) << " context " << int(c.context));
        GamepadKeys keys(nullptr, nullptr);
        keys.apply(PadEvent::added(3), c.context);
        keys.apply(PadEvent::button(3, c.button, true), c.context);
        EXPECT_EQ(downKeys(keys), c.pressed);
        EXPECT_EQ(downKeys(keys), c.held);
        keys.apply(PadEvent::button(3, c.button, false), c.context);
        EXPECT_EQ(downKeys(keys), "");
    }
}

TEST(GamepadKeys, PressAndReleaseBetweenTwoQueriesStillCountsOnce)
{
    GamepadKeys keys(nullptr, nullptr);
    keys.apply(PadEvent::button(0, PadButton::A, true), Ctx::Game);
    keys.apply(PadEvent::button(0, PadButton::A, false), Ctx::Game);
    EXPECT_TRUE(keys.keyState(Key::Space));
    EXPECT_FALSE(keys.keyState(Key::Space));
}

TEST(GamepadKeys, StickHasADeadZoneAndHysteresis)
{
    struct Step {
        PadAxis axis;
        int16_t value;
        const char* down;  // keys read after this value
    };
    const Step steps[] = {
        {PadAxis::LeftY, 7000, ""},     // resting off-centre: dead zone
        {PadAxis::LeftY, 15999, ""},    // not far enough
        {PadAxis::LeftY, 16000, "D"},   // pushed
        {PadAxis::LeftY, 9000, "D"},    // easing off but not centred: still down
        {PadAxis::LeftY, 15000, "D"},   // no new press while held
        {PadAxis::LeftY, 7999, ""},     // centred
        {PadAxis::LeftY, 12000, ""},    // between the thresholds from the centre: nothing
        {PadAxis::LeftY, -32768, "U"},  // full up
        {PadAxis::LeftY, 20000, "D"},   // flicked across: up released, down pressed
        {PadAxis::LeftY, -9000, ""},    // on the other side but short of a push: released
        {PadAxis::LeftX, -16000, "L"},
        {PadAxis::LeftX, 32767, "R"},
        {PadAxis::LeftX, 0, ""},
    };
    GamepadKeys keys(nullptr, nullptr);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "axis " << int(s.axis) << " value " << s.value);
        keys.apply(PadEvent::axis(1, s.axis, s.value), Ctx::Game);
        EXPECT_EQ(downKeys(keys), s.down);
    }
}

TEST(GamepadKeys, StickPushGivesOneStepLikeAKey)
{
    ScriptedGamepad pads;
    GamepadKeys keys(nullptr, &pads);
    KeyboardInput device(&keys);
    // Value pushed, then the step and direction the device shows in that poll.
    const struct {
        int16_t value;
        int32_t step, direction;
    } script[] = {{20000, 1, 1}, {25000, 0, 1}, {10000, 0, 1}, {0, 0, 0}, {18000, 1, 1}, {-18000, -1, -1}};
    for (const auto& s : script) {
        pads.push(PadEvent::axis(0, PadAxis::LeftY, s.value));
        keys.update(Ctx::Game);
        device.Poll();
        EXPECT_EQ(device.verticalStep, s.step) << "value " << s.value;
        EXPECT_EQ(device.verticalDirection, s.direction) << "value " << s.value;
    }
}

TEST(GamepadKeys, ControllersAndKeyboardHoldKeysTogether)
{
    LatchedKeySource keyboard;
    ScriptedGamepad pads;
    GamepadKeys keys(&keyboard, &pads);
    pads.push(PadEvent::added(1));
    pads.push(PadEvent::added(2));
    pads.push(PadEvent::button(1, PadButton::DpadUp, true));
    pads.push(PadEvent::axis(2, PadAxis::LeftY, -30000));
    keyboard.press(Key::Up);
    keys.update(Ctx::Game);
    EXPECT_EQ(keys.connected(), 2);
    EXPECT_TRUE(keys.keyState(Key::Up));

    // One controller letting go, or being pulled out while held, leaves the others' hold.
    pads.push(PadEvent::button(1, PadButton::DpadUp, false));
    pads.push(PadEvent::removed(2));
    keys.update(Ctx::Game);
    EXPECT_EQ(keys.connected(), 1);
    EXPECT_TRUE(keys.keyState(Key::Up));  // the keyboard still holds it
    keyboard.release(Key::Up);
    EXPECT_FALSE(keys.keyState(Key::Up));

    // A controller pulled out with A held does not leave SPACE held.
    pads.push(PadEvent::button(1, PadButton::A, true));
    keys.update(Ctx::Game);
    EXPECT_TRUE(keys.keyState(Key::Space));
    pads.push(PadEvent::removed(1));
    keys.update(Ctx::Game);
    EXPECT_FALSE(keys.keyState(Key::Space));
    EXPECT_EQ(keys.connected(), 0);
}

TEST(GamepadKeys, KeyboardPressIsUsedUpEvenWhenAControllerHoldsTheKey)
{
    LatchedKeySource keyboard;
    GamepadKeys keys(&keyboard, nullptr);
    keys.apply(PadEvent::button(0, PadButton::A, true), Ctx::Game);
    keyboard.press(Key::Space);
    keyboard.release(Key::Space);
    EXPECT_TRUE(keys.keyState(Key::Space));
    keys.apply(PadEvent::button(0, PadButton::A, false), Ctx::Game);
    EXPECT_FALSE(keys.keyState(Key::Space));  // the keyboard's tap was seen in the first query
}

TEST(GamepadKeys, PressesWhileTheWindowIsBehindAreNotKept)
{
    LatchedKeySource keyboard;
    GamepadKeys keys(&keyboard, nullptr);
    keyboard.setInFront(false);
    keys.apply(PadEvent::button(0, PadButton::Start, true), Ctx::Game);
    keys.apply(PadEvent::button(0, PadButton::Start, false), Ctx::Game);
    keys.apply(PadEvent::button(0, PadButton::DpadDown, true), Ctx::Game);
    EXPECT_FALSE(keys.keyState(Key::Down));
    keyboard.setInFront(true);
    EXPECT_FALSE(keys.keyState(Key::F1));
    EXPECT_TRUE(keys.keyState(Key::Down));  // still held: it counts as held, not as a new press
}

TEST(GamepadKeys, ControlsPressedInADialogStayTheDialogs)
{
    GamepadKeys keys(nullptr, nullptr);
    // Held from play into the dialog and let go there: released for the game too.
    keys.apply(PadEvent::button(0, PadButton::A, true), Ctx::Game);
    EXPECT_TRUE(keys.keyState(Key::Space));
    keys.apply(PadEvent::button(0, PadButton::A, false), Ctx::Dialog);
    EXPECT_FALSE(keys.keyState(Key::Space));

    // Pressed in the dialog and still held after it: not held for the game until pressed anew.
    keys.apply(PadEvent::button(0, PadButton::DpadDown, true), Ctx::Dialog);
    keys.apply(PadEvent::axis(0, PadAxis::LeftX, 30000), Ctx::Dialog);
    EXPECT_EQ(downKeys(keys), "");
    keys.apply(PadEvent::button(0, PadButton::DpadDown, false), Ctx::Game);
    keys.apply(PadEvent::button(0, PadButton::DpadDown, true), Ctx::Game);
    EXPECT_EQ(downKeys(keys), "D");
}
