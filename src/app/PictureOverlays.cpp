// The mute mark and the warning sign over the shown picture.
#include "app/PictureOverlays.h"

#include <algorithm>
#include <cstring>

#include "app/AppState.h"
#include "app/SoundSettings.h"
#include "game/BarGame.h"
#include "ui/StringTable.h"

namespace {
// Chooses the images laid over the picture and draws the warning text onto its board. Each call of
// now() reads the game's fault and the sound state afresh and returns pointers to images this
// object owns, so the list must not outlive it. The finished sign is kept and redrawn in place
// only when its text changes.
constexpr int kMuteMark = 286;
constexpr int kWarningBoard = 287;
constexpr int kSignFont = 288;
constexpr int kSignFontFirst = 32;
constexpr size_t kSignLines = 2;
}  // namespace

PictureOverlays::PictureOverlays()
    : muteMark_(std::make_unique<Image>(kMuteMark)), board_(std::make_unique<Image>(kWarningBoard)),
      font_(kSignFont, kSignFontFirst)
{
}

const char* PictureOverlays::faultKey(bar::Fault fault)
{
    switch (fault) {
    case bar::Fault::MugBroke: return "[warn_mug_broke]";
    case bar::Fault::GuestAtBar: return "[warn_guest_at_bar]";
    case bar::Fault::EmptyMugFell: return "[warn_empty_mug_fell]";
    case bar::Fault::None: break;
    }
    return nullptr;
}

std::vector<PictureOverlay> PictureOverlays::now(const BarGame& game, const AppState& app, const StringTable& strings)
{
    std::vector<PictureOverlay> list;
    if (const char* key = faultKey(game.warningFault()); key && board_->width > 0) {
        const std::string& text = strings.lookup(key);
        // Comparing the text rather than the fault also redraws the sign after a language change.
        // The flag covers the first call, when written_ is still empty.
        if (!signReady_ || text != written_) writeSign(text);
        list.push_back({&sign_, kWarnSignX, kWarnSignY});
    }
    if (SoundSettings::silent(app) && muteMark_->width > 0) list.push_back({muteMark_.get(), kMuteMarkX, kMuteMarkY});
    return list;
}

void PictureOverlays::writeSign(const std::string& text)
{
    sign_.resize(board_->width, board_->height);
    std::memset(sign_.pixels, kTransparentIndex, size_t(sign_.pixelCount));
    sign_.blit(*board_, 0, 0);
    std::vector<std::string> lines = font_.wrap(text, kWarnTextW);
    if (lines.size() > kSignLines) lines.resize(kSignLines);  // the slate holds two
    // One line stands in the middle of the two lines' room.
    int y = kWarnTextY + (int(kSignLines - lines.size()) * kWarnLineH) / 2;
    // One line starts at 25 + 19 / 2 = 34, two at 25 and 44.
    for (const std::string& line : lines) {
        const int x = kWarnTextX + std::max(0, (kWarnTextW - font_.width(line)) / 2);
        font_.draw(sign_, line, x, y);
        y += kWarnLineH;
    }
    sign_.updateTransparency();
    written_ = text;
    signReady_ = true;
}
