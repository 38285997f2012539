// kr-contact-sheet: decodes the embedded resources with the game's own graphics code and writes
//   frames.png  every frame of every image resource through the game palette, magnified 3x
//   scene.png   a composed play scene (2x), levelsign.png the cheering pose with the level sign,
//               warning.png the warning pose under the warning sign with the mute mark,
//               and title.png / gameover.png with the captions
//   kr-contact-sheet <out dir>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Formats.h"
#include "Layout.h"
#include "gfx/FrameSet.h"
#include "gfx/Image.h"
#include "gfx/Palette.h"
#include "gfx/SignText.h"
#include "res/ResourceTable.h"

namespace {

// Renders decoded game images into PNG files so that the art can be checked by eye. Two paths lead
// to a PNG: the frame sheet is built straight in an Rgba buffer through put(), while the composed
// pictures are blitted into a 420 x 300 indexed Image, with sprite() handling the hot spots, and
// turned into colour by savePicture(). Both share one palette, which is loaded before anything is
// drawn. The run stops early when the palette, a checked image or the frame sheet fails; later
// write failures are gathered into the exit code.
struct Rgba {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // The grey value fills all four channels first, so the loop has to put every alpha byte back
    // to 255 to make the picture opaque.
    Rgba(int w, int h, uint8_t grey) : px(size_t(w) * h * 4, grey), w(w), h(h)
    {
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    }
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        // Clipping here lets callers draw borders and magnified blocks without checking the edges
        // themselves.
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
};

// Draws an image magnified, transparent pixels as a checkerboard, with a faint pixel grid.
void put(Rgba& out, const Image& img, const Palette& pal, int ox, int oy, int scale)
{
    const uint8_t* t = pal.colourTable();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t v = img.pixelAt(x, y);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                    const int px = ox + x * scale + dx, py = oy + y * scale + dy;
                    if (v == kTransparentIndex) {
                        // The squares are 6 output pixels wide whatever the scale, and they are
                        // counted from the sheet's origin, not the frame's.
                        const uint8_t c = ((px / 6 + py / 6) % 2) ? 70 : 90;
                        out.set(px, py, c, c, c + 10);
                    } else {
                        uint8_t r = t[v * 3], g = t[v * 3 + 1], b = t[v * 3 + 2];
                        // The last column and row of each magnified pixel are darkened to 7/8, so
                        // 200 becomes 175. Below scale 3 the grid would take up too much of each
                        // pixel and is left out.
                        if (scale >= 3 && (dx == scale - 1 || dy == scale - 1)) {
                            r = uint8_t(r * 7 / 8);
                            g = uint8_t(g * 7 / 8);
                            b = uint8_t(b * 7 / 8);
                        }
                        out.set(px, py, r, g, b);
                    }
                }
        }
    // Frame border.
    for (int x = -1; x <= img.width * scale; ++x) {
        // The border lies one pixel outside the image on every side, so it hides no art but needs
        // that much room between frames.
        out.set(ox + x, oy - 1, 255, 200, 0);
        out.set(ox + x, oy + img.height * scale, 255, 200, 0);
    }
    for (int y = -1; y <= img.height * scale; ++y) {
        out.set(ox - 1, oy + y, 255, 200, 0);
        out.set(ox + img.width * scale, oy + y, 255, 200, 0);
    }
}

bool savePicture(const std::string& path, const Image& img, const Palette& pal, int scale)
{
    Rgba out(img.width * scale, img.height * scale, 0);
    const uint8_t* t = pal.colourTable();
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            // Integer division repeats each source pixel scale times: at scale 2, output columns 6
            // and 7 both read column 3. Unlike put(), the transparent index gets no special
            // treatment and shows its palette colour.
            const uint8_t v = img.pixelAt(x / scale, y / scale);
            out.set(x, y, t[v * 3], t[v * 3 + 1], t[v * 3 + 2]);
        }
    return writePng(path, out.w, out.h, out.px);
}

