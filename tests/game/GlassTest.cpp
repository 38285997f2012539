// Glasses: a full glass breaking at the left end, the bartender's catch window for an empty glass,
// and the nine-frame fall off the tap end.
#include "GameFixture.h"

namespace {

class GlassTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        StartPlay();
    }
    // An empty bar but for one guest at the door of a lane other than `busyLane`.
    void BarWithBystanderAwayFrom(int busyLane)
    {
        world().ClearBar();
        SeatGuest(busyLane == 3 ? 2 : 3);
    }
};

struct BreakCase {
    int lane;
    int frames;  // frames of sliding until the glass lies below the left end
};

class LeftEnd : public GlassTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LeftEnd, FullGlassNobodyCatchesBreaksAndWarnsOnce)
{
    const BreakCase& c = GetParam();
    BarWithBystanderAwayFrom(c.lane);
    Glass* glass = PutGlass(c.lane, bar::kPourAt[c.lane].x);
    Pass(c.frames - 1);
    EXPECT_FALSE(glass->broken);
    EXPECT_GE(glass->ix, bar::kGlassLeftEnd[c.lane]);
    Pass();
    EXPECT_TRUE(glass->broken);
    EXPECT_EQ(glass->ix, int32_t(bar::kPourAt[c.lane].x) - 4 * c.frames);
    EXPECT_LT(glass->ix, bar::kGlassLeftEnd[c.lane]);
    EXPECT_TRUE(bartender().warned);
    EXPECT_EQ(Count(bar::kSoundWarning), 1);
    EXPECT_EQ(glass->frame, game().bartenderFrames.frame(Glass::PictureBrokenFull));
    // It stays on the counter, visible, through the freeze, and warns no more.
    Pass(40);
    EXPECT_TRUE(Contains(world().laneGlasses[c.lane], glass));
    EXPECT_TRUE(glass->visible);
    EXPECT_EQ(Count(bar::kSoundWarning), 1);
    EXPECT_EQ(lives(), 3);
    Pass();  // the level is replayed, without the glass and with one life less
    EXPECT_EQ(lives(), 2);
    EXPECT_EQ(world().laneGlasses[c.lane].Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lanes, LeftEnd,
                         ::testing::Values(BreakCase{0, 59}, BreakCase{1, 64}, BreakCase{2, 68}, BreakCase{3, 72}));

class EmptyGlassCatch : public GlassTest, public ::testing::WithParamInterface<int> {};

TEST_P(EmptyGlassCatch, BartenderInTheLaneCatchesItPastRightEndMinusTwenty)
{
    const int lane = GetParam();
    BarWithBystanderAwayFrom(lane);
    bartender().lane = lane;
    const int32_t rightEnd = bar::kGlassRightEnd[lane];
    Glass* glass = PutGlass(lane, float(rightEnd - 22), true);
    Pass();
    ASSERT_EQ(glass->ix, rightEnd - 20);  // not above it yet
    EXPECT_TRUE(Contains(world().laneGlasses[lane], glass));
    Pass();
    EXPECT_EQ(world().laneGlasses[lane].Count(), 0);
    EXPECT_EQ(world().allActors.Count(), 1);
    EXPECT_EQ(score(), 0);
    EXPECT_TRUE(effects.empty());
    EXPECT_FALSE(bartender().warned);
}

INSTANTIATE_TEST_SUITE_P(Lanes, EmptyGlassCatch, ::testing::Range(0, 4));

TEST_F(GlassTest, CaughtInTheMiddleOfATap)
{
    BarWithBystanderAwayFrom(0);
    Glass* glass = PutGlass(0, 283, true);
    Tap(Key::Space);
    Pass();
    EXPECT_TRUE(Contains(world().laneGlasses[0], glass));
    Pass();
    EXPECT_TRUE(bartender().tapping);
    EXPECT_EQ(world().laneGlasses[0].Count(), 0);
}

TEST_F(GlassTest, EmptyGlassPastTheTapEndFallsNineFramesThenBreaks)
{
    BarWithBystanderAwayFrom(0);
    bartender().lane = 1;
    Glass* glass = PutGlass(0, 302, true);
    Pass();
    EXPECT_FALSE(glass->falling);  // 304: not past 305
    Pass();
    EXPECT_TRUE(glass->falling);  // 306
    EXPECT_EQ(glass->iy, 68);
    for (int k = 1; k <= 8; ++k) {
        Pass();
        EXPECT_TRUE(glass->falling);
        EXPECT_FALSE(glass->broken);
        EXPECT_EQ(glass->iy, 68 + 4 * k);
    }
    EXPECT_EQ(Count(bar::kSoundWarning), 0);
    Pass();  // the ninth frame: 36 pixels down, broken
    EXPECT_EQ(glass->iy, 68 + 36);
    EXPECT_FALSE(glass->falling);
    EXPECT_TRUE(glass->broken);
    EXPECT_EQ(glass->ix, 306);
    EXPECT_EQ(Count(bar::kSoundWarning), 1);
    EXPECT_EQ(glass->frame, game().bartenderFrames.frame(Glass::PictureBrokenEmpty));
}

TEST_F(GlassTest, MovingIntoTheLaneAsItPassesTheEndStillCatchesIt)
{
    BarWithBystanderAwayFrom(0);
    bartender().lane = 1;
    PutGlass(0, 302, true);
    Pass();
    Tap(Key::Up);  // he changes lane before the glass's rules run
    Pass();
    EXPECT_EQ(bartender().lane, 0);
    EXPECT_EQ(world().laneGlasses[0].Count(), 0);
    EXPECT_FALSE(bartender().warned);
}

TEST_F(GlassTest, MovingIntoTheLaneOnceItFallsDoesNotSaveIt)
{
    BarWithBystanderAwayFrom(0);
    bartender().lane = 1;
    Glass* glass = PutGlass(0, 302, true);
    Pass(2);
    ASSERT_TRUE(glass->falling);
    Tap(Key::Up);
    Pass();
    EXPECT_EQ(bartender().lane, 0);
    Pass(8);
    EXPECT_TRUE(glass->broken);
    EXPECT_TRUE(bartender().warned);
}

}  // namespace
