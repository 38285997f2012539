// Shape helpers for the figures.
#include "Figure.h"

#include <algorithm>
#include <cmath>

// Builds limb masks and composes them onto a figure canvas. A mask carries only coverage:
// paintPart shades and outlines it, paintFlat fills it with one index. Parts painted later cover
// earlier ones.
void capsule(Canvas& mask, Pt a, Pt b, double r, uint8_t v)
{
    const int x0 = int(std::floor(std::min(a.x, b.x) - r)), x1 = int(std::ceil(std::max(a.x, b.x) + r));
    const int y0 = int(std::floor(std::min(a.y, b.y) - r)), y1 = int(std::ceil(std::max(a.y, b.y) + r));
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Nearest point on the segment; clamping rounds the ends, and equal end points give a
            // disc.
            double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - (a.x + t * dx), ey = py - (a.y + t * dy);
            if (ex * ex + ey * ey <= r * r) mask.set(x, y, v);
        }
}

void paintPart(Canvas& dst, const Canvas& mask, const Ramp& r, int lightRim, int darkRim)
{
    // Shading overwrites its canvas, so the copy leaves the mask reusable.
    Canvas m = mask;
    shadeShape(m, r, true, lightRim, darkRim);
    dst.draw(m, 0, 0);
}

void paintBall(Canvas& dst, double cx, double cy, double rx, double ry, const Ramp& r)
{
    shadedEllipse(dst, cx, cy, rx, ry, r, true);
}

void paintFlat(Canvas& dst, const Canvas& mask, uint8_t c)
{
    // Writes through set, so kClear cuts the mask's shape out of dst.
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x)
            if (mask.opaque(x, y)) dst.set(x, y, c);
}

void clearBelow(Canvas& dst, int row)
{
    for (int y = std::max(row, 0); y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) dst.set(x, y, kClear);
}
