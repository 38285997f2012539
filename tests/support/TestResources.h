// A small resource table for the game tests: every picture of the game as solid blocks of the
// right sizes and frame counts, so that the rules run on real frames without the shipped art.
#pragma once
#include <cstdint>
#include <span>

#include "res/ResourceTable.h"

namespace testres {
// Pixel values: the bar picture, every frame of the captions, bartender poses and guests, the
// lives icon, the glasses, the digits and the level sign, each its own so that a picture shows
// what was drawn where.
constexpr uint8_t kBarColour = 1;
constexpr uint8_t kFrameColour = 7;
constexpr uint8_t kIconColour = 9;
constexpr uint8_t kGlassColour = 13;
constexpr uint8_t kDigitColour = 11;
constexpr uint8_t kSignColour = 12;
constexpr uint8_t kPauseSignColour = 14;  // the 220 x 104 pause sign
constexpr uint8_t kMuteMarkColour = 15;    // the 21 x 17 mute mark
constexpr uint8_t kWarnSignColour = 16;    // the 232 x 72 warning sign
constexpr uint8_t kGlyphColour = 17;       // every glyph of the sign font: 6 x 18, its code's width
constexpr uint8_t kBestPlateColour = 18;    // the 150 x 31 best-score plate
// Installs the table (kept until the next Install), with the dialog templates of res/ui and
// the `extra` entries (which must outlive their use).
void Install(std::span<const ResourceEntry> extra = {});
}  // namespace testres
