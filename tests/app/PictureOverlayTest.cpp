// What the shell lays over the shown picture: the mute mark while nothing is heard and the sign
// that names a warning's fault in the player's language. The frame buffer keeps the rules'
// picture throughout, so recorded frames and golden pictures never see either.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "app/Commands.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"
#include "gfx/Image.h"

namespace {

struct Rect {
    int x, y, w, h;
    // The right and bottom edges are exclusive: kMuteMark covers x 396 to 416 and y 3 to 19, so x
    // 417 is already outside.
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};
constexpr Rect kMuteMark{396, 3, 21, 17};
constexpr Rect kWarningSign{50, 4, 232, 72};

// Overlays are found by comparing two pictures pixel by pixel: the frame the window system was
// last given and the screen image the game draws into. Whatever differs was laid over afterwards.
class PictureOverlayTest : public ShellFixture {
protected:
    // The program's own art, so that the overlays are the real ones.
    void begin()
    {
        // Both tests call this once per table row, so each case starts from a fresh state and no
        // command or setting carries over from the row before.
        startAfresh();
        installBuiltinResources();
        start();
        untilTitle();
    }
    const Image& screen() { return services->screen; }
    // The pixels where the shown frame differs from the frame buffer, as their bounding box.
    Rect shownDifference()
    {
        const Image& s = screen();
        // A check that doesn't return, since gtest's ASSERT macros need a void function. The index
        // test in the loop keeps the reads within lastFrame if the sizes differ.
        EXPECT_EQ(ws.lastFrame.size(), size_t(s.pixelCount));
        // The box starts inside out, so the first differing pixel sets all four bounds. An x1
        // still at -1 means that no pixel differed.
        int x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const size_t i = size_t(y) * size_t(s.width) + size_t(x);
                if (i >= ws.lastFrame.size() || ws.lastFrame[i] == s.pixels[i]) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) return {0, 0, 0, 0};
        // The bounds are inclusive, hence the + 1: differences from x 396 to 416 give a width of
        // 21.
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    std::vector<uint8_t> shownIn(const Rect& r)
    {
        std::vector<uint8_t> out;
        // Rows are 420 pixels long in lastFrame, so pixel (50, 4) is at 4 * 420 + 50 = 1730.
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) out.push_back(ws.lastFrame[size_t(y) * 420 + size_t(x)]);
        return out;
    }
    static bool inside(const Rect& inner, const Rect& outer)
    {
        // An empty box counts as not inside, so a missing overlay fails the test. The far corner
        // is tested at w - 1 and h - 1 because contains() excludes the edge itself.
        return inner.w > 0 && outer.contains(inner.x, inner.y) && outer.contains(inner.x + inner.w - 1, inner.y + inner.h - 1);
    }
};

TEST_F(PictureOverlayTest, TheMuteMarkShowsOnlyWhileNothingIsHeard)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> commands;
        bool mark;
    };
    const Case cases[] = {
        {"sound as it starts", {}, false},
        {"muted", {Command::Mute}, true},
        {"muted and back", {Command::Mute, Command::Mute}, false},
        {"music off", {Command::MusicOff}, false},
        {"effects off", {Command::EffectsOff}, false},
        {"music and effects off", {Command::MusicOff, Command::EffectsOff}, true},
        {"both off, then music again", {Command::MusicOff, Command::EffectsOff, Command::MusicOn}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        const Image mark(286);
        ASSERT_EQ(mark.width, kMuteMark.w);
        for (uint16_t id : c.commands) command(id);
        shell->runPass();
        const Rect changed = shownDifference();
        if (!c.mark) {
            EXPECT_EQ(changed.w, 0) << "the shown picture is the frame buffer's";
            continue;
        }
        // The box may be smaller than the mark, as mark pixels that equal the picture beneath
        // don't count as changed.
        EXPECT_TRUE(inside(changed, kMuteMark)) << "changed at " << changed.x << "," << changed.y;
        // Only the opaque pixels must match; the transparent ones let the picture through.
        for (int y = 0; y < mark.height; ++y)
            for (int x = 0; x < mark.width; ++x)
                if (mark.pixelAt(x, y) != kTransparentIndex) {
                    ASSERT_EQ(ws.lastFrame[size_t(kMuteMark.y + y) * 420 + size_t(kMuteMark.x + x)], mark.pixelAt(x, y));
                }
    }
}

TEST_F(PictureOverlayTest, AWarningSignNamesTheFaultInThePlayersLanguageForTheFreeze)
{
    struct Case {
        const char* name;
        uint16_t language;
        int lane;
        float x;  // where a glass is put, or 0 for a guest beyond the counter end
        bool empty;
    };
    const Case cases[] = {
        {"mug broke, German", Command::German, 0, 68, false},
        {"mug broke, English", Command::English, 0, 68, false},
        {"guest at the bar, English", Command::English, 2, 0, false},
        {"empty mug fell, English", Command::English, 1, 309, true},
    };
    // One copy of the sign's area per case, in table order, for the comparisons after the loop.
    std::vector<std::vector<uint8_t>> signs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        command(c.language);
        keys.press(Key::Space);
        keys.release(Key::Space);
        for (int i = 0; i < 10 && game().GetCurrentStage() != &game().playStage; ++i) shell->runPass();
        ASSERT_EQ(game().GetCurrentStage(), &game().playStage);
        BarWorld& world = game().world;
        world.ClearBar();
        // A guest far from every end keeps the bar from counting as cleared.
        auto* keep = new Guest(world, &game().guestFrames, 3, 0);
        world.AddToBar(bar::ActorKind::Guest, keep, keep->lane);
        // Lane 3 keeps him out of lanes 0 to 2, where the cases set up their faults.
        game().bartender()->lane = 3;
        if (c.x > 0) {
            auto* glass = new Glass(world, &game().bartenderFrames, c.lane);
            glass->SetPosition(c.x, float(bar::kPourAt[c.lane].y), 0);
            glass->empty = c.empty;
            world.AddToBar(bar::ActorKind::Glass, glass, c.lane);
        } else {
            auto* guest = new Guest(world, &game().guestFrames, c.lane, 0);
            guest->SetPosition(310.5f, float(bar::kWalkY[c.lane]), 0);
            world.AddToBar(bar::ActorKind::Guest, guest, c.lane);
        }
        // Stops on the very pass that raises the warning, because the passes counted below start
        // from there.
        for (int i = 0; i < 20 && !game().bartender()->warned; ++i) shell->runPass();
        ASSERT_TRUE(game().bartender()->warned);
        const Rect changed = shownDifference();
        EXPECT_TRUE(inside(changed, kWarningSign)) << "changed at " << changed.x << "," << changed.y;
        signs.push_back(shownIn(kWarningSign));
        // This pins the length of the freeze: the sign is still shown after 40 further passes and
        // gone after the 41st.
        for (int i = 0; i < 40; ++i) shell->runPass();
        EXPECT_TRUE(inside(shownDifference(), kWarningSign)) << "the sign stays for the whole freeze";
        shell->runPass();
        EXPECT_EQ(shownDifference().w, 0) << "the sign goes with the freeze";
    }
    ASSERT_EQ(signs.size(), 4u);
    // Signs 0 and 1 share the fault and differ in language; signs 1 to 3 are all English and are
    // compared pairwise, one for each fault.
    EXPECT_NE(signs[0], signs[1]) << "the language changes the text";
    EXPECT_NE(signs[1], signs[2]) << "the fault changes the text";
    EXPECT_NE(signs[2], signs[3]);
    EXPECT_NE(signs[1], signs[3]);
}

}  // namespace
