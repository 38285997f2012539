// An 8-bit indexed drawing surface with the primitives the art is drawn with.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArtPalette.h"

// A material: outline, shadow, base, light and highlight indices (name0..name4 in the palette).
struct Ramp {
    uint8_t c[5] = {0, 0, 0, 0, 0};
    uint8_t operator[](int i) const { return c[i < 0 ? 0 : (i > 4 ? 4 : i)]; }
};
Ramp ramp(const ArtPalette& pal, const std::string& name);

struct Pt {
    double x, y;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h, uint8_t fill = kClear) : w(w), h(h), px(size_t(w) * h, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t get(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : kClear; }
    bool opaque(int x, int y) const { return get(x, y) != kClear; }
    void set(int x, int y, uint8_t c)
    {
        if (inside(x, y)) px[size_t(y) * w + x] = c;
    }
    // Inclusive rectangle.
    void rect(int x0, int y0, int x1, int y1, uint8_t c);
    void hline(int x0, int x1, int y, uint8_t c) { rect(x0, y, x1, y, c); }
    void vline(int x, int y0, int y1, uint8_t c) { rect(x, y0, x, y1, c); }
    void line(int x0, int y0, int x1, int y1, uint8_t c);
    // Pixels whose centres lie inside the ellipse.
    void ellipse(double cx, double cy, double rx, double ry, uint8_t c);
    void polygon(const std::vector<Pt>& pts, uint8_t c);
    // Copies the opaque pixels of src with its top-left corner at (x, y).
    void draw(const Canvas& src, int x, int y, bool flipX = false);
    // Replaces every opaque pixel by c (a silhouette).
    void tint(uint8_t c);
    // Opaque pixels that touch a clear pixel (4-neighbourhood) become c.
    void outlineInside(uint8_t c);
    // Clear pixels that touch an opaque pixel (4-neighbourhood) become c.
    void outlineOutside(uint8_t c);
    // Ordered 2x2 dither between a and b; level 0..4 is the share of b.
    static uint8_t dither(int x, int y, uint8_t a, uint8_t b, int level);
    Canvas flipped() const;
    // Nearest-neighbour rotation about (cx, cy), positive angles clockwise on screen.
    Canvas rotated(double degrees, double cx, double cy) const;
    Canvas crop(int x, int y, int cw, int ch) const;

    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

// A shape filled with a material and shaded as lit from the upper left: the rim towards the light
// gets the light tones, the far rim the shadow, the border the material's outline.
void shadeShape(Canvas& mask, const Ramp& r, bool outline = true, int lightRim = 2, int darkRim = 2);
// An ellipse shaded by its surface normal (round things: heads, barrels, lamps).
void shadedEllipse(Canvas& c, double cx, double cy, double rx, double ry, const Ramp& r,
                   bool outline = true);
