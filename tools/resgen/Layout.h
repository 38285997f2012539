// Where the game places its figures; the art is drawn to fit these numbers.
#pragma once

namespace layout {

constexpr int kBackgroundW = 424, kBackgroundH = 300;
constexpr int kGuestW = 64, kGuestH = 72;
constexpr int kGlassW = 54, kGlassH = 41;
constexpr int kBartenderH = 104;
constexpr int kBartenderW[5] = {66, 75, 52, 71, 60};

// Per lane 0..3 (hot-spot positions).
constexpr int kDoorX[4] = {80, 65, 55, 42};
constexpr int kWalkY[4] = {52, 91, 135, 187};
constexpr int kCounterEndX[4] = {300, 305, 310, 315};
constexpr int kPourX[4] = {300, 305, 310, 315}, kPourY[4] = {68, 109, 155, 209};
constexpr int kBreakX[4] = {65, 53, 41, 30};
constexpr int kGlassRightEnd[4] = {305, 310, 315, 320};
constexpr int kStandX[4] = {320, 326, 332, 338}, kStandY[4] = {75, 114, 162, 210};
constexpr int kTapAX[4] = {327, 335, 348, 360}, kTapAY[4] = {77, 115, 164, 214};
constexpr int kTapBX[4] = {315, 321, 327, 333}, kTapBY[4] = {75, 114, 162, 210};

// Guests show above the counter: frame rows from kGuestCut on are clear. With the walking lines
// above, row kGuestCut lands on each counter's back edge.
constexpr int kGuestCut = 62;
constexpr int counterBack(int lane) { return kWalkY[lane] - kGuestH / 2 + kGuestCut; }  // 78 117 161 213
constexpr int counterDepth(int lane) { return 10 + 2 * lane; }   // top surface, front edge at glass row 40
constexpr int counterFront(int lane) { return counterBack(lane) + counterDepth(lane); }
constexpr int kCounterFaceH[4] = {22, 24, 28, 24};
constexpr int counterFaceH(int lane) { return kCounterFaceH[lane]; }
constexpr int counterBottom(int lane) { return counterFront(lane) + counterFaceH(lane); }
// Front-left and front-right corners of each counter top.
constexpr int kCounterLeft[4] = {57, 45, 33, 22};
constexpr int kCounterRight[4] = {314, 320, 326, 332};
// Glass frames stand their mugs on this row (a little behind the counter's front edge).
constexpr int kGlassBaseRow = 36;

// The chalkboard of level, lives and score at the bottom right; it stands in front of the
// bartender, so in the bottom lane his shoes are behind it. The level column lies left of the
// dotted rule, its digits centred on kLevelX.
constexpr int kBoardX = 246, kBoardY = 254, kBoardRule = 299;
constexpr int kLevelX = 273;
// A full mug breaks just past the left end of its counter (at x = 64, 49, 38, 27): its broken
// picture keeps clear of the columns left of kSpillLeft, which would hang into the doorway.
constexpr int kSpillLeft = 26;
// The level sign (image 284): the digits' row is centred on kLevelSignDigitsCX, its top at
// kLevelSignDigitsY, both in the sign's own coordinates.
constexpr int kLevelSignW = 136, kLevelSignH = 70;
constexpr int kLevelSignX = 104, kLevelSignY = 6;  // hung from the ceiling beam
constexpr int kLevelSignDigitsCX = 106, kLevelSignDigitsY = 35;
// Lives and score.
constexpr int kLifeX[3] = {350, 371, 392}, kLifeY = 264;
constexpr int kScoreX = 350, kScoreY = 284;
constexpr int kDigitW = 12, kDigitH = 15;
constexpr int kLifeW = 18, kLifeH = 19;
// The best-score plate (image 289) on the title screen, between the name and the start caption,
// shown once a game has entered the best scores; the digits' row is centred on kBestDigitsCX, its
// top at kBestDigitsY, both in the plate's own coordinates.
constexpr int kBestPlateW = 150, kBestPlateH = 31;
constexpr int kBestPlateX = (420 - kBestPlateW) / 2, kBestPlateY = 142;
constexpr int kBestDigitsCX = 96, kBestDigitsY = 8;
// The pause sign, centred on the 420 x 300 picture (the program centres it by its size).
constexpr int kPauseW = 220, kPauseH = 104;
constexpr int kPauseX = (420 - kPauseW) / 2, kPauseY = (300 - kPauseH) / 2;

// The warning sign (image 287), hung from the ceiling beam while a warning holds the game; the
// game writes what happened onto its slate in the sign font (288), at most two lines centred in
// the slate's text field (kWarnTextX.. + kWarnTextW, first line's top kWarnTextY, kWarnLineH a line).
// It hangs left of where the bartender stands in the top lane, so his warning pose stays in view.
constexpr int kWarnSignW = 232, kWarnSignH = 72;
constexpr int kWarnSignX = 50, kWarnSignY = 4;
constexpr int kWarnTextX = 40, kWarnTextW = 180, kWarnTextY = 25, kWarnLineH = 19;
// The sign font (frame set 288): one frame per Latin-1 code from 32 on, the caption font at
// twice its size in chalk, every frame kSignFontH high on a common baseline with its gap after it.
constexpr int kSignFontFirst = 32, kSignFontCount = 224, kSignFontH = 18;
// The mute mark (image 286), in the picture's top right corner while every sound is off.
constexpr int kMuteMarkW = 21, kMuteMarkH = 17;
constexpr int kMuteMarkX = 420 - kMuteMarkW - 3, kMuteMarkY = 3;

}  // namespace layout
