// What the shell lays over the rules' picture when it is shown, never into it: the mute mark
// while every sound is off and the sign that names the fault of a warning. The frame buffer keeps
// the rules' picture, so recorded frames and pictures stay what the rules drew.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "game/BarWorld.h"
#include "gfx/Image.h"
#include "gfx/SignText.h"

struct AppState;
class BarGame;
class StringTable;

class PictureOverlays {
public:
    // Where the art puts them (the generator draws to the same numbers).
    static constexpr int kMuteMarkX = 396, kMuteMarkY = 3;
    static constexpr int kWarnSignX = 50, kWarnSignY = 4;
    static constexpr int kWarnTextX = 40, kWarnTextW = 180, kWarnTextY = 25, kWarnLineH = 19;

    PictureOverlays();
    // The overlays for this moment, in drawing order.
    std::vector<PictureOverlay> now(const BarGame& game, const AppState& app, const StringTable& strings);
    // The string key of the text that names a fault (null for none).
    static const char* faultKey(bar::Fault fault);

private:
    // The board with `text` written on its slate, centred, at most two lines.
    void writeSign(const std::string& text);

    std::unique_ptr<Image> muteMark_;
    std::unique_ptr<Image> board_;
    SignText font_;
    Image sign_;
    std::string written_;  // the text sign_ shows
    bool signReady_ = false;
};
