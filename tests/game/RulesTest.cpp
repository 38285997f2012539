// The rules of a play frame: warnings and lives, level clearing and advance, extra lives, game
// over, and the flow between the title, play and game-over screens.
#include <functional>

#include "GameFixture.h"


namespace {

class RulesTest : public GameFixture {
protected:
    Stage* current() { return game().GetCurrentStage(); }
    // From a title screen that is already current (or about to be) into play.
    void StartAgain()
    {
        Pass();
        Tap(Key::Space);
        for (int i = 0; i < 5 && !inPlay(); ++i) Pass();
        ASSERT_TRUE(inPlay());
    }
    // Plays until the game-over screen has become current; returns the passes it took.
    int PassUntil(Stage* stage, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            Pass();
            if (current() == stage) return i;
        }
        return -1;
    }
};

TEST_F(RulesTest, SeveralWarningsInOneFrameCostOneLife)
{
    StartPlay();
    world().ClearBar();
    SeatGuest(3);
    PutGlass(0, 68);                  // 64 after its slide: below 65
    PutGlass(1, 56);                  // 52: below 53
    SeatGuest(2)->SetPosition(310.5f, 135, 0);  // 311: beyond 310
    Pass();
    EXPECT_EQ(Count(bar::kSoundWarning), 3);  // each one starts the sound
    EXPECT_TRUE(bartender().warned);
    EXPECT_TRUE(game().playStage.frozen);
    Pass(40);
    EXPECT_EQ(lives(), 3);
    Pass();
    EXPECT_EQ(lives(), 2);
    EXPECT_EQ(level(), 1);
    EXPECT_EQ(world().allActors.Count(), 1);  // level 1 seated again
    EXPECT_FALSE(bartender().warned);
    Pass(100);
    EXPECT_EQ(lives(), 2);
}

