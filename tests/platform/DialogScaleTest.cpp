// The dialogs' font scale: with the zoom, over the desktop's scale, cut where a dialog would
// leave the work area, never smaller than the desktop's font.
#include <gtest/gtest.h>

#include "platform/DialogScale.h"

namespace {

TEST(DialogScale, GrowsWithTheZoomUntilTheDialogWouldLeaveTheScreen)
{
    struct Case {
        const char* name;
        int zoom, deviceScale, width, height, areaWidth, areaHeight;
        double factor;
    };
    // Zoom is divided by the desktop's scale, so 4 at scale 2 gives 2. The cut is at nine tenths
    // of the area: 0.9 * 1040 / 400 is 2.34 and 0.9 * 1920 / 600 is 2.88, both below the zoom of
    // 4. The 2000 wide dialog would come to 0.864, yet the factor stays at 1. An area of 0 sets no
    // limit, and a zoom and scale of 0 still give 1.
    const Case cases[] = {
        {"zoom 1", 1, 1, 300, 200, 1920, 1040, 1.0},
        {"zoom 3, room to spare", 3, 1, 300, 200, 1920, 1040, 3.0},
        {"zoom 4, a tall dialog cut by the height", 4, 1, 300, 400, 1920, 1040, 0.9 * 1040 / 400},
        {"zoom 4, a wide dialog cut by the width", 4, 1, 600, 200, 1920, 1040, 0.9 * 1920 / 600},
        {"desktop scale 2 already doubles the font", 2, 2, 300, 200, 960, 520, 1.0},
        {"zoom 4 at desktop scale 2", 4, 2, 300, 200, 960, 520, 2.0},
        {"larger than the screen already", 3, 1, 2000, 200, 1920, 1040, 1.0},
        {"no area known", 2, 1, 300, 200, 0, 0, 2.0},
        {"nonsense zoom and scale", 0, 0, 300, 200, 1920, 1040, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(dialogscale::factor(c.zoom, c.deviceScale, c.width, c.height, c.areaWidth, c.areaHeight),
                         c.factor)
            << c.name;
}

TEST(DialogScale, PointSizesInHalfPointsRoundedDownNeverBelowTheBase)
{
    EXPECT_DOUBLE_EQ(dialogscale::pointSize(9, 3.0), 27.0);
    EXPECT_DOUBLE_EQ(dialogscale::pointSize(9, 2.34), 21.0);  // 21.06
    // The step below 18.4 is 18.0, since the next half point is 18.5.
    EXPECT_DOUBLE_EQ(dialogscale::pointSize(8, 2.3), 18.0);   // 18.4
    EXPECT_DOUBLE_EQ(dialogscale::pointSize(8, 1.0), 8.0);
    EXPECT_DOUBLE_EQ(dialogscale::pointSize(8.5, 1.01), 8.5);
}

}  // namespace
