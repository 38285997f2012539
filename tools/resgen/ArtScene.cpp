// The bar background: back wall, floor, four counters, the doors, the kegs with their taps and
// the board of lives and score.
#include <cmath>
#include <tuple>

#include "Art.h"
#include "Figure.h"
#include "Layout.h"

using namespace layout;

namespace {

// Where the bartender's mug sits under the tap in pose A, relative to that pose's position:
// the spout of each lane's tap is drawn there.
constexpr int kSpoutDX = 20, kSpoutDY = -25;
int spoutX(int lane) { return kTapAX[lane] + kSpoutDX; }
int spoutY(int lane) { return kTapAY[lane] + kSpoutDY; }

int doorTop(int lane) { return kWalkY[lane] - 36; }
constexpr int kDoorHalf = 17;

// A cheap deterministic hash for texture.
uint32_t hash(int x, int y, int s = 0)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(s) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

void drawWall(Canvas& c, const ArtContext& a)
{
    const ArtPalette& p = a.pal;
    // Plaster with a soft mottle.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < c.w; ++x) {
            uint8_t v = p["wall2"];
            const uint32_t h = hash(x / 3, y / 3);
            if (h % 7 == 0) v = p["wall3"];
            if (h % 11 == 0) v = p["wall1"];
            c.set(x, y, v);
        }
    // Warm light from the lamps.
    for (int lx : {140, 262}) {
        for (int y = 6; y < 60; ++y)
            for (int x = lx - 40; x <= lx + 40; ++x) {
                const double d = std::hypot((x - lx) / 40.0, (y - 14) / 34.0);
                if (d < 0.55 && c.get(x, y) != p["wall4"]) c.set(x, y, Canvas::dither(x, y, p["wall3"], p["wall4"], d < 0.35 ? 4 : 2));
                else if (d < 1.0 && c.get(x, y) == p["wall1"]) c.set(x, y, p["wall2"]);
            }
    }
    // Ceiling beam.
    c.rect(0, 0, c.w - 1, 5, p["wood1"]);
    c.hline(0, c.w - 1, 5, p["wood0"]);
    c.hline(0, c.w - 1, 1, p["wood2"]);
    for (int x = 0; x < c.w; x += 53) c.vline(x, 0, 5, p["wood0"]);
    // Wainscot panelling behind the first counter.
    const int wy0 = 50, wy1 = counterBack(0);
    c.rect(0, wy0, c.w - 1, wy1, p["wood2"]);
    c.hline(0, c.w - 1, wy0, p["wood4"]);
    c.hline(0, c.w - 1, wy0 + 1, p["wood3"]);
    c.hline(0, c.w - 1, wy0 + 2, p["wood1"]);
    for (int x = 6; x < c.w; x += 26) {
        c.rect(x, wy0 + 6, x + 20, wy1 - 2, p["wood1"]);
        c.rect(x + 1, wy0 + 7, x + 20, wy1 - 2, p["wood3"]);
        c.rect(x + 2, wy0 + 8, x + 19, wy1 - 3, p["wood2"]);
        for (int y = wy0 + 9; y < wy1 - 3; y += 3) c.set(x + 5 + int(hash(x, y) % 12), y, p["wood1"]);
    }
}

void drawWindow(Canvas& c, const ArtContext& a, int x0, int y0, int w, int h)
{
    const ArtPalette& p = a.pal;
    c.rect(x0 - 3, y0 - 3, x0 + w + 2, y0 + h + 2, p["wood1"]);
    c.rect(x0 - 2, y0 - 2, x0 + w + 1, y0 + h + 1, p["wood3"]);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const double t = double(y - y0) / h;
            uint8_t v = t < 0.35 ? p["sky3"] : (t < 0.7 ? p["sky2"] : p["leaf2"]);
            if (t >= 0.6 && t < 0.7 && hash(x, y) % 3 == 0) v = p["leaf3"];
            if ((x - x0 + (y - y0)) % 9 == 0 && t < 0.6) v = p["sky4"];
            c.set(x, y, v);
        }
    // Leaded panes.
    c.vline(x0 + w / 2, y0, y0 + h - 1, p["wood1"]);
    c.hline(x0, x0 + w - 1, y0 + h / 2, p["wood1"]);
    c.hline(x0 - 4, x0 + w + 3, y0 + h + 3, p["wood4"]);
    c.hline(x0 - 4, x0 + w + 3, y0 + h + 4, p["wood1"]);
}

