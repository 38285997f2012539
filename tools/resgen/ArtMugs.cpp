// Mugs in every state, the lives icon, the score digits and the program icon.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Art.h"
#include "Layout.h"

namespace {
// Draws beer mugs from simple shapes at small and large sizes, and puts the score digits on their
// slate background. drawMug serves the small sizes with whole-pixel geometry, and the life icon
// and drawIcon go through it. drawAppIcon chooses between a large drawing scaled by fractions, a
// ready pixel map and drawIcon. Both ways of drawing a mug build handle, body and foam as separate
// layers, outline each one and stack them in that order, so the body hides the handle's root and
// the foam covers the rim.
struct MugColours {
    Ramp glass, beer, foam;
    uint8_t ink;
};

// The grey mug gets one grey ramp for glass, beer and foam, so drawMug can colour it through the
// same steps as a full one.
MugColours coloursFor(const ArtContext& a, MugState s)
{
    const ArtPalette& p = a.pal;
    if (s == MugState::Grey) {
        Ramp g = ramp(p, "grey");
        return {g, g, g, p["grey0"]};
    }
    return {ramp(p, "glass"), ramp(p, "beer"), ramp(p, "foam"), p["ink"]};
}
}  // namespace

// x is the left column of the body and baseY its bottom row; bw and bh measure the body alone.
// Handle and foam reach beyond that box, so the caller must leave room at the side and above. bw
// must be greater than 1, because the shading divides by bw - 1.
void drawMug(Canvas& c, const ArtContext& a, int x, int baseY, int bw, int bh, MugState s,
             bool handleLeft)
{
    const MugColours m = coloursFor(a, s);
    const bool grey = s == MugState::Grey;
    const int top = baseY - bh + 1;
    Canvas layer(c.w, c.h);

    // Handle: a thick loop on the side, drawn first so the body covers its root.
    const int hw = std::max(3, bw / 3);
    // A full mug's handle starts one pixel lower, further from the foam. For bw 12, bh 14 and
    // baseY 18, top is 5 and the handle runs from row 5 + 2 + 1 = 8 to row 18 - 3 = 15.
    const int hy0 = top + bh / 5 + (s == MugState::Full ? 1 : 0), hy1 = baseY - bh / 4;
    // The handle overlaps the body by two columns on either side, so no gap can open between them.
    const int hx0 = handleLeft ? x - hw : x + bw - 2, hx1 = handleLeft ? x + 1 : x + bw - 1 + hw;
    {
        Canvas h(c.w, c.h);
        // The full-width rectangle is a row shorter at top and bottom, and the full-height one is
        // a column narrower on the outside. Together they leave out the outer corners, and the
        // pixels cleared next round them further.
        h.rect(hx0, hy0 + 1, hx1, hy1 - 1, 1);
        h.rect(hx0 + (handleLeft ? 1 : 0), hy0, hx1 - (handleLeft ? 0 : 1), hy1, 1);
        if (handleLeft) {
            h.set(hx0, hy0 + 1, kClear);
            h.set(hx0, hy1 - 1, kClear);
        } else {
            h.set(hx1, hy0 + 1, kClear);
            h.set(hx1, hy1 - 1, kClear);
        }
        // The hole leaves two columns on the outer side and is at least one column wide, so even
        // the thinnest handle reads as a loop.
        const int inner = std::max(1, hw - 3);
        if (handleLeft) h.rect(hx0 + 2, hy0 + 2, hx0 + 1 + inner, hy1 - 2, kClear);
        else h.rect(hx1 - 1 - inner, hy0 + 2, hx1 - 2, hy1 - 2, kClear);
        for (int yy = 0; yy < c.h; ++yy)
            for (int xx = 0; xx < c.w; ++xx)
                if (h.opaque(xx, yy)) h.set(xx, yy, (handleLeft ? xx < hx0 + 2 : xx > hx1 - 2) ? m.glass[1] : m.glass[3]);
        h.outlineInside(m.ink);
        layer.draw(h, 0, 0);
    }

    // Body.
    Canvas body(c.w, c.h);
    body.rect(x, top, x + bw - 1, baseY, 1);
    // Clearing the two lower corners rounds the foot.
    body.set(x, baseY, kClear);
    body.set(x + bw - 1, baseY, kClear);
    for (int yy = top; yy <= baseY; ++yy)
        for (int xx = x; xx < x + bw; ++xx) {
            if (!body.opaque(xx, yy)) continue;
            const int col = xx - x, row = yy - top;
            // Shading goes by the fraction across the body, so the bands keep their proportions at
            // any width. At bw 20 the beer is light in columns 2 to 4, middle in 5 to 12, dark in
            // 13 to 16 and darkest in 17; the glass walls take the two columns at each side.
            const double u = double(col) / (bw - 1);  // 0 left .. 1 right
            uint8_t v;
            const bool wall = col <= 1 || col >= bw - 2;
            const bool foot = yy >= baseY - 2;
            if (foot) {
                v = u < 0.3 ? m.glass[4] : (u > 0.75 ? m.glass[1] : m.glass[3]);
                if (yy == baseY - 2) v = m.glass[2];
            } else if (wall) {
                v = col <= 1 ? m.glass[3] : m.glass[1];
            } else if (s == MugState::Empty) {
                // Later lines overrule earlier ones here: base shade, then the shine in column 3,
                // the last drop just above the foot, and the lace of foam in rows 3 and 4, which
                // skips every third column.
                v = u < 0.25 ? m.glass[3] : (u > 0.7 ? m.glass[1] : m.glass[2]);
                if (col == 3 && row > 3 && row < bh - 5) v = m.glass[4];
                if (yy == baseY - 3) v = m.beer[1];  // a last drop
                if ((row == 3 || row == 4) && ((col + row) % 3 != 0)) v = m.glass[4];  // foam lace
            } else {
                v = u < 0.22 ? m.beer[3] : (u > 0.68 ? m.beer[1] : m.beer[2]);
                if (u > 0.85) v = m.beer[0];
                if (col == 3 && row > 2 && row < bh - 5) v = m.beer[4];
                // Bubbles in the middle column, one every five rows, on mugs wide enough to show
                // them.
                if (bw >= 14 && col == bw / 2 && (row % 5 == 2) && row < bh - 5) v = m.beer[3];
            }
            body.set(xx, yy, v);
        }
    // Dimples of the glass on bigger mugs.
    if (bw >= 16 && !grey) {
        // A grid with steps of five rows and four columns, kept away from walls and foot.
        for (int row = 4; row < bh - 5; row += 5)
            for (int col = 5; col < bw - 4; col += 4)
                if (body.get(x + col, top + row) != m.beer[4]) body.set(x + col, top + row, s == MugState::Empty ? m.glass[4] : m.beer[3]);
    }
    body.outlineInside(m.ink);
    // Light rim of the glass on the left edge.
    for (int yy = top + 1; yy < baseY - 1; ++yy) body.set(x + 1, yy, grey ? m.glass[3] : m.glass[4]);
    layer.draw(body, 0, 0);

    // Foam.
    if (s != MugState::Empty) {
        Canvas f(c.w, c.h);
        // Radius of the foam heads, which are set 1.1 radii apart so that they overlap. At bw 20
        // the radius is 4 and four heads fit, at x+3, x+7.4, x+11.8 and x+16.2.
        const double fr = std::max(2.0, bw / 5.0);
        const int fy = top + 1;
        // The one-pixel lift depends on the column on the canvas and not on the place within the
        // mug, so the same mug drawn at another x can get a slightly different foam edge.
        for (double fx = x + fr - 1; fx <= x + bw - fr + 1; fx += fr * 1.1)
            f.ellipse(fx, fy - (int(fx) % 3 == 0 ? 1 : 0), fr, fr * 0.9, 1);
        f.rect(x - 1, fy, x + bw, fy + std::max(2, bh / 6), 1);
        // A drip down the front.
        const int dx = x + bw / 3;
        f.rect(dx, fy, dx + 1, fy + std::max(3, bh / 4), 1);
        f.rect(dx, fy + std::max(3, bh / 4) + 1, dx, fy + std::max(3, bh / 4) + 1, 1);
        // The shading is done on a copy and taken back just where the foam is opaque, so the
        // outline drawn later follows the original shape.
        Canvas sh = f;
        shadeShape(sh, m.foam, false, 2, 1);
        for (int yy = 0; yy < c.h; ++yy)
            for (int xx = 0; xx < c.w; ++xx)
                if (f.opaque(xx, yy)) f.set(xx, yy, sh.get(xx, yy));
        // Bubbles.
        for (int xx = x + 2; xx < x + bw - 2; xx += 4) f.set(xx, fy + 1, m.foam[4]);
        f.outlineInside(m.ink);
        layer.draw(f, 0, 0);
    }
    c.draw(layer, 0, 0);
}

