// The SDL controller backend against SDL's virtual controller: plugging in and out while
// polling, the buttons and axes it reports, and the key state they end up in.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/GamepadKeys.h"
#include "platform/sdl/SdlGamepads.h"

namespace {

// Gives each test a fresh backend and detaches the virtual controllers still plugged in when it
// ends. A test changes a joystick through SDL's virtual API, then calls drain(), and the poll
// turns that change into the PadEvents it checks.
class SdlGamepadTest : public testing::Test {
protected:
    void SetUp() override
    {
        pads = createSdlGamepads();
        ASSERT_NE(pads, nullptr) << SDL_GetError();
        // Drops events that are already waiting, because the tests count exactly what one action
        // of theirs reports.
        drain();
    }
    void TearDown() override
    {
        for (int index : attached) SDL_JoystickDetachVirtual(index);
        pads.reset();
    }

    // Plugs in a virtual controller and returns the joystick that drives it.
    SDL_Joystick* plugIn()
    {
        // As many axes and buttons as the controller enums have, so tests can pass those enum
        // values as joystick indices. With no hats, the D-pad has to arrive as four buttons.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in a
        // function that returns a pointer.
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return SDL_JoystickOpen(index);
    }

    // Starts from an empty vector, so the result holds just what this one poll reported.
    std::vector<PadEvent> drain()
    {
        std::vector<PadEvent> events;
        pads->poll(events);
        return events;
    }

    std::unique_ptr<GamepadSource> pads;
    // Device indices, not the instance ids that events carry. A test that detaches a controller
    // itself also takes its entry out, or TearDown would detach that index again.
    std::vector<int> attached;
};

}  // namespace

TEST_F(SdlGamepadTest, PluggingInAndOutWhilePolling)
{
    SDL_Joystick* first = plugIn();
    auto events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PadEvent::Kind::Added);
    const int32_t firstId = events[0].pad;
    EXPECT_EQ(firstId, SDL_JoystickInstanceID(first));

    SDL_Joystick* second = plugIn();
    events = drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PadEvent::Kind::Added);
    EXPECT_NE(events[0].pad, firstId);
    EXPECT_EQ(events[0].pad, SDL_JoystickInstanceID(second));

    SDL_JoystickClose(first);
    SDL_JoystickDetachVirtual(attached.front());
    attached.erase(attached.begin());
    events = drain();
    // Other events may come before the removal, so only the last one is checked and not the count.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, PadEvent::Kind::Removed);
    EXPECT_EQ(events.back().pad, firstId);
    SDL_JoystickClose(second);
}

TEST_F(SdlGamepadTest, ReportsTheControlsTheGameReads)
{
    SDL_Joystick* joystick = plugIn();
    const int32_t id = SDL_JoystickInstanceID(joystick);
    drain();

    struct ButtonCase {
        SDL_GameControllerButton sdl;
        // Empty for a control that the backend must not report at all.
        std::optional<PadButton> reported;
    };
    const ButtonCase buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, PadButton::A},
        {SDL_CONTROLLER_BUTTON_B, PadButton::B},
        {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
        {SDL_CONTROLLER_BUTTON_X, std::nullopt},
        {SDL_CONTROLLER_BUTTON_BACK, std::nullopt},
    };
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.sdl));
        // Press, then release, so that every button is up again before the next case and each poll
        // sees one change.
        for (bool down : {true, false}) {
            SDL_JoystickSetVirtualButton(joystick, c.sdl, down ? 1 : 0);
            const auto events = drain();
            if (!c.reported) {
                EXPECT_TRUE(events.empty());
                continue;
            }
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, down ? PadEvent::Kind::ButtonDown : PadEvent::Kind::ButtonUp);
            EXPECT_EQ(events[0].pad, id);
            // The meaning of control depends on the event's kind, hence the cast to PadButton here
            // and to PadAxis below.
            EXPECT_EQ(PadButton(events[0].control), *c.reported);
        }
    }

    struct AxisCase {
        SDL_GameControllerAxis sdl;
        std::optional<PadAxis> reported;
        int16_t value;
    };
    // The axes are not set back to rest. Each appears once, so its change still gives a single
    // event.
    const AxisCase axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, PadAxis::LeftX, -32768},
        {SDL_CONTROLLER_AXIS_LEFTY, PadAxis::LeftY, 20000},
        {SDL_CONTROLLER_AXIS_RIGHTY, std::nullopt, 20000},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, std::nullopt, 32767},
    };
    for (const AxisCase& c : axes) {
        SCOPED_TRACE(SDL_GameControllerGetStringForAxis(c.sdl));
        SDL_JoystickSetVirtualAxis(joystick, c.sdl, c.value);
        const auto events = drain();
        if (!c.reported) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, PadEvent::Kind::Axis);
        EXPECT_EQ(PadAxis(events[0].control), *c.reported);
        // The 16-bit value must come through unscaled, down to the minimum of -32768.
        EXPECT_EQ(events[0].value, c.value);
    }
    SDL_JoystickClose(joystick);
}

TEST_F(SdlGamepadTest, VirtualControllerDrivesTheKeyState)
{
    // Borrows the backend, which the fixture still owns; keys goes out of scope before TearDown
    // releases it.
    GamepadKeys keys(nullptr, pads.get());
    SDL_Joystick* joystick = plugIn();
    // update() polls the backend itself, so a drain() before it would take the Added event away
    // from keys.
    keys.update(GamepadKeys::Context::Game);
    EXPECT_EQ(keys.connected(), 1);

    // SDL's Y axis grows downwards, so 30000 of 32767 is the stick pushed well down. One update
    // has to take in both the axis and the button.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    keys.update(GamepadKeys::Context::Game);
    EXPECT_TRUE(keys.keyState(Key::Down));
    EXPECT_TRUE(keys.keyState(Key::Space));

    // Pulled out with both held: nothing stays down.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(attached.back());
    attached.pop_back();
    // The test sends no release for stick or button, so pulling the controller out has to clear
    // both keys.
    keys.update(GamepadKeys::Context::Game);
    EXPECT_EQ(keys.connected(), 0);
    EXPECT_FALSE(keys.keyState(Key::Down));
    EXPECT_FALSE(keys.keyState(Key::Space));
}
