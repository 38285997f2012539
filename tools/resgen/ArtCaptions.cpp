// The two full-screen captions (wooden signs with gold lettering on a clear field), the
// little hanging chalkboards that name a new level and a warning, the chalk lettering the game
// writes on them, the pause sign and the mute mark.
#include <cmath>
#include <functional>

#include "Art.h"
#include "Figure.h"
#include "Layout.h"

namespace {

constexpr int kVisibleW = 420;  // the picture's shown width; the field is 424 wide

// Scale2x: doubles a mask and rounds the corners of its staircases.
Canvas scale2x(const Canvas& in)
{
    Canvas out(in.w * 2, in.h * 2);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            const uint8_t P = in.get(x, y), A = in.get(x, y - 1), B = in.get(x + 1, y);
            const uint8_t C = in.get(x - 1, y), D = in.get(x, y + 1);
            uint8_t e1 = P, e2 = P, e3 = P, e4 = P;
            if (C == A && C != D && A != B) e1 = A;
            if (A == B && A != C && B != D) e2 = B;
            if (D == C && D != B && C != A) e3 = C;
            if (B == D && B != A && D != C) e4 = D;
            out.set(2 * x, 2 * y, e1);
            out.set(2 * x + 1, 2 * y, e2);
            out.set(2 * x, 2 * y + 1, e3);
            out.set(2 * x + 1, 2 * y + 1, e4);
        }
    return out;
}

// Lettering with a top-to-bottom gold gradient, a dark outline and a drop shadow.
void drawTitleText(Canvas& c, const ArtContext& a, const std::string& utf8, int cy, int scale,
                   const char* fill)
{
    const ArtPalette& p = a.pal;
    const std::string text = toLatin1(utf8);
    const int w = a.big.textWidth(text) * scale, h = a.big.height() * scale;
    const int x = (kVisibleW - w) / 2, y = cy - h / 2;
    Canvas mask(c.w, c.h);
    if (scale % 2 == 0 && scale >= 4) {
        // Letters drawn at half size and doubled with rounded steps.
        Canvas half((c.w + 1) / 2, (c.h + 1) / 2);
        drawText(half, a.big, text, x / 2, y / 2, scale / 2, 1);
        mask = scale2x(half).crop(0, 0, c.w, c.h);
        Canvas shifted(c.w, c.h);
        shifted.draw(mask, x - (x / 2) * 2, y - (y / 2) * 2);
        mask = shifted;
    } else {
        drawText(mask, a.big, text, x, y, scale, 1);
    }
    const Ramp r = ramp(p, fill);
    Canvas letters(c.w, c.h);
    for (int yy = 0; yy < c.h; ++yy)
        for (int xx = 0; xx < c.w; ++xx) {
            if (!mask.opaque(xx, yy)) continue;
            const double t = double(yy - y) / h;
            uint8_t v = t < 0.2 ? r[4] : (t < 0.45 ? r[3] : (t < 0.75 ? r[2] : r[1]));
            letters.set(xx, yy, v);
        }
    Canvas outline = letters;
    outline.outlineOutside(r[0]);
    Canvas thick = outline;
    thick.outlineOutside(p["ink"]);
    Canvas shadow(c.w, c.h);
    shadow.draw(thick, 2, 2);
    shadow.tint(p["ink"]);
    c.draw(shadow, 0, 0);
    c.draw(thick, 0, 0);
    c.draw(outline, 0, 0);
    c.draw(letters, 0, 0);
}