Canvas drawLifeIcon(const ArtContext& a)
{
    Canvas c(layout::kLifeW, layout::kLifeH);
    // The body covers columns 1 to 12 and rows 5 to 18; the rows above are room for the foam.
    drawMug(c, a, 1, 18, 12, 14, MugState::Full);
    return c;
}

// A digit's value is its index in the result. The field is filled with slate2, the colour
// drawLevelSign uses for its slate, so the box around a digit does not show there.
std::vector<Canvas> drawDigits(const ArtContext& a)
{
    std::vector<Canvas> out;
    for (int d = 0; d < 10; ++d) {
        Canvas g = a.maps["digit" + std::to_string(d)];
        Canvas c(layout::kDigitW, layout::kDigitH, a.pal["slate2"]);
        c.draw(g, 0, 0);
        out.push_back(c);
    }
    return out;
}

// The proportions are in 32nds of the size, rounded down. Size 32 gives a body 17 by 21 at x 4
// with its bottom row at 29; size 48 gives 25 by 31 at x 6 with its bottom row at 44.
Canvas drawIcon(const ArtContext& a, int size)
{
    Canvas c(size, size);
    const int bw = size * 17 / 32, bh = size * 21 / 32;
    const int x = size * 4 / 32, base = size - 1 - size / 16;
    drawMug(c, a, x, base, bw, bh, MugState::Full);
    // A second outline ring outside keeps the mug readable on dark and light panels alike.
    Canvas ring = c;
    // This colour just marks the ring. The loop picks the pixels that are clear in the mug but
    // opaque here and paints them in foam3.
    ring.outlineOutside(a.pal["foam4"]);
    Canvas out(size, size);
    for (int y = 0; y < size; ++y)
        for (int xx = 0; xx < size; ++xx)
            if (!c.opaque(xx, y) && ring.opaque(xx, y)) out.set(xx, y, a.pal["foam3"]);
    out.draw(c, 0, 0);
    return out;
}