void drawLamp(Canvas& c, const ArtContext& a, int x, int y)
{
    const ArtPalette& p = a.pal;
    c.vline(x, 6, y - 5, p["ink"]);
    Canvas shade(c.w, c.h);
    shade.polygon({{x - 3.0, y - 5.0}, {x + 4.0, y - 5.0}, {x + 9.0, y + 2.0}, {x - 8.0, y + 2.0}}, 1);
    paintPart(c, shade, ramp(p, "brass"), 2, 1);
    c.rect(x - 4, y + 3, x + 4, y + 4, p["glow3"]);
    c.rect(x - 3, y + 5, x + 3, y + 5, p["glow2"]);
}

void drawBunting(Canvas& c, const ArtContext& a, int x0, int x1, int y)
{
    const ArtPalette& p = a.pal;
    const char* colours[] = {"red", "yellow", "green", "blue", "cloth"};
    int k = 0;
    for (int x = x0; x < x1; x += 10, ++k) {
        auto sag = [&](double xx) { const double t = (xx - x0) / double(x1 - x0); return y + 6 * 4 * t * (1 - t); };
        const double ya = sag(x), yb = sag(x + 10);
        c.line(x, int(ya), x + 10, int(yb), p["ink"]);
        Canvas flag(c.w, c.h);
        flag.polygon({{x + 1.0, ya + 1}, {x + 9.0, yb + 1}, {x + 5.0, (ya + yb) / 2 + 8}}, 1);
        paintPart(c, flag, ramp(p, colours[k % 5]), 1, 1);
    }
}

void drawFloor(Canvas& c, const ArtContext& a)
{
    const ArtPalette& p = a.pal;
    int y = counterBottom(0) - 4;
    int row = 0;
    while (y < c.h) {
        const int ph = 6 + row / 2;
        for (int yy = y; yy < y + ph && yy < c.h; ++yy)
            for (int x = 0; x < c.w; ++x) {
                uint8_t v = (row % 2) ? p["floor2"] : p["floor3"];
                if (yy == y) v = p["floor1"];
                else if (yy == y + 1) v = (row % 2) ? p["floor3"] : p["floor4"];
                else if (hash(x / 5, yy, row) % 9 == 0) v = p["floor2"];
                c.set(x, yy, v);
            }
        for (int j = 0; j < 6; ++j) {
            const int jx = int((hash(row, j) % 70) + j * 72);
            c.vline(jx, y + 1, std::min(c.h - 1, y + ph - 1), p["floor1"]);
        }
        y += ph;
        ++row;
    }
}

