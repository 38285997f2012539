// What the picture shows beside the rules: the board's score and level on every screen, the board
// in front of the bartender, the sign of a new level and the mug still in his hand at a pour.
#include "GameFixture.h"

#include "gfx/ScreenImage.h"

namespace {

using testres::kBarColour;
using testres::kDigitColour;
using testres::kGlassColour;
using testres::kSignColour;

constexpr int kDigitStep = 13;  // 12 pixels and a gap of 1
constexpr int kDigitsY = 284;
constexpr int kScoreX = 350;
constexpr int kLevelX = 273;

class BoardTest : public GameFixture {
protected:
    uint8_t At(int x, int y) { return screen.pixelAt(x, y); }
    Stage* current() { return game().GetCurrentStage(); }
    void PassUntil(Stage* stage)
    {
        for (int i = 0; i < 200 && current() != stage; ++i) Pass();
        ASSERT_EQ(current(), stage);
    }
    void EndByGameOver()
    {
        game().livesDisplay->Set(0);
        bartender().warned = true;
        PassUntil(&game().gameOverStage);
        Pass(2);  // the first pass only ends the stage's initial freeze
    }
    // The digits drawn in row kDigitsY + 7 from `x`: how many of them follow one another.
    int DigitsFrom(int x)
    {
        int n = 0;
        while (x + n * kDigitStep + 6 < 420 && At(x + n * kDigitStep + 6, kDigitsY + 7) == kDigitColour) ++n;
        return n;
    }
};

TEST_F(BoardTest, NothingOnTheBoardBeforeTheFirstGame)
{
    Pass(3);
    ASSERT_EQ(current(), &game().titleStage);
    EXPECT_FALSE(game().boardShown());
    EXPECT_EQ(DigitsFrom(kScoreX), 0);
}

struct Ending {
    const char* name;
    bool gameOver;  // else F1 during play
};

class BoardKeepsTheLastGame : public BoardTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(BoardKeepsTheLastGame, OnTheIdleScreensUntilTheNextGameStarts)
{
    StartPlay(12);
    game().scoreDisplay()->Set(4321);
    Pass();
    if (GetParam().gameOver) {
        EndByGameOver();
        EXPECT_EQ(DigitsFrom(kScoreX), 4) << "game over";
        Tap(Key::Space);
    } else {
        Pass();
        game().NewGame();  // F1 in the shell
    }
    PassUntil(&game().titleStage);
    Pass(2);
    EXPECT_TRUE(game().boardShown());
    EXPECT_EQ(game().boardScore(), 4321);
    EXPECT_EQ(game().boardLevel(), 12);
    EXPECT_EQ(score(), 0) << "the game itself starts again from 0";
    EXPECT_EQ(DigitsFrom(kScoreX), 4);
    EXPECT_EQ(DigitsFrom(kLevelX - kDigitStep), 2) << "two digits centred on the level column";

    // The next game shows its own numbers from its first drawn frame on.
    Tap(Key::Space);
    PassUntil(&game().playStage);
    Pass();
    EXPECT_EQ(DigitsFrom(kScoreX), 1);
    EXPECT_EQ(DigitsFrom(kLevelX - kDigitStep / 2), 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, BoardKeepsTheLastGame,
                         ::testing::Values(Ending{"GameOver", true}, Ending{"F1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardTest, LevelNumberDuringPlay)
{
    StartPlay(7);
    EmptyBarWithBystander();
    Pass();
    EXPECT_EQ(DigitsFrom(kLevelX - kDigitStep / 2), 1);
    game().levelCounter->Set(123);
    Pass();
    EXPECT_EQ(DigitsFrom(kLevelX - kDigitStep * 3 / 2), 3);
}

TEST_F(BoardTest, BoardStandsInFrontOfTheBartenderInTheBottomLane)
{
    StartPlay();
    EmptyBarWithBystander();
    bartender().lane = 3;
    Pass();
    // Standing at (338, 210), 60 x 104: his feet reach row 261, the board starts at row 254.
    EXPECT_EQ(At(338, 250), testres::kFrameColour) << "his legs above the board";
    EXPECT_EQ(At(338, 258), kBarColour) << "his shoes behind the board";
}

TEST_F(BoardTest, PouredMugIsStillInTheHandInThePourFrame)
{
    StartPlay();
    EmptyBarWithBystander();
    Tap(Key::Space);
    int pourFrame = -1;
    for (int i = 0; i < 10 && pourFrame < 0; ++i) {
        Pass();
        if (!GlassesIn(0).empty()) pourFrame = i;
    }
    ASSERT_GE(pourFrame, 0);
    // The glass at (300, 68) reaches from x = 273; the bartender's push pose only from x = 278.
    EXPECT_EQ(At(275, 68), kBarColour) << "no second mug beside the one in his hand";
    Pass();
    EXPECT_EQ(At(275, 68), kGlassColour) << "sliding from the next frame on";
}

TEST_F(BoardTest, SignNamesTheNextLevelInTheLastFramesOfTheCheering)
{
    StartPlay(9);
    world().ClearBar();
    Pass();
    ASSERT_TRUE(bartender().levelDone);
    const int signX = 104 + 5, signY = 6 + 5;
    const int frozen = BarGame::kLevelDoneFreeze;
    std::vector<bool> shown;
    for (int i = 0; i < frozen; ++i) {
        Pass();
        shown.push_back(At(signX, signY) == kSignColour);
    }
    std::vector<bool> expected(size_t(frozen), false);
    for (int i = frozen - BarGame::kLevelSignFrames; i < frozen; ++i) expected[size_t(i)] = true;
    EXPECT_EQ(shown, expected);
    // Its digits name level 10, centred on the sign's slate.
    EXPECT_EQ(At(104 + 106 - kDigitStep + 6, 6 + 35 + 7), kDigitColour);
    EXPECT_EQ(At(104 + 106 + 6, 6 + 35 + 7), kDigitColour);
    EXPECT_EQ(At(104 + 106 + kDigitStep + 6, 6 + 35 + 7), kSignColour);
    Pass();
    EXPECT_EQ(level(), 10);
    EXPECT_EQ(At(signX, signY), kBarColour) << "gone with the next level's first frame";
}

}  // namespace
