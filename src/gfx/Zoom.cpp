// Zoom choices for the window and the full screen.
#include "gfx/Zoom.h"

#include <algorithm>
#include <cstdint>

namespace zoom {

int clamp(int z) { return std::clamp(z, kMin, kMax); }

int fitting(Size area, Size client, Size chrome, double share)
{
    const int64_t roomX = int64_t(area.width * share) - chrome.width;
    const int64_t roomY = int64_t(area.height * share) - chrome.height;
    int best = kMin;
    for (int z = kMin + 1; z <= kMax; ++z)
        if (int64_t(client.width) * z <= roomX && int64_t(client.height) * z <= roomY) best = z;
    return best;
}

Placement centred(Size screen, Size client, int scale)
{
    Placement p;
    p.width = client.width * scale;
    p.height = client.height * scale;
    // Truncating towards zero, so a client larger than the screen is still centred on it.
    p.x = (screen.width - p.width) / 2;
    p.y = (screen.height - p.height) / 2;
    return p;
}

Placement filled(Size screen, Size client)
{
    if (client.width <= 0 || client.height <= 0) return {};
    Placement p;
    // Width-bound or height-bound, whichever is tighter, compared exactly in integers.
    if (int64_t(screen.width) * client.height <= int64_t(screen.height) * client.width) {
        p.width = screen.width;
        p.height = int(int64_t(screen.width) * client.height / client.width);
    } else {
        p.height = screen.height;
        p.width = int(int64_t(screen.height) * client.width / client.height);
    }
    const int whole = std::max(1, std::min(screen.width / client.width, screen.height / client.height));
    p.width = std::max(p.width, client.width * whole);
    p.height = std::max(p.height, client.height * whole);
    p.x = (screen.width - p.width) / 2;
    p.y = (screen.height - p.height) / 2;
    return p;
}

}  // namespace zoom
