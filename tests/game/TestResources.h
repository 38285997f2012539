// A small resource table for the game tests: every picture of the game as solid blocks of the
// right sizes and frame counts, so that the rules run on real frames without the shipped art.
#pragma once
#include <cstdint>

namespace testres {
// Pixel value of every frame in the table, and of the lives icon.
constexpr uint8_t kFrameColour = 7;
constexpr uint8_t kIconColour = 9;
// Installs the table (kept for the whole test run).
void Install();
}  // namespace testres