// One counter: the top in gentle perspective with a rounded front edge, the panelled walnut front
// with a brass foot rail and a dark plinth, and its shadow on the floor.
void drawCounter(Canvas& c, const ArtContext& a, int lane)
{
    const ArtPalette& p = a.pal;
    const int yb = counterBack(lane), yf = counterFront(lane), ybot = counterBottom(lane);
    const int xl = kCounterLeft[lane], xr = kCounterRight[lane];
    const int inset = 3 + lane / 2;
    // Shadow on the floor.
    for (int y = ybot + 1; y <= ybot + 5 && y < c.h; ++y)
        for (int x = xl + 1; x <= xr + 3; ++x)
            c.set(x, y, y <= ybot + 2 ? p["shade0"] : Canvas::dither(x, y, p["shade1"], c.get(x, y), y - ybot - 2));
    // Front: walnut with raised panels.
    c.rect(xl, yf + 1, xr, ybot, p["nut2"]);
    for (int x = xl; x <= xr; ++x)
        if (hash(x / 2, lane, 5) % 5 == 0) c.vline(x, yf + 3, ybot - 4, p["nut1"]);
    c.hline(xl, xr, yf + 2, p["nut0"]);
    c.hline(xl, xr, yf + 3, p["nut3"]);
    const int panelW = 28 + lane * 2, py0 = yf + 6, py1 = ybot - 7;
    const int count = (xr - xl - 8) / (panelW + 6);
    const int used = count * (panelW + 6) - 6, startX = xl + (xr - xl - used) / 2;
    for (int k = 0; k < count; ++k) {
        const int x = startX + k * (panelW + 6);
        // Bevel: light on the upper-left edges, dark on the lower-right; a plain field inside.
        c.rect(x, py0, x + panelW, py1, p["nut1"]);
        c.hline(x, x + panelW, py0, p["nut0"]);
        c.vline(x, py0, py1, p["nut0"]);
        c.hline(x + 1, x + panelW, py1, p["nut4"]);
        c.vline(x + panelW, py0 + 1, py1, p["nut4"]);
        c.rect(x + 2, py0 + 2, x + panelW - 2, py1 - 2, p["nut3"]);
        c.rect(x + 3, py0 + 3, x + panelW - 2, py1 - 2, p["nut2"]);
        for (int y = py0 + 4; y < py1 - 2; y += 2)
            c.set(x + 6 + int(hash(x, y, lane) % (panelW - 10)), y, p["nut1"]);
    }
    // Plinth and brass foot rail on little brackets.
    c.rect(xl, ybot - 2, xr, ybot, p["nut0"]);
    c.hline(xl, xr, ybot - 3, p["nut1"]);
    for (int x = xl + 10; x < xr - 4; x += 40) {
        c.rect(x, ybot - 6, x + 1, ybot - 3, p["brass1"]);
    }
    Canvas rail(c.w, c.h);
    capsule(rail, {xl + 2.0, ybot - 6.5}, {xr - 2.0, ybot - 6.5}, 1.7);
    paintPart(c, rail, ramp(p, "brass"), 1, 1);
    for (int x = xl + 6; x < xr - 6; x += 9) c.set(x, ybot - 7, p["brass4"]);
    // Top.
    Canvas top(c.w, c.h);
    top.polygon({{xl + inset + 0.0, yb + 0.0}, {xr - inset + 1.0, yb + 0.0}, {xr + 1.0, yf + 1.0}, {xl + 0.0, yf + 1.0}}, 1);
    for (int y = yb; y <= yf + 1; ++y)
        for (int x = xl; x <= xr; ++x) {
            if (!top.opaque(x, y)) continue;
            uint8_t v = p["oak2"];
            // Long streaks of grain along the boards.
            const int shift = int(hash(y, lane, 11) % 40);
            const int grain = int(hash((x + shift) / 29, y, lane) % 7);
            if (grain == 0) v = p["oak3"];
            if (grain == 1 && ((x + shift) % 29) > 3) v = p["oak1"];
            if (y == yb) v = p["oak1"];
            if (y == yf - 1) v = p["oak3"];
            if (y == yf) v = p["oak4"];
            if (y == yf + 1) v = p["oak1"];
            top.set(x, y, v);
        }
    // Reflections of the lamps on the polished top.
    for (int x = xl + 14; x < xr - 14; ++x) {
        const int k = (x + lane * 17) % 90;
        if (k < 14) top.set(x, yb + 2 + (yf - yb) / 3, k < 4 || k > 10 ? p["oak3"] : p["oak4"]);
    }
    c.draw(top, 0, 0);
    c.line(xl, yf + 1, xl + inset, yb, p["oak0"]);
    c.line(xr, yf + 1, xr - inset, yb, p["oak0"]);
    c.hline(xl + inset, xr - inset, yb - 1, p["ink"]);
    c.hline(xl, xr, yf + 2, p["ink"]);
    c.vline(xl, yf + 2, ybot, p["ink"]);
    c.vline(xr, yf + 2, ybot, p["ink"]);
    c.vline(xr - 1, yf + 3, ybot - 3, p["nut1"]);
    c.vline(xl + 1, yf + 3, ybot - 3, p["nut3"]);
}