namespace {

// Opaque pixels within `t` steps of a clear pixel become c: an outline of t pixels, rounded by
// alternating the 4- and the 8-neighbourhood.
void thickOutline(Canvas& c, uint8_t colour, int t)
{
    // The mask loses a layer in each pass while c receives the colour there, so the next pass
    // finds its border further in. A shape thinner than twice t ends up filled with the outline
    // colour.
    Canvas mask = c;
    for (int i = 0; i < t; ++i) {
        const bool diagonal = i % 2 == 1;
        // Border pixels are collected first and cleared afterwards. Clearing them during the scan
        // would turn their neighbours into border pixels in the same pass and eat through the
        // shape.
        std::vector<std::pair<int, int>> edge;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                if (!mask.opaque(x, y)) continue;
                bool border = !mask.opaque(x - 1, y) || !mask.opaque(x + 1, y) || !mask.opaque(x, y - 1) ||
                              !mask.opaque(x, y + 1);
                if (diagonal)
                    border = border || !mask.opaque(x - 1, y - 1) || !mask.opaque(x + 1, y - 1) ||
                             !mask.opaque(x - 1, y + 1) || !mask.opaque(x + 1, y + 1);
                if (border) edge.push_back({x, y});
            }
        for (auto [x, y] : edge) {
            mask.set(x, y, kClear);
            c.set(x, y, colour);
        }
    }
}

// Clear pixels within `t` steps of the shape become c.
void thickRing(Canvas& c, uint8_t colour, int t)
{
    for (int i = 0; i < t; ++i) {
        // Reading from a snapshot limits growth to one layer per pass; otherwise pixels just
        // painted would spread further along the scan. Clear areas inside the shape, such as the
        // handle's hole, get the ring too.
        Canvas before = c;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                if (before.opaque(x, y)) continue;
                bool near = before.opaque(x - 1, y) || before.opaque(x + 1, y) || before.opaque(x, y - 1) ||
                            before.opaque(x, y + 1);
                if (i % 2 == 1)
                    near = near || before.opaque(x - 1, y - 1) || before.opaque(x + 1, y - 1) ||
                           before.opaque(x - 1, y + 1) || before.opaque(x + 1, y + 1);
                if (near) c.set(x, y, colour);
            }
    }
}

