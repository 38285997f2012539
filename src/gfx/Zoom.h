// How large the client is drawn: the integer zoom that fits a monitor's work area, the largest
// integer scale that fits a full screen, and the aspect-keeping fill of a full screen.
#pragma once

namespace zoom {

constexpr int kMin = 1;
constexpr int kMax = 4;
// The share of the work area a new window may take, so that the panels and some desktop stay.
constexpr double kWorkAreaShare = 0.85;

struct Size {
    int width = 0, height = 0;
};

// A zoom request clamped into kMin..kMax.
int clamp(int z);

// The largest zoom in kMin..kMax at which `client` (its size at zoom 1) times the zoom plus the
// unscaled `chrome` (menu bar and window frame) fits `share` of `area`. A work area too small
// even for zoom 1 (or unknown, zero) gives kMin: the window still opens.
int fitting(Size area, Size client, Size chrome, double share = kWorkAreaShare);

// Where a client of `client` size scaled by `scale` lies centred in `screen`.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};
Placement centred(Size screen, Size client, int scale);

// The fill of a full screen: the largest size of `client`'s aspect ratio that fits `screen`
// (rounded down to whole pixels, never smaller than the integer scale), centred.
Placement filled(Size screen, Size client);

}  // namespace zoom
