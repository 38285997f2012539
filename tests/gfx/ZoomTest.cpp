// The zoom that fits a work area, the centred integer scale and the aspect-keeping fill.
#include <gtest/gtest.h>

#include "gfx/Zoom.h"

namespace {

constexpr zoom::Size kClient{552, 300};
constexpr zoom::Size kChrome{16, 80};

struct FitCase {
    int areaWidth, areaHeight;
    int expected;
};

class FittingZoom : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittingZoom, LargestZoomInsideTheShareOfTheWorkArea)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(zoom::fitting({c.areaWidth, c.areaHeight}, kClient, kChrome), c.expected)
        << c.areaWidth << " x " << c.areaHeight;
}

INSTANTIATE_TEST_SUITE_P(WorkAreas, FittingZoom,
                         ::testing::Values(FitCase{800, 600, 1}, FitCase{1024, 768, 1}, FitCase{1280, 800, 1},
                                           FitCase{1366, 768, 1},     // 2x would take 680 of 652 rows
                                           FitCase{1920, 1080, 2},    // 3x needs 1672 of 1632 columns
                                           FitCase{1920, 1050, 2},    // a panel takes 30 rows
                                           FitCase{2560, 1440, 3}, FitCase{3840, 2160, 4},
                                           FitCase{7680, 4320, 4},    // never beyond the largest zoom
                                           FitCase{1318, 1080, 2},    // 2x just fits: 1104 + 16 <= 1120.3
                                           FitCase{1317, 1080, 1},    // one column short of it
                                           FitCase{4000, 760, 1},     // height-bound although wide
                                           FitCase{640, 480, 1},      // smaller than the 1x window
                                           FitCase{0, 0, 1}));        // unknown work area

TEST(FittingZoomShare, FullShareUsesTheWholeArea)
{
    // Full screen counts the whole display and no window frame.
    EXPECT_EQ(zoom::fitting({1920, 1080}, kClient, {0, 0}, 1.0), 3);
    EXPECT_EQ(zoom::fitting({1656, 900}, kClient, {0, 0}, 1.0), 3);
    EXPECT_EQ(zoom::fitting({1655, 900}, kClient, {0, 0}, 1.0), 2);
}

TEST(ZoomClamp, KeepsRequestsInRange)
{
    EXPECT_EQ(zoom::clamp(-7), 1);
    EXPECT_EQ(zoom::clamp(0), 1);
    EXPECT_EQ(zoom::clamp(3), 3);
    EXPECT_EQ(zoom::clamp(5), 4);
}

struct PlaceCase {
    zoom::Size screen;
    int scale;
    zoom::Placement expected;
};

TEST(ZoomPlacement, CentredTruncatesTowardsZero)
{
    const PlaceCase cases[] = {
        {{1920, 1080}, 3, {132, 90, 1656, 900}},
        {{1921, 1081}, 1, {684, 390, 552, 300}},
        {{552, 300}, 1, {0, 0, 552, 300}},
        {{500, 299}, 1, {-26, 0, 552, 300}},  // larger than the screen: still centred
    };
    for (const PlaceCase& c : cases) {
        const zoom::Placement p = zoom::centred(c.screen, kClient, c.scale);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(ZoomPlacement, FillKeepsTheAspectRatio)
{
    const PlaceCase cases[] = {
        {{1920, 1080}, 0, {0, 18, 1920, 1043}},   // width-bound: 1920 * 300 / 552 = 1043.4
        {{1280, 1024}, 0, {0, 164, 1280, 695}},
        {{2000, 600}, 0, {448, 0, 1104, 600}},    // height-bound
        {{1104, 600}, 0, {0, 0, 1104, 600}},      // an exact multiple is the integer scale
        {{552, 300}, 0, {0, 0, 552, 300}},
        {{400, 300}, 0, {-76, 0, 552, 300}},      // never below 1x
    };
    for (const PlaceCase& c : cases) {
        const zoom::Placement p = zoom::filled(c.screen, kClient);
        EXPECT_EQ(p.x, c.expected.x) << c.screen.width << " x " << c.screen.height;
        EXPECT_EQ(p.y, c.expected.y) << c.screen.width << " x " << c.screen.height;
        EXPECT_EQ(p.width, c.expected.width) << c.screen.width << " x " << c.screen.height;
        EXPECT_EQ(p.height, c.expected.height) << c.screen.width << " x " << c.screen.height;
    }
}

}  // namespace
