// Guests: seating of a level, the catch window, drinking and the push-back, leaving and its score.
#include "GameFixture.h"

namespace {

class GuestTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        StartPlay();
        EmptyBarWithBystander();
    }
    // Sets the level start so that the next pass finds `ms` milliseconds since it.
    void LevelStartedBeforeNextPass(uint32_t ms)
    {
        const uint32_t nextTickTime = game().frameCount() * game().framePeriod();
        world().levelStartTime.Set(static_cast<int32_t>(nextTickTime - ms));
    }
};

struct SeatingCase {
    int32_t level;
    std::vector<int32_t> looks;  // expected look of each guest
};

class Seating : public GameFixture, public ::testing::WithParamInterface<SeatingCase> {};

TEST_P(Seating, GuestsDealtOverTheLanesWithLooksOfTheLevel)
{
    const SeatingCase& c = GetParam();
    StartPlay(c.level);
    std::vector<Guest*> guests;
    for (SceneNode* n = world().allActors.First(); n != nullptr; n = world().allActors.Next())
        guests.push_back(dynamic_cast<Guest*>(n));
    ASSERT_EQ(int32_t(guests.size()), c.level);
    for (int32_t i = 0; i < c.level; ++i) {
        ASSERT_NE(guests[size_t(i)], nullptr);
        const Guest& g = *guests[size_t(i)];
        const int32_t lane = i % 4;
        EXPECT_EQ(g.lane, lane) << "guest " << i;
        EXPECT_EQ(g.ix, (i / 4) * 35 + bar::kDoorX[lane]) << "guest " << i;
        EXPECT_EQ(g.iy, bar::kWalkY[lane]) << "guest " << i;
        EXPECT_EQ(g.baseFrame, c.looks[size_t(i)] * 3) << "guest " << i;
        EXPECT_EQ(g.stepCounter, (i + c.looks[size_t(i)]) % 3) << "guest " << i;
        EXPECT_EQ(g.walkPhase, c.looks[size_t(i)] % 2 == 1) << "guest " << i;
    }
}

// The looks of levels other than 9 and 15 are the generator's results mod 4 from seed level + 23763
// (worked out independently of the code).
INSTANTIATE_TEST_SUITE_P(
    Levels, Seating,
    ::testing::Values(SeatingCase{1, {1}}, SeatingCase{5, {2, 2, 1, 2, 0}},
                      SeatingCase{12, {1, 1, 2, 1, 2, 0, 0, 1, 1, 2, 0, 2}},
                      SeatingCase{9, {0, 4, 4, 3, 4, 4, 2, 4, 4}},
                      SeatingCase{15, {0, 4, 4, 3, 4, 4, 2, 4, 4, 1, 4, 4, 0, 4, 4}}));

TEST_F(GuestTest, LooksOfALevelAreTheSameEveryTime)
{
    int32_t first[20], second[20];
    BarGame::DealLooks(20, first);
    BarGame::DealLooks(20, second);
    EXPECT_TRUE(std::equal(first, first + 20, second));
}

class CatchWindow : public GuestTest, public ::testing::WithParamInterface<int> {};

TEST_P(CatchWindow, FullGlassWithinThreePixelsIsCaught)
{
    const int d = GetParam();
    Guest* guest = SeatGuest(0);               // x 80, 80.5 after its step
    Glass* glass = PutGlass(0, float(84 + d));  // 80 + d after its slide
    Pass();
    const bool caught = std::abs(d) <= 3;
    EXPECT_EQ(guest->glass == glass, caught);
    EXPECT_EQ(glass->held, caught);
    EXPECT_EQ(Contains(world().drinkingGuests[0], guest), caught);
    EXPECT_EQ(Contains(world().waitingGuests[0], guest), !caught);
}

INSTANTIATE_TEST_SUITE_P(Offsets, CatchWindow, ::testing::Range(-5, 6));

TEST_F(GuestTest, EmptyGlassIsNeverCaught)
{
    Guest* guest = SeatGuest(0);
    Glass* glass = PutGlass(0, 78, true);  // 80 after its slide, level with the guest
    Pass();
    EXPECT_EQ(guest->glass, nullptr);
    EXPECT_FALSE(glass->held);
}

TEST_F(GuestTest, FullGlassPassesADrinkingGuestToTheNextWalkingOne)
{
    Guest* nearDoor = SeatGuest(0);  // x 80
    Guest* front = SeatGuest(4);     // x 115
    Glass* first = PutGlass(0, 119);
    Pass();
    ASSERT_EQ(front->glass, first);
    Glass* second = PutGlass(0, 119);  // level with the drinking guest next frame
    Pass();
    EXPECT_FALSE(second->held);
    EXPECT_EQ(front->glass, first);
    for (int i = 0; i < 12 && nearDoor->glass == nullptr; ++i) Pass();
    EXPECT_EQ(nearDoor->glass, second);
}

