// The two full-screen captions: wooden signs with gold lettering on a clear field.
#include <cmath>

#include "Art.h"
#include "Figure.h"
#include "Layout.h"

namespace {

constexpr int kVisibleW = 420;  // the picture's shown width; the field is 424 wide

// Lettering with a top-to-bottom gold gradient, a dark outline and a drop shadow.
void drawTitleText(Canvas& c, const ArtContext& a, const std::string& utf8, int cy, int scale,
                   const char* fill)
{
    const ArtPalette& p = a.pal;
    const std::string text = toLatin1(utf8);
    const int w = a.big.textWidth(text) * scale, h = a.big.height() * scale;
    const int x = (kVisibleW - w) / 2, y = cy - h / 2;
    Canvas mask(c.w, c.h);
    drawText(mask, a.big, text, x, y, scale, 1);
    const Ramp r = ramp(p, fill);
    Canvas letters(c.w, c.h);
    for (int yy = 0; yy < c.h; ++yy)
        for (int xx = 0; xx < c.w; ++xx) {
            if (!mask.opaque(xx, yy)) continue;
            const double t = double(yy - y) / h;
            uint8_t v = t < 0.2 ? r[4] : (t < 0.45 ? r[3] : (t < 0.75 ? r[2] : r[1]));
            // A glint on the upper-left pixel of every font pixel.
            if ((xx - x) % scale == 0 && (yy - y) % scale == 0 && t < 0.5) v = r[4];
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
        out.push_back(over);
    }
    {
        Canvas start(W, H);
        drawSign(start, a, 40, 44, 380, 118, true);
        drawTitleText(start, a, "KRUGLAUF", 81, 6, "gold");
        drawSign(start, a, 80, 196, 340, 246, false);
        drawTitleText(start, a, "LEERTASTE DRÜCKEN", 210, 2, "cloth");
        drawTitleText(start, a, "PRESS SPACE", 232, 2, "beer");
        out.push_back(start);
    }
    return out;
}