// Timber framing over a plaster area: posts, a rail and a brace.
void drawTimber(Canvas& c, const ArtContext& a, int x0, int y0, int x1, int y1)
{
    const ArtPalette& p = a.pal;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) c.set(x, y, hash(x / 3, y / 3, 7) % 6 == 0 ? p["wall3"] : p["wall2"]);
    auto beam = [&](int bx0, int by0, int bx1, int by1) {
        c.rect(bx0, by0, bx1, by1, p["wood1"]);
        c.hline(bx0, bx1, by0, p["wood2"]);
        c.vline(bx0, by0, by1, p["wood2"]);
    };
    beam(x0, y0, x1, y0 + 2);
    beam(x0, y0, x0 + 2, y1);
    beam(x1 - 2, y0, x1, y1);
}

// A doorway at the left end of a lane, open onto the sunny street. The lanes below the first get
// a little timber-framed entrance with a tiled roof, standing in front of the lane above.
void drawDoor(Canvas& c, const ArtContext& a, int lane)
{
    const ArtPalette& p = a.pal;
    // The lower doorways open just left of the counter above, so that counter hides none of
    // them; a guest standing at the door x steps out past the right jamb.
    const int cx = lane == 0 ? kDoorX[0] : kCounterLeft[lane - 1] - 2 - kDoorHalf;
    const int x0 = cx - kDoorHalf, x1 = cx + kDoorHalf;
    const int y0 = doorTop(lane), y1 = counterBack(lane) + 2;
    const int wallRight = x1 + 6;
    if (lane > 0) {
        const int wy0 = y0 - 8, wy1 = counterBottom(lane);
        drawTimber(c, a, 0, wy0, wallRight, wy1);
        // A short brace in the corner left of the door.
        if (x0 - 6 > 10)
            for (int k = 0; k < 3; ++k) c.line(3, wy0 + 12 + k, 12 - k, wy0 + 3, p["wood1"]);
        c.vline(wallRight, wy0, wy1, p["ink"]);
        // A heavier lintel beam over the entrance.
        c.rect(0, wy0, wallRight, wy0 + 3, p["wood1"]);
        c.hline(0, wallRight, wy0, p["wood3"]);
        c.hline(0, wallRight, wy0 + 4, p["wood0"]);
    } else {
        drawTimber(c, a, 0, y0 - 8, wallRight, counterBack(0) + 1);
    }
    // Frame.
    Canvas frame(c.w, c.h);
    frame.rect(x0 - 4, y0 + 4, x1 + 4, y1, 1);
    frame.ellipse(cx, y0 + 6, kDoorHalf + 4, 10, 1);
    paintPart(c, frame, ramp(p, "wood"), 2, 2);
    // Opening with the street beyond.
    Canvas hole(c.w, c.h);
    hole.rect(x0, y0 + 6, x1, y1, 1);
    hole.ellipse(cx, y0 + 7, kDoorHalf, 7.5, 1);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            if (!hole.opaque(x, y)) continue;
            const double t = double(y - y0) / (y1 - y0);
            uint8_t v = t < 0.45 ? p["sky3"] : (t < 0.62 ? p["sky2"] : p["leaf2"]);
            if (t < 0.3 && hash(x / 4, y / 2, 6) % 5 == 0) v = p["sky4"];  // clouds
            if (t >= 0.55 && t < 0.7 && hash(x, y, 3) % 3 == 0) v = p["leaf3"];
            if (t >= 0.62 && hash(x / 2, y / 2, 4) % 4 == 0) v = p["leaf1"];
            if (t >= 0.82) v = hash(x / 3, y, 8) % 3 ? p["floor3"] : p["floor4"];
            c.set(x, y, v);
        }
    // The door leaf, swung open against the left jamb.
    Canvas leaf(c.w, c.h);
    leaf.polygon({{x0 + 0.0, y0 + 6.0}, {x0 + 9.0, y0 + 10.0}, {x0 + 9.0, y1 - 2.0}, {x0 + 0.0, y1 + 0.0}}, 1);
    paintPart(c, leaf, ramp(p, "green"), 1, 1);
    c.vline(x0 + 5, y0 + 12, y1 - 4, p["green1"]);
    c.set(x0 + 7, (y0 + y1) / 2, p["brass3"]);
    // A lantern above the door.
    Canvas lamp(c.w, c.h);
    lamp.rect(cx - 2, y0 - 5, cx + 2, y0 + 1, 1);
    paintPart(c, lamp, ramp(p, "brass"), 1, 1);
    c.set(cx, y0 - 3, p["glow3"]);
    c.set(cx, y0 - 2, p["glow3"]);
    c.set(cx, y0 - 1, p["glow2"]);
}