// Sprites are drawn with their hot spot at the position, as the game draws them.
void sprite(Image& screen, FrameSet& set, int index, int x, int y)
{
    Image* f = set.frame(index);
    // A missing frame is skipped. Otherwise a hot spot of (32, 36) placed at (80, 52) puts the
    // frame's top-left corner at (48, 16).
    if (f) screen.blit(*f, x - f->hotX, y - f->hotY);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr-contact-sheet <out dir>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);
    installBuiltinResources();
    Palette pal;
    if (!pal.loadFromBitmap(139)) {
        std::fprintf(stderr, "kr-contact-sheet: palette bitmap 139 missing\n");
        return 1;
    }
    Image background(256), life(257), sign(284);
    FrameSet captions, digits, bartender, guests;
    // The first set that fails to load ends the chain; single images have no load result here, so
    // a zero width marks them as missing.
    const bool ok = captions.load(246) && digits.load(280) && bartender.load(282) && guests.load(283);
    if (!ok || background.width == 0 || life.width == 0 || sign.width == 0) {
        std::fprintf(stderr, "kr-contact-sheet: an image resource is missing\n");
        return 1;
    }

    // Every frame.
    {
        const int S = 3, gap = 12;
        // The height is only a working size: set() drops rows beyond it, and the sheet is cut to
        // the rows used once everything is placed.
        Rgba sheet(1400, 1900, 40);
        int y = gap;
        // Lays out a run of frames from the left margin and moves the shared y on, so the order of
        // the calls is the order down the sheet.
        auto row = [&](FrameSet& set, int first, int count, int scale) {
            int x = gap, rowH = 0;
            for (int i = first; i < first + count; ++i) {
                Image* f = set.frame(i);
                // Wraps before a frame would enter the right margin. Frames 64 wide at scale 3
                // advance by 204, so six fit and the seventh, at x = 1236, starts a new line.
                if (x + f->width * scale > sheet.w - gap) {
                    x = gap;
                    y += rowH + gap;
                    rowH = 0;
                }
                put(sheet, *f, pal, x, y, scale);
                x += f->width * scale + gap;
                // The tallest frame of the line decides how far y moves, so frames of mixed
                // heights cannot overlap the next line.
                rowH = std::max(rowH, f->height * scale);
            }
            y += rowH + gap;
        };
        row(guests, 0, 15, S);
        row(bartender, 0, 9, S);
        row(digits, 0, 10, S);
        {
            put(sheet, life, pal, gap, y, S * 2);
            // Starts one gap right of the life image: with a width of 18 that is 24 + 108 = 132.
            put(sheet, sign, pal, gap * 2 + life.width * S * 2, y, 2);
            y += std::max(life.height * S * 2, sign.height * 2) + gap;
        }
        row(captions, 0, 2, 1);
        sheet.h = y;
        // Pixels are stored row by row from the top, so shortening the vector removes only the
        // bottom rows. The width must stay as it was.
        sheet.px.resize(size_t(sheet.w) * sheet.h * 4);
        if (!writePng(dir + "/frames.png", sheet.w, sheet.h, sheet.px)) return 1;
    }

    // A play scene with every look, pose and mug state in its place.
    Image screen;
    screen.resize(420, 300);
    screen.blit(background, 0, 0);
    // These tables repeat values from Layout.h (kWalkY, kDoorX, kPourX and so on); a change there
    // has to be made here too.
    const int walkY[4] = {52, 91, 135, 187}, doorX[4] = {80, 65, 55, 42};
    const int pourX[4] = {300, 305, 310, 315}, pourY[4] = {68, 109, 155, 209};
    const int standX[4] = {320, 326, 332, 338}, standY[4] = {75, 114, 162, 210};
    const int tapAX[4] = {327, 335, 348, 360}, tapAY[4] = {77, 115, 164, 214};
    const int tapBX[4] = {315, 321, 327, 333}, tapBY[4] = {75, 114, 162, 210};
    for (int lane = 0; lane < 4; ++lane) {
        // Guests: a drinking one near the door, walking ones further in.
        sprite(screen, guests, ((lane + 1) % 5) * 3 + 2, doorX[lane] + 20 + lane * 6, walkY[lane]);
        // Guest frames come in threes per look, so look * 3 + 0 or 1 picks a walking frame and + 2
        // the drinking one; lane 2 gives frame 6.
        sprite(screen, guests, (lane % 5) * 3 + (lane % 2), doorX[lane] + 95, walkY[lane]);
        // The formula would give lane 3 frame 3; it is set to 12 instead, the first frame of the
        // fifth look.
        sprite(screen, guests, lane == 3 ? 12 : ((lane + 3) % 5) * 3, doorX[lane] + 165, walkY[lane]);
        // Mugs: full and empty sliding, a broken one at the left end.
        sprite(screen, bartender, 5, pourX[lane] - 100 + lane * 8, pourY[lane]);
        sprite(screen, bartender, 6, pourX[lane] - 40, pourY[lane]);
        if (lane == 1) sprite(screen, bartender, 7, 50, pourY[lane]);
        if (lane == 2) sprite(screen, bartender, 8, 36, pourY[lane]);
    }
    sprite(screen, bartender, 4, standX[0], standY[0]);
    // Poses 0 and 1 have their own position tables, because their hot spots are placed at the tap
    // and not at the standing point.
    sprite(screen, bartender, 0, tapAX[1], tapAY[1]);
    sprite(screen, bartender, 1, tapBX[2], tapBY[2]);
    sprite(screen, bartender, 3, standX[3], standY[3]);
    screen.blit(life, 350, 264);
    screen.blit(life, 371, 264);
    const int score[] = {1, 2, 3, 4, 5};
    // A step of 13 is the digit width of 12 plus one clear column, here and for the level digits.
    for (int i = 0; i < 5; ++i) screen.blit(*digits.frame(score[i]), 350 + i * 13, 284);
    screen.blit(*digits.frame(1), layout::kLevelX - 13, 284);
    screen.blit(*digits.frame(2), layout::kLevelX, 284);
    // From here on results are combined with &=, which still evaluates the right side, so one
    // failed file does not keep the others from being written.
    bool written = savePicture(dir + "/scene.png", screen, pal, 2);

    // A cleared level: the cheering pose and the sign naming the next level.
    {
        Image s;
        s.resize(420, 300);
        s.blit(background, 0, 0);
        sprite(s, bartender, 3, standX[2], standY[2]);
        s.blit(sign, layout::kLevelSignX, layout::kLevelSignY);
        // The digit offsets are in the sign's own coordinates, so the sign's position is added:
        // 104 + 106 = 210 and 6 + 35 = 41. The two digits then start at 197 and 210.
        const int dx = layout::kLevelSignX + layout::kLevelSignDigitsCX, dy = layout::kLevelSignY + layout::kLevelSignDigitsY;
        s.blit(*digits.frame(1), dx - 13, dy);
        s.blit(*digits.frame(3), dx, dy);
        s.blit(*digits.frame(1), layout::kLevelX - 13, 284);
        s.blit(*digits.frame(2), layout::kLevelX, 284);
        written &= savePicture(dir + "/levelsign.png", s, pal, 2);
    }

    // A warning: the warning pose, the sign written as the program writes it, the mute mark.
    {
        Image s, warning(287), mute(286);
        SignText lettering(288, layout::kSignFontFirst);
        s.resize(420, 300);
        s.blit(background, 0, 0);
        sprite(s, bartender, 2, standX[0], standY[0]);
        s.blit(warning, layout::kWarnSignX, layout::kWarnSignY);
        int y = layout::kWarnSignY + layout::kWarnTextY;
        for (const std::string& line : lettering.wrap("EIN LEERER KRUG FIEL HERUNTER!", layout::kWarnTextW)) {
            // Each line is centred by its own width: one 100 pixels wide starts at 50 + 40 + 40 =
            // 130. The first line's top is at 29, the next at 48.
            lettering.draw(s, line, layout::kWarnSignX + layout::kWarnTextX + (layout::kWarnTextW - lettering.width(line)) / 2, y);
            y += layout::kWarnLineH;
        }
        s.blit(mute, layout::kMuteMarkX, layout::kMuteMarkY);
        written &= savePicture(dir + "/warning.png", s, pal, 2);
    }

    // The bartender at every lane in every pose, to check the taps.
    for (int pose = 0; pose < 5; ++pose) {
        Image s;
        s.resize(420, 300);
        s.blit(background, 0, 0);
        for (int lane = 0; lane < 4; ++lane) {
            // Must pick the same table per pose as the game does, or the hands would be checked
            // against the wrong spot at the taps.
            const int x = pose == 0 ? tapAX[lane] : (pose == 1 ? tapBX[lane] : standX[lane]);
            const int yy = pose == 0 ? tapAY[lane] : (pose == 1 ? tapBY[lane] : standY[lane]);
            sprite(s, bartender, pose, x, yy);
        }
        written &= savePicture(dir + "/bartender-" + std::to_string(pose) + ".png", s, pal, 2);
    }
    for (int c = 0; c < 2; ++c) {
        Image s;
        s.resize(420, 300);
        s.blit(background, 0, 0);
        // Caption frames are laid over the whole picture from the corner; frame 0 is saved as the
        // game-over screen and frame 1 as the title.
        s.blit(*captions.frame(c), 0, 0);
        written &= savePicture(dir + (c ? "/title.png" : "/gameover.png"), s, pal, 2);
    }
    return written ? 0 : 1;
}
