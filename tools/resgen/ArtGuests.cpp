// The guests: five looks, each walking (two pictures) and drinking, seen from the waist up.
#include <cmath>

#include "Art.h"
#include "Figure.h"
#include "Layout.h"

namespace {

// Builds fifteen guest pictures, one for each pairing of five looks with three poses, by painting
// shapes back to front on a canvas per picture. drawGuests walks the pairs and drawGuest assembles
// a figure: far arm, body, head, then the near arm, with the mug under that arm when the guest
// drinks. The order matters because later parts cover the roots of earlier ones. A look's number
// picks its colour names from kLooks and also its branch in the head, body and sleeve code, so the
// table and those branches must be changed together.
enum Pose { WalkA, WalkB, Drink };

// The strings are palette names that ramp() turns into a row of shades, so recolouring a guest
// means changing the table and not the drawing code.
struct Look {
    const char* skin;
    // Colours the torso, and the sleeves too except for looks 1 and 4, where drawArm picks another
    // ramp.
    const char* shirt;
    // Also used for brows, beards and moustaches, so these match the hair on the head.
    const char* hair;
};

// Looks 0..3 are regulars; look 4 the costume guest of the festival levels.
const Look kLooks[5] = {
    {"skin", "cloth", "brown"},   // hunter's hat, braces, moustache
    {"skin", "red", "blond"},     // braids and a dirndl
    {"skin", "blue", "grey"},     // grandpa with beard and glasses
    {"tan", "orange", "black"},   // curly hair, striped shirt
    {"skin", "red", "ginger"},    // horned helmet and a braided beard
};

// Tells drawHead where the head sits and which expression to draw. Face, hair and hat are placed
// by offsets from the centre, so changing hx and hy moves them together.
struct Face {
    int hx, hy;       // head centre
    bool tilt;        // head back, drinking
};

// Paints from back to front: back hair, ear, skull, features, then the hair, beard and hat of the
// look, which may cover features drawn before. A tilted head lifts nose, eyes, brows and mouth by
// one pixel while hair and hats keep their offsets; that small shift makes the face look raised.
void drawHead(Canvas& c, const ArtContext& a, const Look& lk, int look, Face f)
{
    const ArtPalette& p = a.pal;
    const Ramp skin = ramp(p, lk.skin), hair = ramp(p, lk.hair);
    const int hx = f.hx, hy = f.hy;
    // Hair behind the head (braids, back hair) comes first.
    if (look == 1) {
        Canvas back(c.w, c.h);
        back.ellipse(hx - 4, hy + 1, 9, 11, 1);
        paintPart(c, back, hair);
        Canvas braid(c.w, c.h);
        // Five overlapping blobs, each 4.2 lower and 0.6 further left than the last, run from
        // (hx-10, hy+12) to about (hx-12, hy+29). The bow at hy+33 then closes the end of the
        // braid.
        for (int i = 0; i < 5; ++i) braid.ellipse(hx - 10 - i * 0.6, hy + 12 + i * 4.2, 3.0, 2.6, 1);
        paintPart(c, braid, hair, 1, 1);
        for (int i = 0; i < 5; ++i) c.set(int(hx - 10 - i * 0.6), hy + 12 + i * 4 + 1, hair[1]);
        Canvas bow(c.w, c.h);
        bow.ellipse(hx - 14, hy + 33, 2.5, 2, 1);
        bow.ellipse(hx - 10, hy + 33, 2.5, 2, 1);
        paintPart(c, bow, ramp(p, "red"), 1, 1);
    }
    // Ear and head.
    paintBall(c, hx - 8, hy + 2, 2.6, 3.4, skin);
    c.set(hx - 8, hy + 2, skin[1]);
    Canvas head(c.w, c.h);
    head.ellipse(hx, hy, 10.5, 11.5, 1);
    head.ellipse(hx + 2, hy + 6, 8.5, 6.5, 1);  // cheeks and chin
    paintPart(c, head, skin, 3, 2);
    // Nose.
    paintBall(c, hx + 10, hy + 3 - (f.tilt ? 1 : 0), 3.0, 2.6, skin);
    c.set(hx + 11, hy + 4 - (f.tilt ? 1 : 0), skin[1]);
    // Cheek.
    c.set(hx + 7, hy + 6, p["blush"]);
    c.set(hx + 8, hy + 6, p["blush"]);
    c.set(hx + 7, hy + 7, p["blush"]);
    c.set(hx + 1, hy + 6, p["blush"]);
    // Eyes.
    const uint8_t ink = p["ink"], white = p["foam4"];
    const int ey = hy - 1 - (f.tilt ? 1 : 0);
    for (int e = 0; e < 2; ++e) {
        const int ex = hx + 1 + e * 6;
        if (f.tilt) {  // closed, happy
            c.set(ex - 1, ey + 1, ink);
            c.set(ex, ey, ink);
            c.set(ex + 1, ey, ink);
            c.set(ex + 2, ey + 1, ink);
        } else {
            // The white is three wide and four high, and the two-wide pupil fills its lower right,
            // so the guest looks to the right. The pixel at (ex, ey) is a glint, and the skin
            // pixel rounds off the upper left corner.
            c.rect(ex - 1, ey - 1, ex + 1, ey + 2, white);
            c.rect(ex, ey, ex + 1, ey + 2, ink);
            c.set(ex, ey, white);
            c.set(ex - 1, ey - 1, skin[1]);
        }
    }
    // Brows.
    if (look != 4) {
        const uint8_t b = hair[1];
        c.hline(hx, hx + 2, ey - 3, b);
        c.hline(hx + 6, hx + 8, ey - 3, b);
        // Grandpa's lighter brows are one pixel longer at both ends and so cover the dark pair
        // just drawn.
        if (look == 2) {
            c.hline(hx - 1, hx + 3, ey - 3, hair[3]);
            c.hline(hx + 5, hx + 9, ey - 3, hair[3]);
        }
    }
    // Mouth.
    const int my = hy + 7 - (f.tilt ? 1 : 0);
    if (f.tilt) {
        c.rect(hx + 4, my, hx + 7, my + 1, ink);
    } else {
        c.set(hx + 2, my - 1, ink);
        c.hline(hx + 3, hx + 6, my, ink);
        c.set(hx + 7, my - 1, ink);
        c.hline(hx + 4, hx + 5, my + 1, p["lip"]);
    }

    // Hair, hats and beards.
    switch (look) {
    case 0: {
        Canvas h(c.w, c.h);
        h.ellipse(hx - 3, hy - 5, 8.5, 7, 1);
        h.rect(hx - 9, hy - 5, hx - 5, hy + 3, 1);
        Canvas cut = h;
        // Clears the hair right of hx-4 and below hy-4 to free the face. With the head at (33, 22)
        // that is x from 30 and y from 19 on; the sideburn, which ends at hx-5, stays.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (cut.opaque(x, y) && x > hx - 4 && y > hy - 4) h.set(x, y, kClear);
        paintPart(c, h, hair, 1, 1);
        // Moustache.
        Canvas m(c.w, c.h);
        capsule(m, {double(hx + 3), double(hy + 5.5)}, {double(hx + 12), double(hy + 5.5)}, 1.8);
        m.set(hx + 13, hy + 4, 1);
        m.set(hx + 2, hy + 4, 1);
        paintPart(c, m, hair, 1, 1);
        // Hunter's hat with a tuft of chamois hair in a brass holder.
        Canvas tuft(c.w, c.h);
        // Five strands fan out from one root, with tips two pixels apart and the outer two ending
        // three pixels lower. On the drinking head, where hy is 21, the middle tips reach y 1, so
        // a taller tuft would run off the canvas.
        for (int i = 0; i < 5; ++i)
            capsule(tuft, {double(hx - 8), double(hy - 12)}, {double(hx - 15 + i * 2), double(hy - 20 + (i == 0 || i == 4 ? 3 : 0))}, 1.3);
        paintPart(c, tuft, ramp(p, "black"), 1, 1);
        for (int i = 1; i < 4; ++i) c.set(hx - 15 + i * 2, hy - 19, p["grey3"]);
        c.set(hx - 11, hy - 18, p["grey4"]);
        Canvas crown(c.w, c.h);
        // Painted after the tuft, so the hat hides part of its root; the brim follows later and
        // covers the crown's lower edge.
        crown.polygon({{double(hx - 9), double(hy - 9)}, {double(hx - 6), double(hy - 20)},
                       {double(hx + 6), double(hy - 20)}, {double(hx + 9), double(hy - 9)}}, 1);
        paintPart(c, crown, ramp(p, "green"));
        c.rect(hx - 8, hy - 12, hx + 8, hy - 11, p["red2"]);
        c.hline(hx - 8, hx + 8, hy - 12, p["red3"]);
        c.set(hx - 3, hy - 20, p["green0"]);
        c.set(hx + 3, hy - 20, p["green0"]);
        Canvas brim(c.w, c.h);
        capsule(brim, {double(hx - 13), double(hy - 9)}, {double(hx + 14), double(hy - 9)}, 2.0);
        paintPart(c, brim, ramp(p, "green"), 1, 1);
        break;
    }
    case 1: {
        Canvas h(c.w, c.h);
        // A cap of hair around the skull, from which the loop below removes the part over the face
        // before the fringe is added.
        h.ellipse(hx - 1, hy - 5, 11.5, 8.5, 1);
        for (int y = hy - 1; y < c.h; ++y)
            for (int x = hx - 2; x < c.w; ++x) h.set(x, y, kClear);
        // Fringe.
        h.ellipse(hx + 4, hy - 6, 7, 3.5, 1);
        paintPart(c, h, hair, 2, 1);
        c.set(hx + 2, hy - 4, hair[1]);
        c.set(hx + 6, hy - 4, hair[1]);
        // Lashes and lips.
        c.set(hx + 3, ey - 2, ink);
        c.set(hx + 9, ey - 2, ink);
        // Recolours the mouth drawn above. On the closed mouth it replaces the whole ink line; on
        // the open one it covers the upper row except for its right end.
        c.hline(hx + 3, hx + 6, my, p["lip"]);
        // A flower in the hair.
        Canvas fl(c.w, c.h);
        fl.ellipse(hx - 5, hy - 12, 2.6, 2.6, 1);
        paintPart(c, fl, ramp(p, "red"), 1, 1);
        c.set(hx - 5, hy - 12, p["yellow3"]);
        break;
    }
    case 2: {
        // Bald crown with a shine, grey fringe, beard and glasses.
        c.set(hx - 2, hy - 9, skin[4]);
        c.set(hx - 1, hy - 9, skin[4]);
        c.set(hx - 3, hy - 8, skin[4]);
        Canvas fr(c.w, c.h);
        fr.ellipse(hx - 8, hy - 1, 4, 5.5, 1);
        fr.ellipse(hx - 5, hy - 6, 3, 2.5, 1);
        paintPart(c, fr, hair, 1, 1);
        Canvas beard(c.w, c.h);
        beard.polygon({{double(hx - 4), double(hy + 3)}, {double(hx + 13), double(hy + 4)},
                       {double(hx + 11), double(hy + 13)}, {double(hx + 4), double(hy + 17)},
                       {double(hx - 3), double(hy + 12)}}, 1);
        // The beard hides the mouth drawn earlier, so a slit is cut into its mask and the mouth is
        // drawn again at hy+8. This row is the same for both head positions.
        for (int x = hx + 3; x <= hx + 8; ++x) beard.set(x, hy + 8, kClear);
        paintPart(c, beard, hair, 2, 1);
        c.hline(hx + 4, hx + 7, hy + 8, ink);
        c.hline(hx + 4, hx + 7, hy + 9, p["lip"]);
        Canvas must(c.w, c.h);
        capsule(must, {double(hx + 3), double(hy + 6)}, {double(hx + 12), double(hy + 6)}, 1.7);
        paintPart(c, must, hair, 1, 1);
        // The frames are built around open eyes and are left out when the eyes are closed for
        // drinking. Each one is centred on the same ex as its eye, so a change to the eye spacing
        // must be made in both loops.
        if (!f.tilt) {
            for (int e = 0; e < 2; ++e) {
                const int ex = hx + 1 + e * 6;
                c.hline(ex - 2, ex + 2, ey - 2, ink);
                c.hline(ex - 2, ex + 2, ey + 3, ink);
                c.vline(ex - 2, ey - 2, ey + 3, ink);
                c.vline(ex + 2, ey - 2, ey + 3, ink);
                c.set(ex - 1, ey - 1, p["glass4"]);
            }
            // The earpiece starts at the left edge of the first lens, hx-1, and runs back to the
            // ear.
            c.hline(hx - 6, hx - 1, ey, ink);
        }
        break;
    }
    case 3: {
        Canvas h(c.w, c.h);
        // Offsets of the curls from the head centre. The same table places the highlights further
        // down, so a curl that is moved takes its highlight along.
        const double curls[][2] = {{-8, -6}, {-4, -10}, {1, -11}, {6, -10}, {10, -7},
                                   {-10, -1}, {-9, 3}, {-2, -8}, {4, -7}};
        for (auto& cu : curls) h.ellipse(hx + cu[0], hy + cu[1], 4.2, 3.8, 1);
        // Keeps the face free; the curls at -10 and -9 lie left of the cleared area and hang down
        // beside the ear.
        for (int y = hy - 4; y < c.h; ++y)
            for (int x = hx - 5; x < c.w; ++x) h.set(x, y, kClear);
        paintPart(c, h, hair, 1, 1);
        for (auto& cu : curls) c.set(hx + int(cu[0]) - 1, hy + int(cu[1]) - 1, hair[3]);
        break;
    }
    case 4: {
        // Braided beard first, then the horned helmet.
        Canvas beard(c.w, c.h);
        beard.polygon({{double(hx - 6), double(hy + 1)}, {double(hx + 12), double(hy + 3)},
                       {double(hx + 11), double(hy + 14)}, {double(hx + 5), double(hy + 19)},
                       {double(hx - 4), double(hy + 14)}}, 1);
        // Three shrunken blobs below the beard's point form the braid. They share the beard's
        // mask, so both are painted as one piece.
        for (int i = 0; i < 3; ++i) beard.ellipse(hx + 3, hy + 20 + i * 3.5, 2.4, 2.2, 1);
        for (int x = hx + 3; x <= hx + 8; ++x) beard.set(x, hy + 8, kClear);
        paintPart(c, beard, hair, 2, 1);
        c.hline(hx + 4, hx + 7, hy + 8, ink);
        Canvas must(c.w, c.h);
        capsule(must, {double(hx + 2), double(hy + 6)}, {double(hx + 13), double(hy + 6)}, 2.0);
        paintPart(c, must, hair, 1, 1);
        c.hline(hx + 1, hx + 9, ey - 3, hair[1]);
        const Ramp horn = ramp(p, "horn");
        for (int side = -1; side <= 1; side += 2) {
            Canvas hn(c.w, c.h);
            const double bx = hx + side * 10.0, by = hy - 9.0;
            // Nine overlapping blobs follow a curve outward and up while the radius falls from 3
            // to 1. For the right horn, t = 0 lies at (bx, by), t = 0.5 at (bx+3, by-6) and t = 1
            // at (bx+7, by-10); side mirrors the x part for the left horn.
            for (int i = 0; i <= 8; ++i) {
                const double t = i / 8.0;
                const double x = bx + side * (5 * t), y = by - 11 * t + 4 * t * t;
                hn.ellipse(x + side * 2 * t * t, y - 3 * t, 3.0 - 2.0 * t, 3.0 - 2.0 * t, 1);
            }
            paintPart(c, hn, horn, 1, 1);
        }
        Canvas helm(c.w, c.h);
        // Painted over the horns so that their roots vanish under the metal. The ellipse is cut
        // off from hy-5 down to leave a dome, and the brass rim then covers the cut edge.
        helm.ellipse(hx, hy - 6, 11.5, 9.5, 1);
        for (int y = hy - 5; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) helm.set(x, y, kClear);
        paintPart(c, helm, ramp(p, "steel"), 3, 2);
        c.vline(hx, hy - 15, hy - 6, p["steel1"]);
        Canvas rim(c.w, c.h);
        capsule(rim, {double(hx - 11), double(hy - 5)}, {double(hx + 11), double(hy - 5)}, 1.8);
        paintPart(c, rim, ramp(p, "brass"), 1, 1);
        // Five rivets, from hx-9 to hx+7 in steps of four.
        for (int x = hx - 9; x <= hx + 9; x += 4) c.set(x, hy - 5, p["brass4"]);
        break;
    }
    }
}

// Uses fixed canvas positions, unlike the head. bob lowers shoulders and clothing, while the
// torso's lower edge stays at row 72, so the step down leaves no gap at the waist. The dress of
// the look goes on top of the plain torso.
void drawBody(Canvas& c, const ArtContext& a, const Look& lk, int look, int bob)
{
    const ArtPalette& p = a.pal;
    const Ramp shirt = ramp(p, lk.shirt), skin = ramp(p, lk.skin);
    // Neck.
    Canvas neck(c.w, c.h);
    neck.rect(28, 31 + bob, 36, 42 + bob, 1);
    paintPart(c, neck, skin, 1, 2);
    // Torso with rounded shoulders.
    Canvas t(c.w, c.h);
    capsule(t, {22, 44.0 + bob}, {42, 44.0 + bob}, 6.0);
    t.rect(17, 45 + bob, 47, 71, 1);
    t.polygon({{16, 50.0 + bob}, {48, 50.0 + bob}, {49, 72}, {15, 72}}, 1);
    paintPart(c, t, shirt, 2, 2);

    switch (look) {
    case 0: {  // braces with the cross strap, red neckerchief
        const Ramp g = ramp(p, "green");
        // The braces cover columns 23 to 26 and 37 to 40, and the cross strap spans 26 to 37 to
        // join them. Moving one means adjusting the other.
        for (int sx : {23, 37}) {
            Canvas s(c.w, c.h);
            s.rect(sx, 39 + bob, sx + 3, 71, 1);
            paintPart(c, s, g, 1, 1);
        }
        Canvas cross(c.w, c.h);
        cross.rect(26, 52 + bob, 37, 55 + bob, 1);
        paintPart(c, cross, g, 1, 1);
        c.set(31, 53 + bob, p["brass3"]);
        c.set(32, 53 + bob, p["brass3"]);
        Canvas k(c.w, c.h);
        k.polygon({{26, 39.0 + bob}, {39, 39.0 + bob}, {33, 47.0 + bob}}, 1);
        paintPart(c, k, ramp(p, "red"), 1, 1);
        break;
    }
    case 1: {  // blouse with puffed sleeves, laced bodice
        const Ramp w = ramp(p, "cloth");
        Canvas bl(c.w, c.h);
        bl.rect(22, 40 + bob, 42, 48 + bob, 1);
        paintPart(c, bl, w, 1, 1);
        Canvas bod(c.w, c.h);
        bod.polygon({{21, 48.0 + bob}, {43, 48.0 + bob}, {45, 72}, {19, 72}}, 1);
        paintPart(c, bod, ramp(p, "red"));
        // Four laces at rows 50, 53, 56 and 59, each a shallow V whose middle two pixels sit one
        // row lower.
        for (int y = 50; y <= 60; y += 3) {
            c.set(30, y + bob, p["foam4"]);
            c.set(31, y + 1 + bob, p["foam4"]);
            c.set(32, y + 1 + bob, p["foam4"]);
            c.set(33, y + bob, p["foam4"]);
        }
        for (int sx : {18, 46}) {
            Canvas pf(c.w, c.h);
            pf.ellipse(sx, 46 + bob, 6, 5, 1);
            paintPart(c, pf, w, 2, 1);
        }
        // A necklace.
        for (int x = 28; x <= 36; ++x) c.set(x, 41 + bob + (x == 32 ? 1 : 0), p["brass3"]);
        break;
    }
    case 2: {  // checked shirt
        // Changes just the pixels in the flat middle shade, so the shading and outline of the
        // torso survive. Subtracting bob makes the horizontal lines move with the body. The near
        // arm is painted later and stays plain.
        for (int y = 38; y < 72; ++y)
            for (int x = 15; x < 50; ++x)
                if (c.get(x, y) == shirt[2] && ((x % 5 == 0) || ((y - bob) % 5 == 0)))
                    c.set(x, y, shirt[3]);
        Canvas col(c.w, c.h);
        col.polygon({{26, 39.0 + bob}, {32, 45.0 + bob}, {38, 39.0 + bob}, {38, 42.0 + bob}, {32, 48.0 + bob}, {26, 42.0 + bob}}, 1);
        paintPart(c, col, shirt, 1, 1);
        break;
    }
    case 3: {  // striped shirt with a collar
        for (int y = 38; y < 72; ++y)
            for (int x = 15; x < 50; ++x) {
                // Three rows of yellow alternate with three of the shirt's colour. With bob 0,
                // rows 42 to 44 are yellow; with bob 1, rows 43 to 45. The lighter shade is
                // replaced as well, while darker shades remain at the edges.
                const uint8_t v = c.get(x, y);
                if ((v == shirt[2] || v == shirt[3]) && ((y - bob) / 3) % 2 == 0) c.set(x, y, p["yellow2"]);
            }
        Canvas col(c.w, c.h);
        col.polygon({{25, 39.0 + bob}, {31, 46.0 + bob}, {27, 47.0 + bob}, {23, 41.0 + bob}}, 1);
        col.polygon({{39, 39.0 + bob}, {33, 46.0 + bob}, {37, 47.0 + bob}, {41, 41.0 + bob}}, 1);
        paintPart(c, col, ramp(p, "cloth"), 1, 1);
        break;
    }
    case 4: {  // fur collar over a tunic
        Canvas fur(c.w, c.h);
        // Tufts 4.5 pixels apart, every second one a pixel lower, give a ragged edge. The
        // highlight loop gets the same spacing in whole numbers with i * 4 + i / 2: 15, 19, 24, 28
        // and so on.
        for (int i = 0; i < 8; ++i) fur.ellipse(16 + i * 4.5, 44 + bob + (i % 2), 4, 3.6, 1);
        paintPart(c, fur, ramp(p, "lea"), 1, 1);
        for (int i = 0; i < 8; ++i) c.set(15 + i * 4 + i / 2, 43 + bob, p["lea4"]);
        Canvas belt(c.w, c.h);
        belt.rect(16, 58 + bob, 48, 61 + bob, 1);
        paintPart(c, belt, ramp(p, "lea"), 1, 1);
        c.rect(30, 58 + bob, 34, 61 + bob, p["brass2"]);
        c.rect(31, 59 + bob, 33, 60 + bob, p["brass0"]);
        break;
    }
    }
}

// An arm from the shoulder, the sleeve in the shirt's colour and the hand in skin.
void drawArm(Canvas& c, const ArtContext& a, const Look& lk, int look, Pt sh, Pt el, Pt hand, bool sleeveLong)
{
    const ArtPalette& p = a.pal;
    // Look 1 wears a blouse under the bodice and look 4 a fur collar, so their sleeves match those
    // pieces and not the shirt entry.
    const char* sleeveName = look == 1 ? "cloth" : (look == 4 ? "lea" : lk.shirt);
    Canvas arm(c.w, c.h);
    capsule(arm, sh, el, 4.2);
    // A long sleeve puts both halves of the arm into one mask, so it is painted as a single piece.
    // A short one leaves the forearm to a thinner shape in skin colour.
    if (sleeveLong) capsule(arm, el, hand, 3.6);
    paintPart(c, arm, ramp(p, sleeveName), 1, 2);
    if (!sleeveLong) {
        Canvas fore(c.w, c.h);
        capsule(fore, el, hand, 3.2);
        paintPart(c, fore, ramp(p, lk.skin), 1, 1);
    }
    paintBall(c, hand.x, hand.y, 3.6, 3.4, ramp(p, lk.skin));
}

// look indexes kLooks without a check and must be 0 to 4.
Canvas drawGuest(const ArtContext& a, int look, Pose pose)
{
    const Look& lk = kLooks[look];
    Canvas c(layout::kGuestW, layout::kGuestH);
    // The second walking picture sits one pixel lower, which gives the walk its up and down. The
    // arm positions for WalkB already contain this pixel in their shoulder points.
    const int bob = pose == WalkB ? 1 : 0;
    const bool longSleeve = look == 2 || look == 4;
    // The far arm, behind the body.
    if (pose == WalkA) drawArm(c, a, lk, look, {18, 47}, {13, 56}, {12, 64}, longSleeve);
    else if (pose == WalkB) drawArm(c, a, lk, look, {18, 48}, {16, 58}, {19, 66}, longSleeve);
    else drawArm(c, a, lk, look, {18, 47}, {14, 56}, {15, 64}, longSleeve);
    drawBody(c, a, lk, look, bob);
    const bool drink = pose == Drink;
    // When drinking, the head moves two pixels back and one up from its walking place at (33, 22).
    drawHead(c, a, lk, look, {drink ? 31 : 33, (drink ? 21 : 22) + bob, drink});
    if (pose == WalkA) {
        drawArm(c, a, lk, look, {45, 47}, {51, 55}, {56, 60}, longSleeve);
    } else if (pose == WalkB) {
        drawArm(c, a, lk, look, {45, 48}, {47, 57}, {46, 65}, longSleeve);
    } else {
        // The mug tipped to the lips, held by its handle.
        Canvas mug(c.w, c.h);
        // Drawn upright on a canvas of its own so that the turn affects nothing else. The body
        // fills x 40 to 51 and y 24 to 38, so (46, 31) is close to its middle. The arm comes
        // afterwards to lay the hand over the mug.
        drawMug(mug, a, 40, 38, 12, 15, MugState::Full, false);
        c.draw(mug.rotated(-28, 46, 31), 0, -2);
        drawArm(c, a, lk, look, {45, 47}, {55, 49}, {54, 34}, longSleeve);
    }
    // Must stay last, or a part painted after it could reach below the cut.
    clearBelow(c, layout::kGuestCut);
    return c;
}

}  // namespace

// The order of the result is look * 3 + pose: look 2 drinking is at index 2 * 3 + 2 = 8.
// Reordering the loops or the Pose list would move the pictures.
std::vector<Canvas> drawGuests(const ArtContext& a)
{
    std::vector<Canvas> out;
    for (int look = 0; look < 5; ++look)
        for (Pose p : {WalkA, WalkB, Drink}) out.push_back(drawGuest(a, look, p));
    return out;
}
