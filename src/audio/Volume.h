// The volume levels the settings offer and how loud each one plays.
#pragma once
#include <cstdint>

namespace Volume {

// Percent. "Off" is not a level: it is the switch of music or effects turned off.
constexpr uint32_t Levels[] = {25, 50, 75, 100};
constexpr uint32_t Full = 100;

constexpr bool isLevel(uint32_t percent)
{
    for (uint32_t l : Levels) {
        if (l == percent) return true;
    }
    return false;
}

// Amplitude for a level: the square of its fraction, so that every step down sounds about as
// much quieter as the one before (75 % is -5 dB, 50 % -12 dB, 25 % -24 dB). 0 for no level.
constexpr float gain(uint32_t percent)
{
    if (!isLevel(percent)) return 0.0f;
    const float f = float(percent) / 100.0f;
    return f * f;
}

}  // namespace Volume
