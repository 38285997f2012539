// The keyboard and pointer devices: one poll per frame turns key and button states into
// directions, one-frame steps and presses.
#include "engine/InputDevice.h"

#include "platform/KeySource.h"

// Held values survive, so a SPACE still down after KeyboardInput::Reset meets button1Held == 1 at
// the next Poll and does not count as a new press.
void InputDevice::ResetInput()
{
    x = 0;
    y = 0;
    button1Pressed = 0;
    button2Pressed = 0;
    verticalDirection = 0;
    horizontalDirection = 0;
    verticalStep = 0;
    horizontalStep = 0;
}

namespace {
enum { kRight, kDown, kLeft, kUp };
constexpr int32_t kArrowCodes[4] = {Key::Right, Key::Down, Key::Left, Key::Up};
}  // namespace

KeyboardInput::KeyboardInput(KeySource* keys) : keys_(keys) { Reset(); }

void KeyboardInput::Reset()
{
    ResetInput();
    // Order and last states are cleared together: with lastState_ kept, an arrow held through the
    // reset would not re-enter keyOrder_, and a held Left would give no direction.
    for (auto& k : keyOrder_) k = 0;
    for (auto& s : lastState_) s = 0;
}

void KeyboardInput::Poll()
{
    // In the background the record stays frozen, pressed values and steps included.
    if (!keys_ || !keys_->windowInFront()) return;

    // Each key is read once and kept, because keyState may use up a latched press, as GamepadKeys
    // does.
    bool down[4];
    for (int i = 0; i < 4; ++i) down[i] = keys_->keyState(kArrowCodes[i]);
    const bool space = keys_->keyState(Key::Space);
    const bool enter = keys_->keyState(Key::Return);

    horizontalStep = 0;
    verticalStep = 0;

    // keyOrder_ lists the held arrows newest first, padded with 0. Removing Left from {Left,
    // Right, 0, 0} closes the gap and gives {Right, 0, 0, 0}.
    auto removeFromOrder = [this](int32_t code) {
        for (int p = 0; p < 4; ++p) {
            if (keyOrder_[p] != code) continue;
            for (int q = p; q < 3; ++q) keyOrder_[q] = keyOrder_[q + 1];
            keyOrder_[3] = 0;
            return;
        }
    };

    for (int i = 0; i < 4; ++i) {
        const int32_t code = kArrowCodes[i];
        if (down[i] && lastState_[i] == 0) {
            removeFromOrder(code);  // never listed twice
            for (int q = 3; q > 0; --q) keyOrder_[q] = keyOrder_[q - 1];
            keyOrder_[0] = code;
            switch (i) {
            case kRight: horizontalStep = 1; break;
            case kDown: verticalStep = 1; break;
            case kLeft: horizontalStep = -1; break;
            case kUp: verticalStep = -1; break;
            }
        } else if (!down[i]) {
            removeFromOrder(code);
        }
    }

    // Compares with the previous poll's held value, so button1Held must be updated after this;
    // otherwise no press would register.
    button1Pressed = (button1Held == 0 && space) ? 1 : 0;
    button2Pressed = (button2Held == 0 && enter) ? 1 : 0;

    for (int i = 0; i < 4; ++i) {
        keyPlace_[i] = 4;
        for (int p = 0; p < 4; ++p)
            if (keyOrder_[p] == kArrowCodes[i]) {
                keyPlace_[i] = p;
                break;
            }
    }

    // Of two opposite keys held together the one pressed later wins.
    horizontalDirection = 0;
    if (down[kRight]) horizontalDirection = 1;
    // With Right held and Left pressed later, Left has place 0 and Right place 1, giving -1;
    // letting go of Left returns it to 1. If both go down in one poll, Left is entered last and
    // wins.
    if (down[kLeft] && keyPlace_[kLeft] < keyPlace_[kRight]) horizontalDirection = -1;
    verticalDirection = 0;
    if (down[kDown]) verticalDirection = 1;
    if (down[kUp] && keyPlace_[kUp] < keyPlace_[kDown]) verticalDirection = -1;

    button1Held = space ? 1 : 0;
    button2Held = enter ? 1 : 0;

    for (int i = 0; i < 4; ++i) lastState_[i] = down[i] ? 1 : 0;
}

void PointerInput::Poll()
{
    // A pointer press registers when the button is released.
    button1Pressed = (lastHeld1_ != 0 && button1Held == 0) ? 1 : 0;
    button2Pressed = (lastHeld2_ != 0 && button2Held == 0) ? 1 : 0;
    lastHeld1_ = button1Held;
    lastHeld2_ = button2Held;
}

void PointerInput::Reset()
{
    ResetInput();
    // Forgets a press whose release has not been polled yet; a button still down at the next Poll
    // is remembered again.
    lastHeld1_ = 0;
    lastHeld2_ = 0;
}
