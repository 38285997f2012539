// The art of the game, drawn from code and the text maps in res/art.
#pragma once
#include <string>
#include <vector>

#include "ArtPalette.h"
#include "Canvas.h"
#include "PixelMap.h"

struct ArtContext {
    const ArtPalette& pal;
    const PixelMaps& maps;
    const BitmapFont& big;
    const BitmapFont& small;
};

// 424 x 300, opaque: hall, counters, doors, taps, lives and score board.
Canvas drawBackground(const ArtContext& a);
// Frame 0 the end-of-game caption, frame 1 the start caption; 424 x 300 on a clear field.
std::vector<Canvas> drawCaptions(const ArtContext& a);
// The hanging chalkboard "STUFE / LEVEL" shown while a cleared level gives way to the next; the
// game writes the level's digits onto its slate.
Canvas drawLevelSign(const ArtContext& a);
// The small sign "REKORD / BEST" whose slate the game writes the best score onto (image 289).
Canvas drawBestPlate(const ArtContext& a);
// The sign laid over the picture while the game is paused (image 285, kPauseW x kPauseH).
Canvas drawPauseSign(const ArtContext& a);
// The hanging chalkboard shown while a warning holds the game: a red warning mark on its slate
// and room beside it for the game's text (image 287, kWarnSignW x kWarnSignH).
Canvas drawWarningSign(const ArtContext& a);
// The chalk lettering the game writes onto the warning sign (frame set 288, see layout).
std::vector<Canvas> drawSignFont(const ArtContext& a);
// The small mark that says every sound is off (image 286, kMuteMarkW x kMuteMarkH).
Canvas drawMuteMark(const ArtContext& a);
// 18 x 19 full mug of the lives display.
Canvas drawLifeIcon(const ArtContext& a);
// Ten 12 x 15 digits on the backdrop of the score board.
std::vector<Canvas> drawDigits(const ArtContext& a);
// Five bartender poses, then full mug, empty mug, shards in a puddle, shards.
std::vector<Canvas> drawBartenderSet(const ArtContext& a);
// Fifteen 64 x 72 guest frames: per look walk A, walk B, drinking.
std::vector<Canvas> drawGuests(const ArtContext& a);
// The program icon, a square beer mug of the given size.
Canvas drawIcon(const ArtContext& a, int size);
// The desktop's program icons: the sizes the hicolor theme gets, each drawn for its size.
constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};
Canvas drawAppIcon(const ArtContext& a, int size);

// Shared pieces.
enum class MugState { Full, Empty, Grey };
// A mug whose glass body has its bottom-left corner at (x, baseY); the handle is on the right
// (or the left when `handleLeft`). Body size bw x bh; the foam rises above the body.
void drawMug(Canvas& c, const ArtContext& a, int x, int baseY, int bw, int bh, MugState s,
             bool handleLeft = false);
// Latin-1 text in a bitmap font, `scale` pixels per font pixel, in colour c; returns the width.
int drawText(Canvas& c, const BitmapFont& f, const std::string& latin1, int x, int y, int scale,
             uint8_t colour, int gap = 1);