// A hanging wooden sign with ropes, nails and grain.
void drawSign(Canvas& c, const ArtContext& a, int x0, int y0, int x1, int y1, bool ropes)
{
    const ArtPalette& p = a.pal;
    if (ropes) {
        for (int rx : {x0 + 30, x1 - 30}) {
            for (int y = 0; y < y0 + 4; ++y) {
                c.set(rx + ((y / 2) % 2), y, p["lea2"]);
                c.set(rx + 1 - ((y / 2) % 2), y, p["lea3"]);
                c.set(rx - 1, y, p["ink"]);
                c.set(rx + 2, y, p["ink"]);
            }
        }
    }
    Canvas board(c.w, c.h);
    board.rect(x0 + 3, y0, x1 - 3, y1, 1);
    board.rect(x0, y0 + 3, x1, y1 - 3, 1);
    board.ellipse(x0 + 3, y0 + 3, 3, 3, 1);
    board.ellipse(x1 - 3, y0 + 3, 3, 3, 1);
    board.ellipse(x0 + 3, y1 - 3, 3, 3, 1);
    board.ellipse(x1 - 3, y1 - 3, 3, 3, 1);
    Canvas sh = board;
    shadeShape(sh, ramp(p, "wood"), true, 3, 3);
    // Planks and grain.
    const int planks = std::max(1, (y1 - y0) / 18);
    for (int y = y0 + 3; y < y1 - 2; ++y)
        for (int x = x0 + 3; x < x1 - 2; ++x) {
            if (sh.get(x, y) != p["wood2"]) continue;
            const int k = (y - y0) * planks / (y1 - y0);
            const int py = y0 + k * (y1 - y0) / planks;
            if (y == py && k > 0) sh.set(x, y, p["wood0"]);
            else if (y == py + 1 && k > 0) sh.set(x, y, p["wood3"]);
            else if (((x * 7 + y * 13) / 5 + int(std::sin(x * 0.08 + k) * 4)) % 23 == 0) sh.set(x, y, p["wood1"]);
        }
    c.draw(sh, 0, 0);
    for (int nx : {x0 + 6, x1 - 7})
        for (int ny : {y0 + 6, y1 - 7}) {
            c.set(nx, ny, p["steel3"]);
            c.set(nx + 1, ny, p["steel1"]);
            c.set(nx, ny + 1, p["steel1"]);
            c.set(nx + 1, ny + 1, p["steel0"]);
        }
}

// A chalk slate inside an ink line, lit along its top and left edges.
void drawSlate(Canvas& c, const ArtPalette& p, int sx0, int sy0, int sx1, int sy1)
{
    c.rect(sx0 - 1, sy0 - 1, sx1 + 1, sy1 + 1, p["ink"]);
    c.rect(sx0, sy0, sx1, sy1, p["slate2"]);
    c.hline(sx0, sx1, sy0, p["slate0"]);
    c.vline(sx0, sy0, sy1, p["slate0"]);
}

// Chalk dust scattered over a slate's columns up to `x1` where `dusty` allows it.
void dustSlate(Canvas& c, const ArtPalette& p, int sx0, int sy0, int x1, int sy1, const std::function<bool(int)>& dusty)
{
    for (int y = sy0 + 2; y < sy1; ++y)
        for (int x = sx0 + 2; x < x1; ++x)
            if (dusty(x) && ((x * 31 + y * 17) ^ (x * y)) % 29 == 0) c.set(x, y, p["slate3"]);
}

}  // namespace

std::vector<Canvas> drawCaptions(const ArtContext& a)
{
    std::vector<Canvas> out;
    const int W = layout::kBackgroundW, H = layout::kBackgroundH;
    {
        Canvas over(W, H);
        drawSign(over, a, 70, 96, 350, 190, true);
        drawTitleText(over, a, "FEIERABEND!", 124, 4, "gold");
        drawTitleText(over, a, "GAME OVER", 166, 3, "cloth");
        // The last empty mugs of the evening on either side of the sign.
        drawMug(over, a, 44, 196, 20, 25, MugState::Empty, true);
        drawMug(over, a, 356, 196, 20, 25, MugState::Empty, false);
        out.push_back(over);
    }
    {
        Canvas start(W, H);
        drawSign(start, a, 40, 44, 380, 118, true);
        drawTitleText(start, a, "KRUGLAUF", 81, 6, "gold");
        // Two foaming mugs raised to the name.
        drawMug(start, a, 18, 134, 22, 28, MugState::Full, true);
        drawMug(start, a, 380, 134, 22, 28, MugState::Full, false);
        drawSign(start, a, 80, 196, 340, 246, false);
        drawTitleText(start, a, "LEERTASTE DRÜCKEN", 210, 2, "cloth");
        drawTitleText(start, a, "PRESS SPACE", 232, 2, "beer");
        out.push_back(start);
    }
    return out;
}

