// The bartender's five poses and the four pictures of a mug (full, empty, broken twice).
#include <cmath>

#include "Art.h"
#include "Figure.h"
#include "Layout.h"

namespace {

// Draws the bartender's frames and the mug's frames in layers from back to front. Most parts are
// first drawn as a mask on a canvas of their own, then painted onto the picture with a colour
// ramp. A pose picks the frame width, the body's column, the direction he faces and the joints of
// the arms; the head, arms and body are then placed from these. The values of Pose index the width
// and column tables and give the frame order, so all of these have to change together.
enum Pose { TapHold = 0, Push = 1, Dismay = 2, Cheer = 3, Stand = 4 };

// Column of the body's centre line in each pose's frame.
constexpr int kBodyCol[5] = {26, 48, 26, 35, 32};

// The joints are in pixels of the frame, with y growing downwards. Left and right are the
// picture's sides, not the man's own.
struct Rig {
    Pt shoulderL, elbowL, handL;   // the arm on the picture's left
    Pt shoulderR, elbowR, handR;   // the arm on the picture's right
    int facing;                    // -1 left, 0 front, 1 right
};

// Paints the sleeve, then the forearm, then the hand, so that each covers the end of the one
// before it at the elbow and the wrist. A fist is a slightly larger ball with two pixels of
// another skin tone.
void drawArm(Canvas& c, const ArtContext& a, Pt s, Pt e, Pt h, bool fist)
{
    const ArtPalette& p = a.pal;
    Canvas sleeve(c.w, c.h);
    capsule(sleeve, s, e, 5.0);
    // Rolled-up cuff.
    const Pt cuff{s.x + (e.x - s.x) * 1.05, s.y + (e.y - s.y) * 1.05};
    // The cuff runs on past the elbow by a twentieth of the upper arm, one pixel for an arm of 20,
    // and is a little thicker than the sleeve so that it stands out.
    capsule(sleeve, e, cuff, 5.2);
    paintPart(c, sleeve, ramp(p, "cloth"), 2, 2);
    Canvas fore(c.w, c.h);
    capsule(fore, e, h, 3.6);
    paintPart(c, fore, ramp(p, "skin"), 1, 1);
    paintBall(c, h.x, h.y, fist ? 4.6 : 4.2, fist ? 4.4 : 4.0, ramp(p, "skin"));
    if (fist) {
        c.set(int(h.x) - 1, int(h.y), p["skin1"]);
        c.set(int(h.x) + 1, int(h.y), p["skin1"]);
    }
}

// Builds the head around (hx, hy) and turns it by shifting parts: the head moves 2 pixels towards
// the side he faces and the face 3 more. With bx 26 and facing 1, hx is 28 and fx is 31. The row
// is fixed, so a caller that wants the head higher has to move the finished layer.
void drawHead(Canvas& c, const ArtContext& a, int bx, int facing, Pose pose)
{
    const ArtPalette& p = a.pal;
    const Ramp skin = ramp(p, "skin"), hair = ramp(p, "brown");
    const uint8_t ink = p["ink"], white = p["foam4"];
    const int hx = bx + facing * 2, hy = 17;
    // Ears.
    if (facing <= 0) paintBall(c, hx + 11, hy + 2, 2.8, 3.6, skin);
    // From the front both ears show; a turned head keeps only the one on the side it turns away
    // from. They are painted before the head, which covers their inner halves.
    if (facing >= 0) paintBall(c, hx - 11, hy + 2, 2.8, 3.6, skin);
    Canvas head(c.w, c.h);
    head.ellipse(hx, hy, 11.5, 12.5, 1);
    // A second ellipse, five rows lower, fills out the jaw.
    head.ellipse(hx, hy + 5, 10, 8, 1);
    paintPart(c, head, skin, 3, 2);
    // Hair: slicked back with a parting, and sideburns.
    Canvas h(c.w, c.h);
    h.ellipse(hx, hy - 7, 12, 7, 1);
    h.rect(hx - 12, hy - 7, hx - 10, hy - 2, 1);
    h.rect(hx + 10, hy - 7, hx + 12, hy - 2, 1);
    // Cuts the face out of the hair mask: from hy - 5 down, the columns up to 9 from the centre
    // are cleared, which leaves the sideburns at 10 to 12.
    for (int y = hy - 5; y < c.h; ++y)
        for (int x = hx - 9; x <= hx + 9; ++x) h.set(x, y, kClear);
    // A combed quiff over the forehead.
    h.ellipse(hx + 3 + facing * 2, hy - 11, 6, 3.5, 1);
    paintPart(c, h, hair, 2, 1);
    c.line(hx - 4 + facing * 2, hy - 13, hx - 7 + facing * 2, hy - 7, hair[3]);
    c.line(hx + 1 + facing * 2, hy - 13, hx + 6 + facing * 2, hy - 12, hair[3]);
    c.set(hx + 2 + facing * 2, hy - 14, hair[4]);
    const int fx = hx + facing * 3;  // the face's centre line
    // Eyes.
    const int ey = hy;
    for (int e = -1; e <= 1; e += 2) {
        const int ex = fx + e * 4;
        // No eyes or brows here: in this pose the right hand ends at the eye row, 3 columns from
        // the centre, and is painted over the face later.
        if (pose == Dismay) continue;
        // Three pixels form an arch, an eye closed in laughter, and the brow is left out.
        if (pose == Cheer) {
            c.set(ex - 1, ey + 1, ink);
            c.set(ex, ey, ink);
            c.set(ex + 1, ey + 1, ink);
            continue;
        }
        c.rect(ex - 1, ey - 1, ex + 1, ey + 2, white);
        // The pupil moves one pixel the way he looks; facing left it stands at ex - 1.
        const int px = ex + (facing > 0 ? 1 : (facing < 0 ? -1 : 0));
        c.rect(px, ey, px, ey + 2, ink);
        c.set(px + (facing >= 0 ? 1 : -1), ey + 1, ink);
        c.hline(ex - 2, ex + 2, ey - 3, hair[1]);
    }
    // Nose.
    paintBall(c, fx + facing * 1.5, hy + 5, 3.0, 2.6, skin);
    // Cheeks.
    c.set(fx - 7, hy + 6, p["blush"]);
    c.set(fx - 6, hy + 6, p["blush"]);
    c.set(fx + 6, hy + 6, p["blush"]);
    c.set(fx + 7, hy + 6, p["blush"]);
    // Mouth under the moustache.
    if (pose == Cheer) {
        Canvas m(c.w, c.h);
        m.ellipse(fx, hy + 11, 4, 3, 1);
        paintFlat(c, m, ink);
        c.hline(fx - 2, fx + 2, hy + 12, p["lip"]);
        c.hline(fx - 2, fx + 2, hy + 9, white);
    } else if (pose == Dismay) {
        c.hline(fx - 3, fx + 3, hy + 11, ink);
        c.set(fx - 4, hy + 12, ink);
        c.set(fx + 4, hy + 12, ink);
    } else {
        // A broad smile below the moustache.
        c.set(fx - 4, hy + 9, ink);
        c.hline(fx - 3, fx + 3, hy + 10, ink);
        c.set(fx + 4, hy + 9, ink);
        c.hline(fx - 2, fx + 2, hy + 11, p["lip"]);
        c.hline(fx - 1, fx + 1, hy + 12, ink);
    }
    // Handlebar moustache.
    Canvas must(c.w, c.h);
    // Each half is a thick stroke outwards and a thin tip turned three rows up. It comes after the
    // mouth so that it lies on top.
    capsule(must, {double(fx - 1), double(hy + 7.5)}, {double(fx - 6), double(hy + 7.5)}, 1.6);
    capsule(must, {double(fx + 1), double(hy + 7.5)}, {double(fx + 6), double(hy + 7.5)}, 1.6);
    capsule(must, {double(fx - 6), double(hy + 7.5)}, {double(fx - 9), double(hy + 4.5)}, 1.0);
    capsule(must, {double(fx + 6), double(hy + 7.5)}, {double(fx + 9), double(hy + 4.5)}, 1.0);
    paintPart(c, must, hair, 1, 1);
    c.set(fx - 3, hy + 7, hair[3]);
    c.set(fx + 2, hy + 7, hair[3]);
}

// Paints legs, the arm behind, shirt, apron, tie, head, props and the arms in front, in that
// order, since later parts cover earlier ones. The joints are offsets from the body's column bx
// and the shoulder row sy, so an arm moves along when either of them changes.
Canvas drawBartender(const ArtContext& a, Pose pose)
{
    const ArtPalette& p = a.pal;
    const int W = layout::kBartenderW[pose], H = layout::kBartenderH;
    const int bx = kBodyCol[pose];
    Canvas c(W, H);
    const int facing = pose == TapHold ? 1 : (pose == Push ? -1 : 0);
    const int lift = pose == TapHold ? -2 : 0;  // frame 0 is placed two rows lower on screen

    Rig r;
    // Row 36 for TapHold and 38 for the other poses.
    const double sy = 38 + lift;
    r.shoulderL = {bx - 14.0, sy};
    r.shoulderR = {bx + 14.0, sy};
    r.facing = facing;
    // Each pose has to set both elbows and both hands, because both arms are always drawn.
    switch (pose) {
    case Stand:
        r.elbowL = {bx - 22.0, sy + 13};
        r.handL = {bx - 14.0, sy + 23};
        r.elbowR = {bx + 22.0, sy + 13};
        r.handR = {bx + 14.0, sy + 23};
        break;
    case TapHold:
        r.elbowL = {bx - 21.0, sy + 13};
        r.handL = {bx - 13.0, sy + 23};
        r.elbowR = {bx + 22.0, sy + 6};
        r.handR = {bx + 17.0, sy + 13};
        break;
    case Push:
        r.elbowL = {bx - 22.0, sy + 9};
        r.handL = {bx - 15.0, sy + 17};
        r.elbowR = {bx + 21.0, sy + 13};
        r.handR = {bx + 14.0, sy + 23};
        break;
    case Dismay:
        r.elbowL = {bx - 20.0, sy + 14};
        r.handL = {bx - 17.0, sy + 27};
        r.elbowR = {bx + 16.0, sy + 4};
        r.handR = {bx + 3.0, sy - 21};
        break;
    case Cheer:
        r.elbowL = {bx - 24.0, sy - 10};
        r.handL = {bx - 23.0, sy - 29};
        r.elbowR = {bx + 22.0, sy + 13};
        r.handR = {bx + 14.0, sy + 23};
        break;
    }

    // Legs and shoes.
    const Ramp trousers = ramp(p, "lea"), shoes = ramp(p, "black");
    Canvas legs(W, H);
    // Only the hips move with lift; the ankles at row 96 and the shoes at row 100 stay put in each
    // pose.
    capsule(legs, {bx - 6.0, 74.0 + lift}, {bx - 7.0, 96.0}, 5.0);
    capsule(legs, {bx + 6.0, 74.0 + lift}, {bx + 7.0, 96.0}, 5.0);
    paintPart(c, legs, trousers, 2, 2);
    // The shoe on the side he faces is set two pixels further out.
    paintBall(c, bx - 8 - (facing < 0 ? 2 : 0), 100, 6, 3.2, shoes);
    paintBall(c, bx + 8 + (facing > 0 ? 2 : 0), 100, 6, 3.2, shoes);

    // Arms behind the body (facing away from them).
    const bool leftBehind = facing > 0, rightBehind = facing < 0;
    // These two tests and their opposites further down draw each arm exactly once, either here,
    // where the body covers part of it, or in front.
    if (leftBehind) drawArm(c, a, r.shoulderL, r.elbowL, r.handL, false);
    if (rightBehind) drawArm(c, a, r.shoulderR, r.elbowR, r.handR, false);

    // Body: white shirt, round belly, green apron, red bow tie.
    Canvas shirt(W, H);
    capsule(shirt, {bx - 10.0, 37.0 + lift}, {bx + 10.0, 37.0 + lift}, 6.5);
    shirt.rect(bx - 15, 38 + lift, bx + 15, 62 + lift, 1);
    // The belly shifts two pixels the way he faces, and the apron's ellipse below shifts with it.
    shirt.ellipse(bx + facing * 2, 60 + lift, 17, 15, 1);
    paintPart(c, shirt, ramp(p, "cloth"), 2, 2);
    Canvas apron(W, H);
    apron.ellipse(bx + facing * 2, 61 + lift, 15, 13, 1);
    apron.polygon({{bx - 10.0, 47.0 + lift}, {bx + 10.0, 47.0 + lift}, {bx + 15.0, 88}, {bx - 15.0, 88}}, 1);
    // Cuts the apron mask off straight at the row where the straps begin, 47, or 45 for TapHold.
    for (int y = 0; y < 47 + lift; ++y)
        for (int x = 0; x < W; ++x) apron.set(x, y, kClear);
    paintPart(c, apron, ramp(p, "green"), 2, 2);
    c.line(bx - 9, 47 + lift, bx - 6, 33 + lift, p["green1"]);
    c.line(bx + 9, 47 + lift, bx + 6, 33 + lift, p["green1"]);
    // Apron pocket and hem.
    c.hline(bx - 6, bx + 6, 68 + lift, p["green1"]);
    c.vline(bx - 6, 68 + lift, 76 + lift, p["green1"]);
    c.vline(bx + 6, 68 + lift, 76 + lift, p["green1"]);
    // No lift here, as the apron's lower edge at row 88 does not move either.
    c.hline(bx - 14, bx + 14, 86, p["green3"]);
    // Buttons of the shirt above the apron.
    c.set(bx, 41 + lift, p["cloth1"]);
    c.set(bx, 44 + lift, p["cloth1"]);
    Canvas tie(W, H);
    tie.polygon({{bx - 6.0, 30.0 + lift}, {double(bx), 33.0 + lift}, {bx - 6.0, 36.0 + lift}}, 1);
    tie.polygon({{bx + 6.0, 30.0 + lift}, {double(bx), 33.0 + lift}, {bx + 6.0, 36.0 + lift}}, 1);
    tie.ellipse(bx, 33 + lift, 2, 2, 1);
    paintPart(c, tie, ramp(p, "red"), 1, 1);

    // The head gets a layer of its own because drawHead knows nothing of lift. For TapHold the
    // whole layer is copied two rows up, which brings the head's centre from row 17 to 15.
    Canvas headLayer(W, H);
    drawHead(headLayer, a, bx, facing, pose);
    if (pose == TapHold) {
        Canvas shifted(W, H);
        shifted.draw(headLayer, 0, lift);
        headLayer = shifted;
    }
    c.draw(headLayer, 0, 0);

    // Props and the arms in front.
    if (pose == TapHold) {
        // The mug under the tap, a stream of beer running into it.
        drawMug(c, a, bx + 19, 59 + lift, 14, 18, MugState::Full, true);
        // The stream ends 18 rows above the mug's base, which is the height of its body, so beer
        // and rim meet.
        for (int y = 30 + lift; y <= 41 + lift; ++y) {
            c.set(bx + 26, y, p["beer3"]);
            c.set(bx + 27, y, p["beer2"]);
        }
    }
    // Has to come before the left arm: the hand at column 48 - 15 = 33 lies just right of the
    // body's columns 14 to 29, where the handle is, and is painted over it.
    if (pose == Push) drawMug(c, a, 14, 63, 16, 20, MugState::Full, false);
    if (!leftBehind) drawArm(c, a, r.shoulderL, r.elbowL, r.handL, pose == Cheer);
    if (!rightBehind) drawArm(c, a, r.shoulderR, r.elbowR, r.handR, false);
    if (pose == Dismay) {
        // Beads of sweat.
        for (int i = 0; i < 2; ++i) {
            // The first bead is at column 26 - 15 = 11, row 8; the second lies 3 columns further
            // left and 6 rows lower.
            Canvas d(W, H);
            d.ellipse(bx - 15 - i * 3, 8 + i * 6, 1.6, 2.4, 1);
            paintPart(c, d, ramp(p, "glass"), 1, 1);
        }
    }
    if (pose == Cheer) {
        // A little sparkle next to the fist.
        const int sx = int(r.handL.x) + 9, syy = int(r.handL.y) - 3;
        // Measured from the hand, so it follows the arm: here the centre is column 35 - 23 + 9 =
        // 21, row 38 - 29 - 3 = 6.
        c.hline(sx - 2, sx + 2, syy, p["yellow3"]);
        c.vline(sx, syy - 2, syy + 2, p["yellow3"]);
        c.set(sx, syy, p["yellow4"]);
    }
    return c;
}

// Kinds 0 and 1 share place and size, so the full and the empty mug line up. Kind 2 is the puddle
// with shards on it, and kind 3 is the shards with the handle.
Canvas drawGlass(const ArtContext& a, int kind)
{
    const ArtPalette& p = a.pal;
    Canvas c(layout::kGlassW, layout::kGlassH);
    const int base = layout::kGlassBaseRow;
    if (kind == 0) drawMug(c, a, 18, base, 18, 22, MugState::Full);
    if (kind == 1) drawMug(c, a, 18, base, 18, 22, MugState::Empty);
    if (kind == 2) {
        // A puddle of beer with foam, and drops still flying, all right of kSpillLeft.
        Canvas pud(c.w, c.h);
        pud.ellipse(40, base + 1, 13, 3.6, 1);
        pud.ellipse(31, base + 1.5, 4.5, 2.4, 1);
        pud.ellipse(49, base + 0.5, 4.5, 2.2, 1);
        paintPart(c, pud, ramp(p, "beer"), 1, 1);
        for (int x : {32, 37, 43, 48}) c.set(x, base, p["beer4"]);
        for (double fx : {31.0, 38.0, 45.0, 50.0}) {
            Canvas f(c.w, c.h);
            f.ellipse(fx, base - 0.5, 2.6, 1.6, 1);
            paintPart(c, f, ramp(p, "foam"), 1, 0);
        }
        const int drops[][2] = {{28, 26}, {31, 21}, {45, 22}, {50, 27}, {39, 18}, {34, 25}, {47, 17}};
        // Each drop is a block of 2 x 2 pixels that steps through four beer tones.
        for (auto& d : drops) {
            c.set(d[0], d[1], p["beer3"]);
            c.set(d[0] + 1, d[1], p["beer2"]);
            c.set(d[0], d[1] + 1, p["beer1"]);
            c.set(d[0] + 1, d[1] + 1, p["beer0"]);
        }
    }
    if (kind >= 2) {
        // Shards of glass, each with a glint, and the broken-off handle.
        const Ramp g = ramp(p, "glass");
        // The second point of each triangle must be its tip, because the glint below is placed
        // from it.
        const std::vector<std::vector<Pt>> emptyShards = {
            {{11, 35}, {16, 25}, {20, 35}},  {{22, 36}, {26, 21}, {32, 36}},
            {{33, 36}, {38, 27}, {42, 36}},  {{5, 37}, {8, 31}, {12, 37}},
            {{43, 37}, {48, 31}, {50, 38}},  {{17, 37}, {19, 33}, {23, 37}},
        };
        const std::vector<std::vector<Pt>> fullShards = {
            {{28, 36}, {31, 28}, {34, 36}},  {{34, 36}, {38, 22}, {43, 36}},
            {{43, 36}, {47, 28}, {51, 37}},  {{30, 37}, {32, 33}, {35, 37}},
            {{40, 37}, {42, 33}, {45, 37}},
        };
        const auto& shards = kind == 2 ? fullShards : emptyShards;
        for (const auto& s : shards) {
            Canvas sh(c.w, c.h);
            sh.polygon(s, 1);
            paintPart(c, sh, g, 2, 1);
            // Two rows below the tip, so a shard with its tip at (26, 21) gets its glint at (26,
            // 23).
            c.set(int(s[1].x), int(s[1].y) + 2, p["glass4"]);
        }
        if (kind == 3) {
            Canvas h(c.w, c.h);
            h.rect(33, 27, 39, 36, 1);
            h.rect(34, 29, 37, 34, kClear);
            h.rect(31, 27, 33, 29, 1);
            // Replaces the mask value by two glass tones, split at column 35. The outline has to
            // follow, or this loop would paint over it.
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    if (h.opaque(x, y)) h.set(x, y, x < 35 ? g[3] : g[2]);
            h.outlineInside(p["ink"]);
            c.draw(h, 0, 0);
        }
    }
    return c;
}

}  // namespace

// Frames 0 to 4 follow the values of Pose and frames 5 to 8 the kinds of drawGlass, so another
// pose added here would shift the mugs' frame numbers.
std::vector<Canvas> drawBartenderSet(const ArtContext& a)
{
    std::vector<Canvas> out;
    for (Pose pose : {TapHold, Push, Dismay, Cheer, Stand}) out.push_back(drawBartender(a, pose));
    for (int k = 0; k < 4; ++k) out.push_back(drawGlass(a, k));
    return out;
}