TEST_F(GuestTest, DrinksSixtyFramesPushedBackSixtyOnePixelsThenReturnsTheEmptyGlass)
{
    Guest* guest = SeatGuest(8);  // x 150
    Glass* glass = PutGlass(0, 154);
    Pass();
    ASSERT_EQ(guest->glass, glass);
    EXPECT_FLOAT_EQ(guest->x, 150.5f);
    for (int k = 1; k <= 60; ++k) {
        Pass();
        ASSERT_EQ(guest->glass, glass) << "frame " << k << " after the catch";
        EXPECT_FLOAT_EQ(guest->x, 150.5f - float(k));
        EXPECT_FALSE(glass->visible);
    }
    Pass();  // the 61st push, and the glass goes
    EXPECT_FLOAT_EQ(guest->x, 150.5f - 61);
    EXPECT_EQ(guest->glass, nullptr);
    EXPECT_TRUE(glass->empty);
    EXPECT_FALSE(glass->held);
    EXPECT_FLOAT_EQ(glass->x, 150.5f - 61 + 7);
    EXPECT_EQ(glass->iy, 68);
    EXPECT_TRUE(Contains(world().waitingGuests[0], guest));
    EXPECT_FALSE(Contains(world().drinkingGuests[0], guest));
    Pass();  // walking forward again; the glass slides back
    EXPECT_FLOAT_EQ(guest->x, 150.5f - 61 + 0.5f);
    EXPECT_FLOAT_EQ(glass->x, 150.5f - 61 + 7 + 2);
    EXPECT_TRUE(glass->visible);
}

struct LeaveCase {
    uint32_t elapsedMs;
    int32_t points;
};

class Leaving : public GuestTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, ScoresTimeBonusAndTen)
{
    const LeaveCase& c = GetParam();
    Guest* guest = SeatGuest(4);  // x 115: caught at 115.5, past the door (ix 79) 36 frames later
    Glass* glass = PutGlass(0, 119);
    Pass();
    ASSERT_EQ(guest->glass, glass);
    Pass(35);
    ASSERT_EQ(guest->ix, 80);
    ASSERT_EQ(score(), 0);
    LevelStartedBeforeNextPass(c.elapsedMs);
    Pass();
    EXPECT_EQ(score(), c.points);
    // The guest left with the glass; only the bystander is left.
    EXPECT_EQ(world().allActors.Count(), 1);
    EXPECT_EQ(world().laneGlasses[0].Count(), 0);
    EXPECT_EQ(world().drinkingGuests[0].Count(), 0);
    EXPECT_EQ(Guest::LeavingScore(c.elapsedMs), c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Times, Leaving,
    ::testing::Values(LeaveCase{2000, 27 + 10}, LeaveCase{10000, 5 + 10}, LeaveCase{54000, 1 + 10},
                      LeaveCase{54001, 10},
                      // The unsigned difference: a start 1 ms in the future is 2^32 - 1 ms ago.
                      LeaveCase{0xFFFFFFFFu, 10},
                      // No time at all counts as 1 ms rather than dividing by zero.
                      LeaveCase{0, 54000 + 10}));

class StalledSetUp : public GameFixture, public ::testing::WithParamInterface<uint32_t> {};

// A stall of the process (stopped, a laptop suspended) right before the frame that sets the level
// up: the frames caught up afterwards count one period each, so the guest who leaves during the
// burst earns what it would have earned on time.
TEST_P(StalledSetUp, FramesCaughtUpAfterAStallCountOnePeriodEach)
{
    Pass();  // the title becomes current
    Tap(Key::Space);
    Pass();  // the start command
    clock.advance(GetParam());
    Pass();  // level set up, late by the stall
    Pass();  // play screen current, still frozen
    ASSERT_TRUE(inPlay());
    world().ClearBar();
    SeatGuest(3);
    Guest* guest = SeatGuest(4);
    PutGlass(0, 119);
    Pass(37);  // caught, pushed back past the door: 38 frames after the set-up
    EXPECT_FALSE(Contains(world().allActors, guest));
    EXPECT_EQ(score(), Guest::LeavingScore(38 * 40));
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledSetUp, ::testing::Values(0u, 40u, 6000u, 60000u));

TEST_F(GuestTest, GuestLeavingInTheFrameItLetsGoCatchesNothing)
{
    Guest* guest = SeatGuest(0);
    guest->SetPosition(140, 52, 0);  // 140.5 at the catch: 79.5 after 61 pushes
    Glass* first = PutGlass(0, 144);
    Pass();
    ASSERT_EQ(guest->glass, first);
    Pass(60);
    Glass* second = PutGlass(0, 83);  // level with the guest when it leaves
    Pass();
    ASSERT_EQ(second->ix, 79);
    EXPECT_FALSE(second->held);
    EXPECT_FALSE(Contains(world().allActors, first));
    EXPECT_EQ(world().waitingGuests[0].Count(), 0);
    EXPECT_EQ(world().drinkingGuests[0].Count(), 0);
    Pass();
    EXPECT_EQ(second->ix, 75);  // still sliding towards the end of the counter
}

TEST_F(GuestTest, ReachingTheEndOfTheCounterWarnsOnce)
{
    Guest* guest = SeatGuest(1);     // lane 1, end of counter 305
    guest->SetPosition(305, 91, 0);  // 305.5 after its step: ix 305, not beyond
    Pass();
    EXPECT_FALSE(guest->atBar);
    EXPECT_EQ(Count(bar::kSoundWarning), 0);
    Pass(2);  // 306.5: beyond
    EXPECT_TRUE(guest->atBar);
    EXPECT_TRUE(bartender().warned);
    EXPECT_EQ(Count(bar::kSoundWarning), 1);
}

}  // namespace