// Tests pixel centres. The centre is clamped to the rectangle shrunk by r, and the pixel is
// painted if it lies within r of that point. With the corner at (0, 0) and r 2, pixel (0, 0) has
// squared distance 4.5, more than 4, and stays out, while (1, 0) has 2.5 and is painted. r may be
// at most half of either side, since std::clamp needs its lower bound not above the upper.
void roundedRect(Canvas& c, double x0, double y0, double x1, double y1, double r, uint8_t colour)
{
    for (int y = int(std::floor(y0)); y <= int(std::ceil(y1)); ++y)
        for (int x = int(std::floor(x0)); x <= int(std::ceil(x1)); ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (px < x0 || px > x1 || py < y0 || py > y1) continue;
            const double cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
            if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) c.set(x, y, colour);
        }
}

// The mug for 128 pixels and more: the same mug as the small icons, drawn with outlines, bubbles
// and foam that grow with the size instead of single pixels.
Canvas drawLargeIcon(const ArtContext& a, int size)
{
    const ArtPalette& p = a.pal;
    const Ramp glass = ramp(p, "glass"), beer = ramp(p, "beer"), foam = ramp(p, "foam");
    const double S = size;
    // The outline grows with the picture: 3 pixels at 128 and 6 at 256.
    const int ink = std::max(2, size / 40);
    // At size 256 the body runs from x 32 to 172 and y 76 to 240. The other measures are fractions
    // of its width or height, so changing these four edges rescales the whole mug.
    const double bx0 = S * 4 / 32, bx1 = S * 21.5 / 32, top = S * 9.5 / 32, base = S * 30 / 32;
    const double bw = bx1 - bx0, bh = base - top;
    Canvas out(size, size);

    // Handle: a rounded ring on the right, its root hidden under the body.
    {
        Canvas h(size, size);
        const double hx0 = bx1 - bw * 0.1, hx1 = bx1 + bw * 0.42, hy0 = top + bh * 0.17, hy1 = base - bh * 0.2;
        const double th = bw * 0.15;
        roundedRect(h, hx0, hy0, hx1, hy1, bw * 0.14, 1);
        Canvas hole(size, size);
        // The hole begins at the handle's own left edge, so the ring is open there; the body drawn
        // later covers that side.
        roundedRect(hole, hx0, hy0 + th, hx1 - th, hy1 - th, bw * 0.06, 1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                if (hole.opaque(x, y)) h.set(x, y, kClear);
                if (!h.opaque(x, y)) continue;
                const double u = (x + 0.5 - hx0) / (hx1 - hx0), v = (y + 0.5 - hy0) / (hy1 - hy0);
                uint8_t c = glass[3];
                if (u > 0.8 || v > 0.85) c = glass[1];
                else if (v < 0.12 && u < 0.75) c = glass[4];
                h.set(x, y, c);
            }
        thickOutline(h, p["ink"], ink);
        out.draw(h, 0, 0);
    }

    // Body: glass walls and foot, the beer banded from the light left to the shaded right.
    Canvas body(size, size);
    roundedRect(body, bx0, top, bx1, base, bw * 0.08, 1);
    const double foot = base - bh * 0.11;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (!body.opaque(x, y)) continue;
            const double u = (x + 0.5 - bx0) / bw, v = (y + 0.5 - top) / bh;
            uint8_t c;
            // The foot takes the lowest 11 percent, and a darker band as thick as the outline
            // separates it from the beer above.
            if (y + 0.5 >= foot) {
                c = u < 0.3 ? glass[4] : (u > 0.75 ? glass[1] : glass[3]);
                if (y + 0.5 < foot + ink) c = glass[2];
            } else if (u < 0.05) {
                c = glass[4];
            } else if (u > 0.95) {
                c = glass[1];
            } else {
                c = u < 0.24 ? beer[3] : (u < 0.66 ? beer[2] : (u < 0.86 ? beer[1] : beer[0]));
                if (u > 0.1 && u < 0.15 && v > 0.12 && v < 0.8) c = beer[4];  // the glass's shine
            }
            body.set(x, y, c);
        }
    // Bubbles rising in columns, lighter on the lit side.
    const double r = std::max(1.5, S / 110);
    for (int col = 0; col < 5; ++col)
        for (int row = 0; row < 6; ++row) {
            // Odd columns sit half a step lower, which staggers the bubbles. Their last one would
            // be at 0.18 + 0.6 + 0.06 = 0.84 and is skipped by the limit of 0.82, so it stays
            // clear of the foot.
            const double u = 0.3 + col * 0.12, v = 0.18 + row * 0.12 + (col % 2) * 0.06;
            if (v > 0.82) continue;
            const double cx = bx0 + u * bw, cy = top + v * bh;
            Canvas bubble(size, size);
            // Radii cycle through 1, 1.25 and 1.5 times r by row. The first three columns, up to u
            // 0.54, get the lighter shade.
            bubble.ellipse(cx, cy, r * (1 + (row % 3) * 0.25), r * (1 + (row % 3) * 0.25), u < 0.6 ? beer[4] : beer[3]);
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (bubble.opaque(x, y) && body.opaque(x, y)) body.set(x, y, bubble.get(x, y));
        }
    thickOutline(body, p["ink"], ink);
    out.draw(body, 0, 0);

    // Foam: a cap of round heads over the rim, with a drip down the front.
    Canvas f(size, size);
    const double capTop = top - bh * 0.14, capBottom = top + bh * 0.13;
    roundedRect(f, bx0 - ink * 0.8, capTop + bh * 0.06, bx1 + ink * 0.8, capBottom, bh * 0.07, 1);
    // Each head is given as centre across the body's width, drop below the cap's top as a share of
    // the height, and radius as a share of the width. The highlight loop below repeats the same
    // centre formula, so the two must be kept in step.
    const double heads[][3] = {{0.12, 0.10, 0.16}, {0.36, 0.02, 0.2}, {0.62, 0.07, 0.17}, {0.86, 0.12, 0.15}};
    for (const auto& hd : heads) f.ellipse(bx0 + hd[0] * bw, capTop + bh * hd[1] + bw * hd[2] * 0.75, bw * hd[2], bw * hd[2] * 0.8, 1);
    const double dripX = bx0 + bw * 0.3, dripW = bw * 0.09;
    // Starts a little above the cap's lower edge so that the drip merges with the foam. Its radius
    // is half its width, which gives round ends.
    roundedRect(f, dripX, capBottom - bh * 0.05, dripX + dripW, capBottom + bh * 0.12, dripW / 2, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (!f.opaque(x, y)) continue;
            // Measured on the cap alone, so the drip below it has v above 1 and takes the darkest
            // of the three shades.
            const double v = (y + 0.5 - capTop) / (capBottom - capTop);
            f.set(x, y, v > 0.9 ? foam[1] : (v > 0.72 ? foam[2] : foam[3]));
        }
    // Light on the upper left of every head.
    for (const auto& hd : heads) {
        // The highlight is shifted up and left by a quarter of the head's radius and copied just
        // where there is foam, so it cannot widen the shape.
        Canvas lit(size, size);
        const double hx = bx0 + hd[0] * bw, hy = capTop + bh * hd[1] + bw * hd[2] * 0.75;
        lit.ellipse(hx - bw * hd[2] * 0.25, hy - bw * hd[2] * 0.25, bw * hd[2] * 0.45, bw * hd[2] * 0.3, foam[4]);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (lit.opaque(x, y) && f.opaque(x, y)) f.set(x, y, foam[4]);
    }
    // Bubbles in the foam.
    for (int i = 0; i < 6; ++i) {
        // Six bubbles spread across the width at two alternating heights near the cap's lower
        // edge.
        const double cx = bx0 + bw * (0.1 + i * 0.16), cy = capBottom - bh * (0.1 + (i % 2) * 0.05);
        Canvas dot(size, size);
        dot.ellipse(cx, cy, r * 0.9, r * 0.9, foam[1]);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (dot.opaque(x, y) && f.opaque(x, y)) f.set(x, y, foam[1]);
    }
    thickOutline(f, p["ink"], ink);
    out.draw(f, 0, 0);

    // The light ring outside keeps the mug readable on dark and light panels, as on the small icons.
    thickRing(out, foam[3], std::max(2, size / 64));
    return out;
}

}  // namespace

Canvas drawAppIcon(const ArtContext& a, int size)
{
    // Sizes from 128 up are decided first, so a pixel map for them would not be used. Below that,
    // a map named after the size, such as icon32, wins over the drawn mug.
    if (size >= 128) return drawLargeIcon(a, size);
    const std::string hand = "icon" + std::to_string(size);
    if (a.maps.has(hand)) return a.maps[hand];
    return drawIcon(a, size);
}