// The back bar behind the taps: a wall of vertical boards that holds the keg shelves.
void drawBackBar(Canvas& c, const ArtContext& a)
{
    const ArtPalette& p = a.pal;
    const int x0 = 338, y0 = 6, y1 = counterBottom(3) - 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x < c.w; ++x) {
            const int k = (x - x0) % 8;
            uint8_t v = k == 0 ? p["wood0"] : (k == 1 ? p["wood2"] : (k == 7 ? p["wood1"] : p["wood1"]));
            if (k >= 2 && k <= 6 && hash(x / 8, y / 5, 12) % 9 == 0) v = p["wood0"];
            if (k >= 2 && k <= 5 && (hash(x / 8, y / 23, 13) % 4 == 0)) v = p["wood2"];
            c.set(x, y, v);
        }
    // Trim at the top and a skirting board at the floor.
    c.rect(x0 - 2, y0, c.w - 1, y0 + 3, p["wood3"]);
    c.hline(x0 - 2, c.w - 1, y0 + 4, p["wood0"]);
    c.rect(x0, y1 - 3, c.w - 1, y1, p["wood0"]);
    c.hline(x0, c.w - 1, y1 - 4, p["wood2"]);
    c.vline(x0 - 1, y0, y1, p["ink"]);
    c.vline(x0, y0 + 5, y1 - 4, p["wood3"]);
}

// Small things on the floor in front of the bar: a crate of bottles and a sleeping dog.
void drawFloorThings(Canvas& c, const ArtContext& a)
{
    const ArtPalette& p = a.pal;
    // Bottles first, then the crate in front of them.
    for (int i = 0; i < 5; ++i) {
        const int bx = 12 + i * 8;
        Canvas b(c.w, c.h);
        b.rect(bx, 266, bx + 4, 278, 1);
        b.rect(bx + 1, 261, bx + 3, 266, 1);
        paintPart(c, b, ramp(p, "green"), 1, 1);
        c.set(bx + 1, 262, p["green4"]);
        c.rect(bx + 1, 260, bx + 3, 261, p["brass2"]);
    }
    Canvas crate(c.w, c.h);
    crate.rect(6, 271, 54, 299, 1);
    paintPart(c, crate, ramp(p, "wood"), 2, 2);
    for (int y : {279, 288}) {
        c.hline(7, 53, y, p["wood1"]);
        c.hline(7, 53, y + 1, p["wood3"]);
    }
    c.rect(24, 274, 36, 277, p["wood1"]);  // hand hold
    // The dog: a dachshund asleep on the planks.
    const Ramp fur = ramp(p, "ginger");
    Canvas tail(c.w, c.h);
    capsule(tail, {176, 285}, {186, 279}, 1.6);
    paintPart(c, tail, fur, 1, 1);
    Canvas body(c.w, c.h);
    body.ellipse(158, 284, 19, 7, 1);
    paintPart(c, body, fur, 2, 2);
    for (int lx : {144, 168}) paintBall(c, lx, 290, 4, 2.2, fur);
    Canvas head(c.w, c.h);
    head.ellipse(136, 283, 7, 5.5, 1);
    head.ellipse(128, 286, 5, 3.2, 1);
    paintPart(c, head, fur, 2, 1);
    c.set(123, 285, p["ink"]);
    c.set(124, 285, p["ink"]);
    c.set(123, 284, p["black3"]);
    c.hline(133, 136, 282, p["ink"]);  // the closed eye
    Canvas ear(c.w, c.h);
    ear.ellipse(140, 285, 3, 5, 1);
    paintPart(c, ear, ramp(p, "brown"), 1, 1);
    // A red collar, and the snoring.
    c.vline(143, 279, 287, p["red2"]);
    c.vline(144, 279, 287, p["red1"]);
    c.set(143, 287, p["brass3"]);
    const uint8_t z = p["cloth3"];
    for (auto [zx, zy, s] : {std::tuple{130, 271, 3}, {136, 264, 4}}) {
        c.hline(zx, zx + s, zy, z);
        c.line(zx + s, zy, zx, zy + s, z);
        c.hline(zx, zx + s, zy + s, z);
    }
}