TEST_F(RulesTest, AWarningNamesItsFaultForAsLongAsItHoldsTheGame)
{
    struct Case {
        const char* name;
        bar::Fault fault;
        std::function<void()> cause;
    };
    const Case cases[] = {
        {"full mug past the left end", bar::Fault::MugBroke, [&] { PutGlass(0, 68); }},
        {"guest beyond the counter end", bar::Fault::GuestAtBar, [&] { SeatGuest(2)->SetPosition(310.5f, 135, 0); }},
        {"empty mug off the right end", bar::Fault::EmptyMugFell, [&] { PutGlass(1, 309, true); }},
        // Two in one frame: the one that came first in the frame is named.
        {"guest and mug in one frame", bar::Fault::MugBroke, [&] {
             SeatGuest(2)->SetPosition(310.5f, 135, 0);
             PutGlass(0, 68);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartPlay();
        world().ClearBar();
        SeatGuest(3);
        bartender().lane = 3;
        EXPECT_EQ(game().warningFault(), bar::Fault::None);
        c.cause();
        for (int i = 0; i < 20 && !bartender().warned; ++i) Pass();
        ASSERT_TRUE(bartender().warned);
        EXPECT_EQ(game().warningFault(), c.fault);
        Pass(40);  // the last frozen frame
        EXPECT_EQ(game().warningFault(), c.fault);
        Pass();
        EXPECT_EQ(game().warningFault(), bar::Fault::None);
        EXPECT_EQ(lives(), 2);
    }
}

TEST_F(RulesTest, WarningReplaysTheLevelFromTheStartKeepingScoreAndLevel)
{
    StartPlay(3);
    game().scoreDisplay()->Set(250);
    bartender().lane = 2;
    PutGlass(0, 68);
    Pass();
    const uint32_t warnedAt = clock.now();
    Pass(41);
    EXPECT_EQ(lives(), 2);
    EXPECT_EQ(level(), 3);
    EXPECT_EQ(score(), 250);
    EXPECT_EQ(bartender().lane, 0);
    EXPECT_EQ(uint32_t(world().levelStartTime.Get()), warnedAt + 41 * 40);
    int guests = 0;
    for (SceneNode* n = world().allActors.First(); n != nullptr; n = world().allActors.Next()) {
        auto* g = dynamic_cast<Guest*>(n);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->ix, bar::kDoorX[g->lane]);
        ++guests;
    }
    EXPECT_EQ(guests, 3);
}

TEST_F(RulesTest, FromLevel29EverySetUpWarnsAtOnceUntilTheGameEnds)
{
    StartPlay(29);
    Pass();  // the eighth guest of lane 0 starts at 325, beyond 300
    EXPECT_TRUE(bartender().warned);
    EXPECT_EQ(Count(bar::kSoundWarning), 1);
    for (int expectedLives : {2, 1}) {
        Pass(41);
        EXPECT_EQ(lives(), expectedLives);
        EXPECT_EQ(world().allActors.Count(), 29);
        Pass();
        EXPECT_TRUE(bartender().warned);
    }
    Pass(41);  // the third warning takes the last life and empties the bar
    EXPECT_EQ(lives(), 0);
    EXPECT_EQ(world().allActors.Count(), 0);
    EXPECT_TRUE(inPlay());
    EXPECT_FALSE(game().playStage.frozen);
    EXPECT_EQ(score(), 0);  // an empty bar with no life left is not a cleared level
    EXPECT_FALSE(game().idle());
    Pass();  // one frame later: game over
    EXPECT_TRUE(game().idle());
    EXPECT_TRUE(game().playStage.frozen);
    EXPECT_EQ(game().nextStage(), &game().gameOverStage);
    EXPECT_EQ(PassUntil(&game().gameOverStage, 40), 21);  // after the 20-frame freeze
    EXPECT_EQ(Count(bar::kSoundWarning), 3);
    EXPECT_EQ(level(), 29);
}

TEST_F(RulesTest, ClearedBarScoresCheersAndSeatsTheNextLevel)
{
    StartPlay();
    world().ClearBar();
    Pass();
    EXPECT_EQ(score(), 100);
    EXPECT_EQ(Count(bar::kSoundLevelCleared), 1);
    EXPECT_TRUE(bartender().levelDone);
    EXPECT_EQ(bartender().shownPose(), Bartender::PoseCheering);
    Pass(40);
    EXPECT_EQ(level(), 1);
    EXPECT_EQ(bartender().shownPose(), Bartender::PoseCheering);
    Pass();
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(world().allActors.Count(), 2);
    EXPECT_FALSE(bartender().levelDone);
    EXPECT_EQ(score(), 100);
}

TEST_F(RulesTest, ExtraLifeAboveEachTenThousandAtMostOnePerFrame)
{
    StartPlay();
    EmptyBarWithBystander();
    struct Step {
        int32_t score;
        int32_t lives;
    };
    for (Step s : {Step{10000, 3}, Step{10001, 4}, Step{10001, 4}, Step{20000, 4}, Step{20001, 5}}) {
        game().scoreDisplay()->Set(s.score);
        Pass();
        EXPECT_EQ(lives(), s.lives) << "score " << s.score;
    }
    game().scoreDisplay()->Set(50001);  // three thresholds behind: one a frame
    Pass();
    EXPECT_EQ(lives(), 6);
    Pass();
    EXPECT_EQ(lives(), 7);
    Pass();
    EXPECT_EQ(lives(), 8);
    Pass();
    EXPECT_EQ(lives(), 8);
    EXPECT_EQ(game().extraLifeCount.Get(), 5);
}

TEST_F(RulesTest, ExtraLifeThresholdsContinueIntoTheNextGame)
{
    StartPlay();
    EmptyBarWithBystander();
    game().scoreDisplay()->Set(10001);
    Pass();
    ASSERT_EQ(lives(), 4);
    Pass();
    game().NewGame();  // F1 in the shell
    EXPECT_EQ(lives(), 3);
    EXPECT_EQ(score(), 0);
    StartAgain();
    EmptyBarWithBystander();
    for (int32_t s : {10001, 20000}) {
        game().scoreDisplay()->Set(s);
        Pass();
        EXPECT_EQ(lives(), 3) << "score " << s;
    }
    game().scoreDisplay()->Set(20001);
    Pass();
    EXPECT_EQ(lives(), 4);
}

struct IconCase {
    int32_t lives;
    int icons;
};

class LifeIcons : public GameFixture, public ::testing::WithParamInterface<IconCase> {};

TEST_P(LifeIcons, OneMugPerLifeAtMostSix)
{
    // A wide target, so that icons beyond the frame buffer's right edge are counted too.
    Image wide;
    wide.resize(600, 300);
    std::fill(wide.pixels, wide.pixels + wide.pixelCount, uint8_t(0));
    NumberDisplay& display = *game().livesDisplay;
    display.target = &wide;
    display.Set(GetParam().lives);
    display.Draw();
    std::vector<int> starts;
    const int row = 264 + 5;
    for (int x = 0; x < wide.width; ++x) {
        const bool icon = wide.pixelAt(x, row) == testres::kIconColour;
        if (icon && (x == 0 || wide.pixelAt(x - 1, row) != testres::kIconColour)) starts.push_back(x);
    }
    std::vector<int> expected;
    for (int i = 0; i < GetParam().icons; ++i) expected.push_back(350 + i * (18 + 3));
    EXPECT_EQ(starts, expected);
}

INSTANTIATE_TEST_SUITE_P(Lives, LifeIcons,
                         ::testing::Values(IconCase{3, 3}, IconCase{6, 6}, IconCase{7, 6}, IconCase{0, 0},
                                           IconCase{-2, 0}));

TEST_F(RulesTest, ReturnStartsFromTheTitleButDoesNotLeaveGameOver)
{
    Pass();
    Tap(Key::Return);
    Pass(3);
    ASSERT_TRUE(inPlay());
    game().livesDisplay->Set(0);
    bartender().warned = true;
    Pass();
    ASSERT_EQ(PassUntil(&game().gameOverStage, 30), 21);
    Pass(2);
    Tap(Key::Return);
    Pass(2);
    EXPECT_EQ(current(), &game().gameOverStage);
    Tap(Key::Space);
    Pass();
    EXPECT_EQ(game().nextStage(), &game().titleStage);
    Pass();
    EXPECT_EQ(current(), &game().titleStage);
    EXPECT_EQ(lives(), 3);
}

TEST_F(RulesTest, GameOverReturnsToTheTitleAfterEightyFrames)
{
    StartPlay();
    game().livesDisplay->Set(0);
    bartender().warned = true;
    Pass();
    ASSERT_EQ(PassUntil(&game().gameOverStage, 30), 21);
    // Its first pass only ends the stage's initial freeze; then frames 0, 1, ... count.
    Pass(82);
    EXPECT_EQ(current(), &game().gameOverStage);
    EXPECT_EQ(game().gameOverStage.getFrameCount(), 81u);
    Pass();
    EXPECT_EQ(current(), &game().titleStage);
}

TEST_F(RulesTest, NewGameDuringPlayReturnsToTheTitleAndKeepsTheBarUntilTheNextStart)
{
    StartPlay(4);
    Pass(10);
    Pass();
    game().NewGame();  // F1 in the shell
    Pass();
    EXPECT_EQ(current(), &game().titleStage);
    EXPECT_EQ(world().allActors.Count(), 4);
    EXPECT_EQ(level(), 1);
    EXPECT_TRUE(game().idle());
    StartAgain();
    EXPECT_EQ(world().allActors.Count(), 1);
}

TEST_F(RulesTest, HoldingSpaceOnTheTitleStartsOnce)
{
    Pass();
    keys.press(Key::Space);
    Pass(4);
    ASSERT_TRUE(inPlay());
    Pass(20);
    // The held key started the game but never registers as a tap.
    EXPECT_EQ(world().laneGlasses[0].Count(), 0);
    EXPECT_FALSE(bartender().tapping);
}

TEST_F(RulesTest, EffectsSwitchMutesTheSoundDevice)
{
    Pass();
    effectsOn = false;
    Pass();
    EXPECT_EQ(sound.muted, 1);
    effectsOn = true;
    Pass();
    EXPECT_EQ(sound.muted, 0);
}

}  // namespace
