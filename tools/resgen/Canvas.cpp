// Drawing primitives, outline and shading passes of the art generator.
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Draws on a grid of palette indices, where kClear marks an empty pixel. Most primitives write
// through set, which drops positions off the canvas, while rect clamps its corners first and tint
// walks the pixels directly. Reads beyond the border give kClear, so a shape cut off by the canvas
// edge counts as having an edge there. Passes that inspect neighbours read a snapshot and write to
// the live canvas. The two shading functions turn coverage into the five tones of a Ramp, which
// ramp looks up by name plus digit.
Ramp ramp(const ArtPalette& pal, const std::string& name)
{
    Ramp r;
    for (int i = 0; i < 5; ++i) r.c[i] = pal[name + std::to_string(i)];
    return r;
}

// Corners may come in either order. Clamping lets the loop write without a bounds test, and a
// rectangle wholly off the canvas ends up with start above end and draws nothing: x 5..9 on a
// width of 4 becomes 5..3.
void Canvas::rect(int x0, int y0, int x1, int y1, uint8_t c)
{
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) px[size_t(y) * w + x] = c;
}

// Bresenham's algorithm for all directions, with dy kept negative so that one error term serves
// both axes. From (0,0) to (3,1), err starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
// Both ends are drawn.
void Canvas::line(int x0, int y0, int x1, int y1, uint8_t c)
{
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, uint8_t c)
{
    // Both radii are divisors below.
    if (rx <= 0 || ry <= 0) return;
    for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
        for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
            double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            if (nx * nx + ny * ny <= 1.0) set(x, y, c);
        }
}

void Canvas::polygon(const std::vector<Pt>& pts, uint8_t c)
{
    if (pts.size() < 3) return;
    double minY = pts[0].y, maxY = pts[0].y;
    for (const Pt& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    for (int y = int(std::floor(minY)); y <= int(std::ceil(maxY)); ++y) {
        double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            const Pt& a = pts[i];
            const Pt& b = pts[(i + 1) % pts.size()];
            // The half-open test counts a vertex lying exactly on the scanline for only one of two
            // edges passing through it, so crossings come in pairs. It also rejects horizontal
            // edges, which keeps the division below away from zero.
            if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
                xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
        }
        std::sort(xs.begin(), xs.end());
        // Even-odd fill between pairs of crossings, by pixel centre: a span from 1.2 to 4.0 sets x
        // = 1, 2 and 3.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x) set(x, y, c);
    }
}

void Canvas::draw(const Canvas& src, int x, int y, bool flipX)
{
    for (int sy = 0; sy < src.h; ++sy)
        for (int sx = 0; sx < src.w; ++sx) {
            uint8_t v = src.px[size_t(sy) * src.w + (flipX ? src.w - 1 - sx : sx)];
            if (v != kClear) set(x + sx, y + sy, v);
        }
}

void Canvas::tint(uint8_t c)
{
    for (uint8_t& v : px)
        if (v != kClear) v = c;
}

void Canvas::outlineInside(uint8_t c)
{
    // With c equal to kClear this peels one layer off the shape; testing the copy keeps freshly
    // cleared pixels from exposing their neighbours.
    Canvas copy = *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (copy.opaque(x, y) && (!copy.opaque(x - 1, y) || !copy.opaque(x + 1, y) ||
                                      !copy.opaque(x, y - 1) || !copy.opaque(x, y + 1)))
                set(x, y, c);
}

void Canvas::outlineOutside(uint8_t c)
{
    // Without the copy, each new outline pixel would count as opaque and the outline would spread
    // to the right and down.
    Canvas copy = *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!copy.opaque(x, y) && (copy.opaque(x - 1, y) || copy.opaque(x + 1, y) ||
                                       copy.opaque(x, y - 1) || copy.opaque(x, y + 1)))
                set(x, y, c);
}

uint8_t Canvas::dither(int x, int y, uint8_t a, uint8_t b, int level)
{
    // A cell takes b when its rank is below level. Level 2 picks ranks 0 and 1, which lie on a
    // diagonal and give a checkerboard.
    static const int kOrder[2][2] = {{0, 2}, {3, 1}};
    return kOrder[y & 1][x & 1] < level ? b : a;
}

