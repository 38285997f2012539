// Building blocks for the figures: masks of limbs and bodies, shaded and outlined part by part.
#pragma once
#include "Canvas.h"

// A filled capsule: every pixel whose centre is within r of the segment a-b.
void capsule(Canvas& mask, Pt a, Pt b, double r, uint8_t v = 1);
// A shaded, outlined part drawn from `mask` onto `dst`.
void paintPart(Canvas& dst, const Canvas& mask, const Ramp& r, int lightRim = 2, int darkRim = 2);
// Like paintPart, with the ellipse-normal shading of shadedEllipse.
void paintBall(Canvas& dst, double cx, double cy, double rx, double ry, const Ramp& r);
// Sets every opaque pixel of `mask` on dst to colour c.
void paintFlat(Canvas& dst, const Canvas& mask, uint8_t c);
// Clears dst from row `row` down.
void clearBelow(Canvas& dst, int row);