// The keg of a lane with its brass tap; the spout sits where the bartender holds the mug.
void drawKeg(Canvas& c, const ArtContext& a, int lane)
{
    const ArtPalette& p = a.pal;
    const int sx = spoutX(lane), sy = spoutY(lane);
    const int bw = 26 + lane * 2, bh = 32 + lane * 3;
    const int bx0 = sx + 7, by1 = sy + 6, by0 = by1 - bh;
    // Shelf under the keg.
    Canvas shelf(c.w, c.h);
    shelf.rect(bx0 - 4, by1 + 1, c.w - 1, by1 + 4, 1);
    paintPart(c, shelf, ramp(p, "wood"), 1, 1);
    Canvas bracket(c.w, c.h);
    bracket.polygon({{bx0 + 2.0, by1 + 5.0}, {bx0 + 8.0, by1 + 5.0}, {bx0 + 8.0, by1 + 11.0}}, 1);
    paintPart(c, bracket, ramp(p, "wood"), 1, 1);
    // Barrel with bulging staves and steel hoops.
    Canvas keg(c.w, c.h);
    for (int y = by0; y <= by1; ++y) {
        const double t = double(y - by0) / bh;
        const double bulge = 2.5 * std::sin(t * M_PI);
        keg.rect(int(bx0 + 2 - bulge), y, int(bx0 + bw - 2 + bulge), y, 1);
    }
    Canvas shaded = keg;
    shadeShape(shaded, ramp(p, "wood"), true, 3, 3);
    for (int y = by0 + 1; y < by1; ++y)
        for (int x = bx0; x < bx0 + bw + 3; ++x)
            if (keg.opaque(x, y) && (x - bx0) % 6 == 0 && shaded.get(x, y) != p["wood0"]) shaded.set(x, y, p["wood1"]);
    for (double t : {0.16, 0.5, 0.84}) {
        const int hy = by0 + int(t * bh);
        for (int x = bx0 - 3; x < bx0 + bw + 4; ++x)
            if (keg.opaque(x, hy)) {
                shaded.set(x, hy, p["steel2"]);
                shaded.set(x, hy + 1, p["steel1"]);
                if (keg.opaque(x, hy - 1)) shaded.set(x, hy - 1, p["steel3"]);
            }
    }
    c.draw(shaded, 0, 0);
    // Tap: a pipe from the barrel, the spout turning down, a black lever with a brass cap.
    const int ty = sy - 6;
    Canvas tap(c.w, c.h);
    tap.rect(sx - 1, ty - 1, bx0 + 3, ty + 2, 1);
    tap.rect(sx - 2, ty - 1, sx + 2, sy, 1);
    paintPart(c, tap, ramp(p, "brass"), 1, 1);
    c.set(sx, sy, p["brass0"]);
    Canvas lever(c.w, c.h);
    capsule(lever, {sx + 2.0, ty - 2.0}, {sx + 4.0, ty - 10.0}, 1.5);
    paintPart(c, lever, ramp(p, "black"), 1, 1);
    paintBall(c, sx + 4, ty - 11, 2.2, 2.2, ramp(p, "brass"));
}

