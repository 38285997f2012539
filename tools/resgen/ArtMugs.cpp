// Mugs in every state, the lives icon, the score digits and the program icon.
#include <cmath>

#include "Art.h"
#include "Layout.h"

namespace {
struct MugColours {
    Ramp glass, beer, foam;
    uint8_t ink;
};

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

void drawMug(Canvas& c, const ArtContext& a, int x, int baseY, int bw, int bh, MugState s,
             bool handleLeft)
{
    const MugColours m = coloursFor(a, s);
    const bool grey = s == MugState::Grey;
    const int top = baseY - bh + 1;
    Canvas layer(c.w, c.h);

    // Handle: a thick loop on the side, drawn first so the body covers its root.
    const int hw = std::max(3, bw / 3);
    const int hy0 = top + bh / 5 + (s == MugState::Full ? 1 : 0), hy1 = baseY - bh / 4;
    const int hx0 = handleLeft ? x - hw : x + bw - 2, hx1 = handleLeft ? x + 1 : x + bw - 1 + hw;
    {
        Canvas h(c.w, c.h);
        h.rect(hx0, hy0 + 1, hx1, hy1 - 1, 1);
        h.rect(hx0 + (handleLeft ? 1 : 0), hy0, hx1 - (handleLeft ? 0 : 1), hy1, 1);
        if (handleLeft) {
            h.set(hx0, hy0 + 1, kClear);
            h.set(hx0, hy1 - 1, kClear);
        } else {
            h.set(hx1, hy0 + 1, kClear);
            h.set(hx1, hy1 - 1, kClear);
        }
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
    body.set(x, baseY, kClear);
    body.set(x + bw - 1, baseY, kClear);
    for (int yy = top; yy <= baseY; ++yy)
        for (int xx = x; xx < x + bw; ++xx) {
            if (!body.opaque(xx, yy)) continue;
            const int col = xx - x, row = yy - top;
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
                v = u < 0.25 ? m.glass[3] : (u > 0.7 ? m.glass[1] : m.glass[2]);
                if (col == 3 && row > 3 && row < bh - 5) v = m.glass[4];
                if (yy == baseY - 3) v = m.beer[1];  // a last drop
                if ((row == 3 || row == 4) && ((col + row) % 3 != 0)) v = m.glass[4];  // foam lace
            } else {
                v = u < 0.22 ? m.beer[3] : (u > 0.68 ? m.beer[1] : m.beer[2]);
                if (u > 0.85) v = m.beer[0];
                if (col == 3 && row > 2 && row < bh - 5) v = m.beer[4];
                if (bw >= 14 && col == bw / 2 && (row % 5 == 2) && row < bh - 5) v = m.beer[3];
            }
            body.set(xx, yy, v);
        }
    // Dimples of the glass on bigger mugs.
    if (bw >= 16 && !grey) {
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
        const double fr = std::max(2.0, bw / 5.0);
        const int fy = top + 1;
        for (double fx = x + fr - 1; fx <= x + bw - fr + 1; fx += fr * 1.1)
            f.ellipse(fx, fy - (int(fx) % 3 == 0 ? 1 : 0), fr, fr * 0.9, 1);
        f.rect(x - 1, fy, x + bw, fy + std::max(2, bh / 6), 1);
        // A drip down the front.
        const int dx = x + bw / 3;
        f.rect(dx, fy, dx + 1, fy + std::max(3, bh / 4), 1);
        f.rect(dx, fy + std::max(3, bh / 4) + 1, dx, fy + std::max(3, bh / 4) + 1, 1);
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
    drawMug(c, a, 1, 18, 12, 14, MugState::Full);
    return c;
}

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

Canvas drawIcon(const ArtContext& a, int size)
{
    Canvas c(size, size);
    const int bw = size * 17 / 32, bh = size * 21 / 32;
    const int x = size * 4 / 32, base = size - 1 - size / 16;
    drawMug(c, a, x, base, bw, bh, MugState::Full);
    // A second outline ring outside keeps the mug readable on dark and light panels alike.
    Canvas ring = c;
    ring.outlineOutside(a.pal["foam4"]);
    Canvas out(size, size);
    for (int y = 0; y < size; ++y)
        for (int xx = 0; xx < size; ++xx)
            if (!c.opaque(xx, y) && ring.opaque(xx, y)) out.set(xx, y, a.pal["foam3"]);
    out.draw(c, 0, 0);
    return out;
}