Canvas drawLevelSign(const ArtContext& a)
{
    using namespace layout;
    const ArtPalette& p = a.pal;
    Canvas c(kLevelSignW, kLevelSignH);
    const int top = 14;
    drawSign(c, a, 0, top, c.w - 1, c.h - 1, true);
    // The slate, plain where the level's digits go (their own backdrop is slate2).
    const int sx0 = 7, sy0 = top + 6, sx1 = c.w - 8, sy1 = c.h - 7;
    drawSlate(c, p, sx0, sy0, sx1, sy1);
    dustSlate(c, p, sx0, sy0, kLevelSignDigitsCX - 22, sy1, [](int) { return true; });
    drawText(c, a.big, "STUFE", sx0 + 6, sy0 + 4, 2, p["chalk"]);
    drawText(c, a.big, "LEVEL", sx0 + 6, sy0 + 21, 2, p["chalkdim"]);
    return c;
}

Canvas drawBestPlate(const ArtContext& a)
{
    using namespace layout;
    const ArtPalette& p = a.pal;
    Canvas c(kBestPlateW, kBestPlateH);
    drawSign(c, a, 0, 0, c.w - 1, c.h - 1, false);
    // The slate, plain where the digits go (their own backdrop is slate2).
    const int sx0 = 6, sy0 = 6, sx1 = c.w - 7, sy1 = c.h - 7;
    drawSlate(c, p, sx0, sy0, sx1, sy1);
    drawText(c, a.small, "REKORD", sx0 + 4, sy0 + 3, 1, p["chalk"]);
    drawText(c, a.small, "BEST", sx0 + 4, sy0 + 10, 1, p["chalkdim"]);
    for (int y = sy0 + 2; y < sy1; y += 2) c.set(sx0 + 42, y, p["chalkdim"]);
    return c;
}

Canvas drawPauseSign(const ArtContext& a)
{
    // Drawn on the caption field so the lettering centres on the picture, then cut to the sign.
    const int W = layout::kBackgroundW, H = layout::kBackgroundH;
    Canvas field(W, H);
    drawSign(field, a, layout::kPauseX + 4, layout::kPauseY + 4, layout::kPauseX + layout::kPauseW - 5,
             layout::kPauseY + layout::kPauseH - 5, false);
    drawTitleText(field, a, "PAUSE", layout::kPauseY + 30, 4, "gold");
    // How to go on, in both languages, as the start caption does.
    drawTitleText(field, a, "WEITER: P", layout::kPauseY + 62, 2, "cloth");
    drawTitleText(field, a, "GO ON: P", layout::kPauseY + 81, 2, "beer");
    // Two foaming mugs resting on the sign's lower corners.
    drawMug(field, a, layout::kPauseX + 2, layout::kPauseY + layout::kPauseH - 30, 18, 22, MugState::Full, true);
    drawMug(field, a, layout::kPauseX + layout::kPauseW - 20, layout::kPauseY + layout::kPauseH - 30, 18, 22,
            MugState::Full, false);
    return field.crop(layout::kPauseX, layout::kPauseY, layout::kPauseW, layout::kPauseH);
}