Canvas Canvas::flipped() const
{
    Canvas out(w, h);
    out.draw(*this, 0, 0, true);
    return out;
}

Canvas Canvas::rotated(double degrees, double cx, double cy) const
{
    Canvas out(w, h);
    const double r = degrees * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Works backwards from each destination pixel to its source, so the result has no
            // holes. The size stays the same, and whatever turns past the border is lost.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double sx = cs * dx + sn * dy + cx, sy = -sn * dx + cs * dy + cy;
            out.set(x, y, get(int(std::floor(sx)), int(std::floor(sy))));
        }
    return out;
}

Canvas Canvas::crop(int x, int y, int cw, int ch) const
{
    // The window may reach past the source; those pixels come out clear.
    Canvas out(cw, ch);
    for (int yy = 0; yy < ch; ++yy)
        for (int xx = 0; xx < cw; ++xx) out.set(xx, yy, get(x + xx, y + yy));
    return out;
}

void shadeShape(Canvas& mask, const Ramp& r, bool outline, int lightRim, int darkRim)
{
    // Coverage is judged on the copy. The shadow wins over the light where both rims meet, and the
    // outline wins over both. With rims of 2, a row 8 pixels wide inside a tall block becomes
    // outline, light, four base, shadow, outline.
    Canvas copy = mask;
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x) {
            if (!copy.opaque(x, y)) continue;
            uint8_t v = r[2];
            bool lit = false, dark = false, top = false;
            for (int d = 1; d <= lightRim; ++d)
                if (!copy.opaque(x - d, y) || !copy.opaque(x, y - d)) lit = true;
            // With the outline on, the highlight survives only where the upper-left diagonal
            // neighbour is clear but the four direct neighbours are opaque.
            if (!copy.opaque(x, y - 1) || !copy.opaque(x - 1, y - 1)) top = true;
            for (int d = 1; d <= darkRim; ++d)
                if (!copy.opaque(x + d, y) || !copy.opaque(x, y + d)) dark = true;
            if (dark) v = r[1];
            else if (lit) v = top ? r[4] : r[3];
            mask.set(x, y, v);
        }
    if (outline) {
        Canvas shaded = mask;
        for (int y = 0; y < mask.h; ++y)
            for (int x = 0; x < mask.w; ++x)
                if (copy.opaque(x, y) && (!copy.opaque(x - 1, y) || !copy.opaque(x + 1, y) ||
                                          !copy.opaque(x, y - 1) || !copy.opaque(x, y + 1)))
                    shaded.set(x, y, r[0]);
        mask = shaded;
    }
}

void shadedEllipse(Canvas& c, double cx, double cy, double rx, double ry, const Ramp& r, bool outline)
{
    // A separate layer makes the outline follow the ellipse alone, not what is already on c.
    Canvas layer(c.w, c.h);
    for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
        for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
            double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            double d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            // Dot product of the position with the unit vector (-0.6, -0.8) towards the light. At
            // (-0.42, -0.56) it is 0.7 with d2 = 0.49, giving the highlight; the mirrored point
            // gives -0.7 and the shadow.
            double lit = -(0.6 * nx + 0.8 * ny);
            uint8_t v = r[2];
            if (lit > 0.55 && d2 > 0.15 && d2 < 0.75) v = r[4];
            else if (lit > 0.2) v = r[3];
            else if (lit < -0.45) v = r[1];
            layer.set(x, y, v);
        }
    if (outline) {
        Canvas copy = layer;
        for (int y = 0; y < layer.h; ++y)
            for (int x = 0; x < layer.w; ++x)
                if (copy.opaque(x, y) && (!copy.opaque(x - 1, y) || !copy.opaque(x + 1, y) ||
                                          !copy.opaque(x, y - 1) || !copy.opaque(x, y + 1)))
                    layer.set(x, y, r[0]);
    }
    c.draw(layer, 0, 0);
}