void drawBoard(Canvas& c, const ArtContext& a)
{
    const ArtPalette& p = a.pal;
    const int x0 = kBoardX, y0 = kBoardY;
    Canvas frame(c.w, c.h);
    frame.rect(x0, y0, c.w - 1, c.h - 1 + 4, 1);
    paintPart(c, frame, ramp(p, "wood"), 1, 1);
    c.rect(x0 + 4, y0 + 4, c.w - 1, c.h - 1, p["slate2"]);
    // Chalk dust, kept away from the digits' strip.
    for (int y = y0 + 5; y < kScoreY - 1; ++y)
        for (int x = x0 + 5; x < c.w; ++x)
            if (hash(x, y, 9) % 23 == 0) c.set(x, y, p["slate3"]);
    c.hline(x0 + 4, c.w - 1, y0 + 4, p["slate0"]);
    c.vline(x0 + 4, y0 + 4, c.h - 1, p["slate0"]);
    // Labels in both languages: the level on the left, a chalk line, lives and score.
    const uint8_t chalk = p["chalk"], dim = p["chalkdim"];
    drawText(c, a.small, "STUFE", x0 + 9, 265, 1, chalk);
    drawText(c, a.small, "LEVEL", x0 + 9, 272, 1, dim);
    for (int y = y0 + 8; y < c.h - 3; y += 2) c.set(kBoardRule, y, dim);
    drawText(c, a.small, "LEBEN", 305, 265, 1, chalk);
    drawText(c, a.small, "LIVES", 305, 272, 1, dim);
    drawText(c, a.small, "PUNKTE", 305, 285, 1, chalk);
    drawText(c, a.small, "SCORE", 305, 292, 1, dim);
    // The three empty places of the lives.
    for (int i = 0; i < 3; ++i) {
        Canvas m(kLifeW, kLifeH);
        drawMug(m, a, 1, 18, 12, 14, MugState::Grey);
        c.draw(m, kLifeX[i], kLifeY);
    }
}

}  // namespace

int drawText(Canvas& c, const BitmapFont& f, const std::string& text, int x, int y, int scale,
             uint8_t colour, int gap)
{
    const int start = x;
    for (unsigned char ch : text) {
        const auto* g = f.glyph(ch);
        if (!g) continue;
        int gw = 0;
        const int rise = int(g->size()) - f.height();  // rows above the capital height
        for (size_t r = 0; r < g->size(); ++r) {
            gw = std::max(gw, int((*g)[r].size()));
            const int gy = y + (int(r) - rise) * scale;
            for (size_t col = 0; col < (*g)[r].size(); ++col)
                if ((*g)[r][col] == '#')
                    c.rect(x + int(col) * scale, gy, x + int(col + 1) * scale - 1, gy + scale - 1, colour);
        }
        // Enlarged glyphs get their diagonal steps bridged, so strokes stay solid.
        if (scale >= 2) {
            auto set = [&](int row, int col) {
                return row >= 0 && col >= 0 && size_t(row) < g->size() && size_t(col) < (*g)[size_t(row)].size() &&
                       (*g)[size_t(row)][size_t(col)] == '#';
            };
            for (int r = 0; r + 1 < int(g->size()); ++r)
                for (int col = 0; col < gw + 1; ++col)
                    for (int d = -1; d <= 1; d += 2) {
                        if (!set(r, col) || !set(r + 1, col + d) || set(r, col + d) || set(r + 1, col)) continue;
                        const double half = scale / 2.0;
                        const double ax = x + col * scale + half, ay = y + (r - rise) * scale + half;
                        capsule(c, {ax, ay}, {ax + d * scale, ay + scale}, half * 0.75, colour);
                    }
        }
        x += (gw + gap) * scale;
    }
    return x - start - gap * scale;
}

Canvas drawBackground(const ArtContext& a)
{
    const ArtPalette& p = a.pal;
    Canvas c(kBackgroundW, kBackgroundH, p["wall2"]);
    drawFloor(c, a);
    drawWall(c, a);
    drawWindow(c, a, 120, 12, 30, 26);
    drawWindow(c, a, 244, 12, 30, 26);
    drawBunting(c, a, 88, 220, 6);
    drawBunting(c, a, 220, 340, 6);
    drawLamp(c, a, 197, 16);
    // Right wall behind the kegs.
    drawBackBar(c, a);
    for (int lane = 0; lane < 4; ++lane) drawKeg(c, a, lane);
    // Entrances first, the counters over them: every guest is then cut off by its own counter,
    // also while standing in the doorway.
    for (int lane = 0; lane < 4; ++lane) drawDoor(c, a, lane);
    for (int lane = 0; lane < 4; ++lane) drawCounter(c, a, lane);
    drawFloorThings(c, a);
    drawBoard(c, a);
    return c;
}
