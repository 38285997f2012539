// The bartender's tap timing, lane changes during and around a tap, and the lane wrap-around.
#include "GameFixture.h"

namespace {

class BartenderTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        StartPlay();
        EmptyBarWithBystander();
    }
};

// SPACE released `releaseAfter` passes after the press pass (0: down and up within one frame).
struct TapCase {
    int releaseAfter;
    std::vector<int> poses;  // shown after each pass from the press pass on
    int pourPass;            // pass (counted from the press pass) after which the glass is there
};

class TapTiming : public BartenderTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapTiming, PosesAndPourFollowTheRelease)
{
    const TapCase& c = GetParam();
    keys.press(Key::Space);
    if (c.releaseAfter == 0) keys.release(Key::Space);
    std::vector<int> poses;
    int pouredAt = -1;
    for (int i = 0; i < int(c.poses.size()); ++i) {
        if (c.releaseAfter > 0 && i == c.releaseAfter) keys.release(Key::Space);
        Pass();
        poses.push_back(bartender().shownPose());
        if (pouredAt < 0 && !GlassesIn(0).empty()) pouredAt = i;
    }
    EXPECT_EQ(poses, c.poses);
    EXPECT_EQ(pouredAt, c.pourPass);
    ASSERT_EQ(GlassesIn(0).size(), 1u);
    EXPECT_EQ(Count(bar::kSoundPour), 1);
}

INSTANTIATE_TEST_SUITE_P(Release, TapTiming,
                         ::testing::Values(
                             // Shorter than a frame: A in the press frame and two more, B for three,
                             // the glass in the sixth frame, then standing.
                             TapCase{0, {0, 0, 0, 1, 1, 1, 4}, 5},
                             // Held into the next poll: the same, the count starts at the release.
                             TapCase{1, {0, 0, 0, 1, 1, 1, 4}, 5},
                             // Held for four polls: A while held and two more frames.
                             TapCase{4, {0, 0, 0, 0, 0, 0, 1, 1, 1, 4}, 8}));

TEST_F(BartenderTest, TapPosesStandAtTheTapPlaces)
{
    bartender().lane = 2;
    Tap(Key::Space);
    Pass(3);
    EXPECT_EQ(bartender().x, bar::kTapPoseA[2].x);
    EXPECT_EQ(bartender().y, bar::kTapPoseA[2].y);
    Pass(3);
    EXPECT_EQ(bartender().x, bar::kTapPoseB[2].x);
    EXPECT_EQ(bartender().y, bar::kTapPoseB[2].y);
    // Poured at the pouring place of the lane, in the last frame of pose B.
    ASSERT_EQ(GlassesIn(2).size(), 1u);
    EXPECT_EQ(GlassesIn(2)[0]->ix, 310);
    EXPECT_EQ(GlassesIn(2)[0]->iy, 155);
    Pass();
    EXPECT_EQ(bartender().x, bar::kStandAt[2].x);
    EXPECT_EQ(bartender().y, bar::kStandAt[2].y);
    EXPECT_EQ(GlassesIn(2)[0]->ix, 306);
}

TEST_F(BartenderTest, ATapThatEndsInAWarningFramePoursAfterTheFreezeIntoTheReplay)
{
    // A full glass in lane 1 that breaks in the sixth frame, the one in which the tap pours.
    PutGlass(1, 53 + 6 * 4 - 1);
    Tap(Key::Space);
    Pass(5);
    ASSERT_TRUE(GlassesIn(0).empty());
    ASSERT_FALSE(bartender().warned);
    Pass();
    ASSERT_TRUE(bartender().warned);
    EXPECT_TRUE(GlassesIn(0).empty()) << "nothing is poured in a frame with a warning";
    EXPECT_EQ(Count(bar::kSoundPour), 0);
    Pass(40);  // the freeze
    EXPECT_EQ(Count(bar::kSoundPour), 0);
    Pass();  // the first frame after it: poured, and gone with the level's replay
    EXPECT_EQ(Count(bar::kSoundPour), 1);
    EXPECT_TRUE(GlassesIn(0).empty());
    EXPECT_EQ(lives(), 2);
}

TEST_F(BartenderTest, SecondPressDuringATapIsIgnored)
{
    Tap(Key::Space);
    Pass(2);
    Tap(Key::Space);  // third frame of the tap
    Pass(4);
    EXPECT_EQ(GlassesIn(0).size(), 1u);  // poured on time
    Pass(10);
    EXPECT_EQ(GlassesIn(0).size(), 1u);  // and no second glass
    EXPECT_EQ(bartender().shownPose(), Bartender::PoseStanding);
}

// Arrows pressed at given passes of a tap that starts at pass 0.
struct ArrowCase {
    const char* name;
    std::vector<std::pair<int, int>> arrows;  // (pass, key)
    int laneAfterTap;
};

class ArrowDuringTap : public BartenderTest, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowDuringTap, AppliesWhenTheTapEnds)
{
    const ArrowCase& c = GetParam();
    bartender().lane = 1;
    Tap(Key::Space);
    for (int i = 0; i < 6; ++i) {
        for (auto [pass, key] : c.arrows) {
            if (pass == i) Tap(key);
        }
        Pass();
        if (i < 5) {
            EXPECT_EQ(bartender().lane, 1) << "pass " << i;
        }
    }
    EXPECT_EQ(bartender().lane, c.laneAfterTap);
    // The glass goes where the tap started.
    EXPECT_EQ(GlassesIn(1).size(), 1u);
    Pass(3);
    EXPECT_EQ(bartender().lane, c.laneAfterTap);  // one lane only
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, ArrowDuringTap,
    ::testing::Values(ArrowCase{"DownDuring", {{2, Key::Down}}, 2}, ArrowCase{"UpDuring", {{3, Key::Up}}, 0},
                      ArrowCase{"LastPressedCounts", {{1, Key::Down}, {3, Key::Up}}, 0},
                      ArrowCase{"DownInTheEndFrameWinsOverUp", {{2, Key::Up}, {5, Key::Down}}, 2},
                      ArrowCase{"UpInTheEndFrameLosesToDown", {{2, Key::Down}, {5, Key::Up}}, 2},
                      ArrowCase{"InThePressFrameIsLost", {{0, Key::Down}}, 1}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

struct WrapCase {
    int from;
    int key;
    int to;
};

class LaneChange : public BartenderTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LaneChange, OneLanePerPressWrappingAround)
{
    const WrapCase& c = GetParam();
    bartender().lane = c.from;
    Tap(c.key);
    Pass();
    EXPECT_EQ(bartender().lane, c.to);
    // The lane changes after he has been placed, so he appears there one frame later.
    EXPECT_EQ(bartender().y, bar::kStandAt[c.from].y);
    Pass();
    EXPECT_EQ(bartender().lane, c.to);
    EXPECT_EQ(bartender().x, bar::kStandAt[c.to].x);
    EXPECT_EQ(bartender().y, bar::kStandAt[c.to].y);
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneChange,
                         ::testing::Values(WrapCase{3, Key::Down, 0}, WrapCase{0, Key::Up, 3}, WrapCase{1, Key::Down, 2},
                                           WrapCase{2, Key::Up, 1}));

TEST_F(BartenderTest, HoldingAnArrowMovesOnce)
{
    keys.press(Key::Down);
    Pass(5);
    keys.release(Key::Down);
    Pass();
    EXPECT_EQ(bartender().lane, 1);
}

}  // namespace
