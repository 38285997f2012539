// The dialogs' font scale.
#include "platform/DialogScale.h"

#include <algorithm>
#include <cmath>

namespace dialogscale {

double factor(int zoom, int deviceScale, int width, int height, int areaWidth, int areaHeight)
{
    double f = double(std::max(1, zoom)) / double(std::max(1, deviceScale));
    if (width > 0 && areaWidth > 0) f = std::min(f, kMostOfTheArea * areaWidth / width);
    if (height > 0 && areaHeight > 0) f = std::min(f, kMostOfTheArea * areaHeight / height);
    return std::max(1.0, f);
}

double pointSize(double basePoints, double factor)
{
    // Rounded down, so that the rounding never takes the dialog past the area.
    return std::max(basePoints, std::floor(basePoints * factor * 2.0) / 2.0);
}

}  // namespace dialogscale
