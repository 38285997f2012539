// Controller events to key presses: edge-triggered buttons, a stick with hysteresis, hot-plug.
#include "engine/GamepadKeys.h"

#include <algorithm>

namespace {

constexpr int kInputKey[] = {Key::Space, Key::Up, Key::Down, Key::Left, Key::Right,
                             Key::Up,    Key::Down, Key::Left, Key::Right};

}  // namespace

void GamepadKeys::update(Context context)
{
    if (!pads_) return;
    events_.clear();
    pads_->poll(events_);
    for (const PadEvent& e : events_) apply(e, context);
}

GamepadKeys::Pad& GamepadKeys::pad(int32_t id)
{
    for (Pad& p : pads_state_) {
        if (p.id == id) return p;
    }
    pads_state_.push_back(Pad{id, {}});
    return pads_state_.back();
}

void GamepadKeys::setInput(Pad& p, Input input, bool down, Context context)
{
    if (p.down[input] == down) return;
    p.down[input] = down;
    // A control pressed while a dialog asks belongs to the dialog until it is let go; a press
    // counts only where a key press would reach the game, with the game window in front.
    p.ignored[input] = down && context == Context::Dialog;
    if (down && context != Context::Dialog && windowInFront()) latched_[size_t(kInputKey[input])] = true;
}

void GamepadKeys::setStick(Pad& p, Input negative, Input positive, int value, Context context)
{
    const bool toNegative = value <= -StickPress || (p.down[negative] && value <= -StickRelease);
    const bool toPositive = value >= StickPress || (p.down[positive] && value >= StickRelease);
    // Release before press, so that a flick across the centre reads as up-then-down.
    if (!toNegative) setInput(p, negative, false, context);
    if (!toPositive) setInput(p, positive, false, context);
    if (toNegative) setInput(p, negative, true, context);
    if (toPositive) setInput(p, positive, true, context);
}

void GamepadKeys::apply(const PadEvent& e, Context context)
{
    if (e.kind == PadEvent::Kind::Removed) {
        // Whatever it held is let go; nothing it did is kept as a press.
        pads_state_.erase(std::remove_if(pads_state_.begin(), pads_state_.end(),
                                         [&](const Pad& p) { return p.id == e.pad; }),
                          pads_state_.end());
        return;
    }
    Pad& p = pad(e.pad);
    const bool dialog = context == Context::Dialog;
    const bool latch = !dialog && windowInFront();
    const bool down = e.kind == PadEvent::Kind::ButtonDown;
    switch (e.kind) {
    case PadEvent::Kind::Added:
    case PadEvent::Kind::Removed: break;
    case PadEvent::Kind::ButtonDown:
    case PadEvent::Kind::ButtonUp:
        switch (PadButton(e.control)) {
        case PadButton::A: setInput(p, InA, down, context); break;
        case PadButton::DpadUp: setInput(p, InUp, down, context); break;
        case PadButton::DpadDown: setInput(p, InDown, down, context); break;
        case PadButton::DpadLeft: setInput(p, InLeft, down, context); break;
        case PadButton::DpadRight: setInput(p, InRight, down, context); break;
        case PadButton::Start:
            if (down && latch) latched_[context == Context::Title ? Key::Space : Key::F1] = true;
            break;
        case PadButton::B:
            if (down && dialog) latched_[Key::Escape] = true;
            break;
        }
        break;
    case PadEvent::Kind::Axis:
        if (PadAxis(e.control) == PadAxis::LeftX)
            setStick(p, InStickLeft, InStickRight, e.value, context);
        else if (PadAxis(e.control) == PadAxis::LeftY)
            setStick(p, InStickUp, InStickDown, e.value, context);
        break;
    }
}

bool GamepadKeys::held(int key) const
{
    for (const Pad& p : pads_state_) {
        for (int i = 0; i < Inputs; ++i) {
            if (p.down[size_t(i)] && !p.ignored[size_t(i)] && kInputKey[i] == key) return true;
        }
    }
    return false;
}

bool GamepadKeys::keyState(int key)
{
    // The keyboard is always asked, so that its "pressed since" part is used up as it would be.
    const bool keyboard = keyboard_ && keyboard_->keyState(key);
    const size_t i = size_t(key & 0xFF);
    const bool pad = latched_[i] || (held(key) && windowInFront());
    latched_[i] = false;
    return keyboard || pad;
}
