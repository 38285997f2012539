// Game controllers as a stream of plain events: plugged in, pulled out, buttons and sticks.
#pragma once
#include <cstdint>
#include <vector>

// The controls the game reads, in a controller-neutral layout (south face button = A).
enum class PadButton : uint8_t { A, B, Start, DpadUp, DpadDown, DpadLeft, DpadRight };
enum class PadAxis : uint8_t { LeftX, LeftY };

struct PadEvent {
    enum class Kind : uint8_t { Added, Removed, ButtonDown, ButtonUp, Axis };
    Kind kind = Kind::Added;
    int32_t pad = 0;    // stays the same for one controller while it is plugged in
    uint8_t control = 0;  // a PadButton or a PadAxis, by kind
    int16_t value = 0;  // Axis: -32768 (left, up) .. 32767 (right, down)

    static PadEvent added(int32_t pad) { return {Kind::Added, pad, 0, 0}; }
    static PadEvent removed(int32_t pad) { return {Kind::Removed, pad, 0, 0}; }
    static PadEvent button(int32_t pad, PadButton b, bool down)
    {
        return {down ? Kind::ButtonDown : Kind::ButtonUp, pad, uint8_t(b), 0};
    }
    static PadEvent axis(int32_t pad, PadAxis a, int16_t v) { return {Kind::Axis, pad, uint8_t(a), v}; }
};

class GamepadSource {
public:
    virtual ~GamepadSource() = default;
    // Appends what happened since the last call, in order; opens controllers as they are plugged
    // in (also those present at start) and closes those pulled out. Never blocks.
    virtual void poll(std::vector<PadEvent>& events) = 0;
};
