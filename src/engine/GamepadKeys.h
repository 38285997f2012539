// Game controllers folded into the keyboard's key state, so that the game reads one source.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Gamepad.h"
#include "platform/KeySource.h"

// The D-pad and the left stick are the arrow keys and A is SPACE (held and pressed, like keys).
// Start and B are presses only: Start is SPACE on the title screen and F1 elsewhere, B is
// Escape while a dialog asks. A key reads as down when the keyboard or any controller has it.
class GamepadKeys : public KeySource {
public:
    // What the player is looking at decides what Start and B mean.
    enum class Context { Title, Game, Dialog };

    // The stick counts as pushed beyond Press and as centred again below Release; between the
    // two it keeps its state, so a stick resting near the threshold does not flutter.
    static constexpr int StickPress = 16000;
    static constexpr int StickRelease = 8000;

    // Either may be null.
    GamepadKeys(KeySource* keyboard, GamepadSource* pads) : keyboard_(keyboard), pads_(pads) {}

    // Takes the controllers' events since the last call (never blocks).
    void update(Context context);
    void apply(const PadEvent& event, Context context);

    bool keyState(int key) override;
    bool windowInFront() override { return !keyboard_ || keyboard_->windowInFront(); }

    // Controllers plugged in now.
    int connected() const { return int(pads_state_.size()); }

private:
    // Inputs of one controller that can hold a key: A, the D-pad, the stick's four directions.
    enum Input { InA, InUp, InDown, InLeft, InRight, InStickUp, InStickDown, InStickLeft, InStickRight, Inputs };
    struct Pad {
        int32_t id = 0;
        std::array<bool, Inputs> down{};
        std::array<bool, Inputs> ignored{};  // went down in a dialog: not held for the game
    };
    Pad& pad(int32_t id);
    void setInput(Pad& p, Input input, bool down, Context context);
    void setStick(Pad& p, Input negative, Input positive, int value, Context context);
    bool held(int key) const;

    KeySource* keyboard_;
    GamepadSource* pads_;
    std::vector<Pad> pads_state_;
    std::array<bool, 256> latched_{};
    std::vector<PadEvent> events_;
};