Canvas drawWarningSign(const ArtContext& a)
{
    using namespace layout;
    const ArtPalette& p = a.pal;
    Canvas c(kWarnSignW, kWarnSignH);
    const int top = 14;
    drawSign(c, a, 0, top, c.w - 1, c.h - 1, true);
    const int sx0 = 7, sy0 = top + 6, sx1 = c.w - 8, sy1 = c.h - 7;
    drawSlate(c, p, sx0, sy0, sx1, sy1);
    // Chalk dust in the corners only: the text field stays plain so the lettering reads.
    dustSlate(c, p, sx0, sy0, sx1, sy1, [](int x) { return x < kWarnTextX - 2 || x >= kWarnTextX + kWarnTextW + 2; });
    // A red warning triangle with a chalk-white exclamation mark, left of the text field.
    const double cx = 23.5, ty = sy0 + 5, by = sy1 - 5;
    Canvas tri(c.w, c.h);
    tri.polygon({{cx, ty}, {cx + 13, by}, {cx - 13, by}}, 1);
    Canvas shaded = tri;
    shadeShape(shaded, ramp(p, "red"), true, 1, 1);
    c.draw(shaded, 0, 0);
    const int mx = int(cx) - 1;
    c.rect(mx, int(ty) + 8, mx + 2, int(by) - 9, p["chalk"]);
    c.rect(mx, int(by) - 6, mx + 2, int(by) - 4, p["chalk"]);
    return c;
}

std::vector<Canvas> drawSignFont(const ArtContext& a)
{
    using namespace layout;
    const ArtPalette& p = a.pal;
    constexpr int scale = 2, gap = 1;
    // Small letters are written as capitals; a letter the font lacks as a question mark.
    auto shown = [&](unsigned code) -> unsigned char {
        if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
        if (code == 0xE4 || code == 0xF6 || code == 0xFC) code -= 0x20;  // ae oe ue
        return a.big.glyph(static_cast<unsigned char>(code)) ? static_cast<unsigned char>(code) : '?';
    };
    const int rise = (kSignFontH / scale) - a.big.height();  // rows above a capital
    std::vector<Canvas> frames;
    for (int i = 0; i < kSignFontCount; ++i) {
        const unsigned code = unsigned(kSignFontFirst + i);
        const std::string one(1, char(shown(code == 0xDF ? 'S' : code)));
        // The sharp s is written as two s, as on any sign in capitals.
        const std::string text = code == 0xDF ? one + one : one;
        const int w = (a.big.textWidth(text, gap) + gap) * scale;
        Canvas g(w, kSignFontH);
        drawText(g, a.big, text, 0, rise * scale, scale, p["chalk"], gap);
        frames.push_back(g);
    }
    return frames;
}

Canvas drawMuteMark(const ArtContext& a)
{
    using namespace layout;
    const ArtPalette& p = a.pal;
    Canvas c(kMuteMarkW, kMuteMarkH);
    // A small slate plaque, so the mark reads over the wall whatever the zoom.
    Canvas plaque(c.w, c.h);
    plaque.rect(1, 0, c.w - 2, c.h - 1, 1);
    plaque.rect(0, 1, c.w - 1, c.h - 2, 1);
    c.draw(plaque, 0, 0);
    c.tint(p["ink"]);
    c.rect(1, 1, c.w - 2, c.h - 2, p["slate2"]);
    c.hline(2, c.w - 3, 1, p["slate3"]);
    c.hline(2, c.w - 3, c.h - 2, p["slate1"]);
    // The loudspeaker in chalk: its box and its cone.
    const uint8_t chalk = p["chalk"], dim = p["chalkdim"];
    c.rect(3, 6, 5, 10, dim);
    c.rect(3, 6, 4, 10, chalk);
    for (int x = 6; x <= 9; ++x) c.vline(x, 8 - (x - 5), 8 + (x - 5), chalk);
    c.vline(9, 4, 12, dim);
    // A red cross where the sound waves would be.
    const uint8_t red = p["red3"], dark = p["red1"];
    for (int i = 0; i < 7; ++i) {
        c.set(12 + i, 5 + i, red);
        c.set(13 + i, 5 + i, red);
        c.set(18 - i, 5 + i, red);
        c.set(19 - i, 5 + i, red);
        c.set(12 + i, 6 + i, dark);
        c.set(19 - i, 6 + i, dark);
    }
    return c;
}
