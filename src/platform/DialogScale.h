// How much larger dialogs are drawn than at the desktop's own font: with the picture's zoom, as
// the button column's captions are, but never so large that a dialog leaves the screen.
#pragma once

namespace dialogscale {

// Of the screen's work area a dialog may take at most this share in each direction.
constexpr double kMostOfTheArea = 0.9;

// The factor for the dialog's font (and with it its dialog units): `zoom` device pixels a
// picture pixel over `deviceScale` device pixels a toolkit unit, cut so that a dialog of
// `width` x `height` toolkit units at factor 1 stays within the area; never below 1.
double factor(int zoom, int deviceScale, int width, int height, int areaWidth, int areaHeight);

// The point size for a base size at that factor, in the half points fonts are stepped in.
double pointSize(double basePoints, double factor);

}  // namespace dialogscale
