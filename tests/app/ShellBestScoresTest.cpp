// The shell's best scores: a game over that enters is kept before its name is asked, the name
// dialog comes before the score question, the table in the game menu, what the title is given.
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "app/BestScoreDialogs.h"
#include "app/BestScores.h"
#include "app/Commands.h"
#include "engine/NumberDisplay.h"
#include "game/Bartender.h"
#include "platform/Settings.h"

namespace {

// Drives a whole shell over fakes to a game over and checks which dialogs open, in what order, and
// what the settings hold before and after. A test that needs stored settings writes them before
// start(), queues the presses for each dialog, then lets gameOver() force the end of a game; the
// menu test sends a command instead. Results are read from dialogs.runs, the stored text and
// app(). Presses must be queued before the pass that opens their dialog, because a modal run takes
// its script and finishes within that pass.
constexpr int kNameDialog = 136, kTableDialog = 137, kQuestion = 135;
constexpr int64_t kNoonOfJanuaryThird = 1798977600;  // 2027-01-03 12:00 UTC

// Adds the system fake to the services, so the date and the account names do not depend on the
// machine. startAfresh() calls SetUp() again, which puts the time and both names back; a case with
// another name has to set it after that call.
class ShellBestScoresTest : public ShellFixture {
protected:
    void SetUp() override
    {
        extraServices = NullPlatform::System;
        fakes.system.seconds = kNoonOfJanuaryThird;
        fakes.system.readsPerSecond = 0;
        fakes.system.realName = "Anna Berg";
        fakes.system.loginName = "anna";
    }
    void storeText(const Setting& setting, const std::string& text)
    {
        settingsStore.write(setting.name, {KeyValueStore::Type::String, text});
    }
    // A setting that was not stored reads as "(absent)", which keeps it apart from one stored as
    // an empty text.
    std::string storedText(const Setting& setting)
    {
        const auto v = settingsStore.read(setting.name);
        return v ? v->bytes : "(absent)";
    }
    // Plays a game on to its game over with `score` points at level `level`; the passes run until
    // the game-over screen has asked what it asks (at most 40).
    void gameOver(int32_t score, int32_t level = 1)
    {
        untilTitle();
        command(Command::StartGame);
        for (int i = 0; i < 5 && game().GetCurrentStage() != &game().playStage; ++i) shell->runPass();
        // A failed ASSERT leaves only this helper; the calling test still goes on to its own
        // checks.
        ASSERT_EQ(game().GetCurrentStage(), &game().playStage);
        // The loop below ends with the pass in which this count changes, so the name dialog and
        // the score question must both run within that one pass for a test to see them. When no
        // dialog opens, as after 0 points, it uses up all 40 passes.
        const size_t before = dialogs.runs.size();
        game().scoreDisplay()->Set(score);
        game().levelCounter->Set(level);
        game().livesDisplay->Set(0);
        game().bartender()->warned = true;
        for (int i = 0; i < 40 && dialogs.runs.size() == before; ++i) shell->runPass();
    }
    // Lists every modal run in the order it opened, so comparing the whole list also shows that no
    // other dialog came between. Message boxes are recorded elsewhere and do not appear.
    std::vector<int> dialogOrder() const
    {
        std::vector<int> ids;
        for (const auto& run : dialogs.runs) ids.push_back(run.templateId);
        return ids;
    }
};

TEST_F(ShellBestScoresTest, AGameThatEntersIsKeptFirstThenItsNameIsAskedThenTheScoreQuestion)
{
    // One entry per line: score, level, date, name. 450 points belong between these two, at index
    // 1 counted from 0, which the dialog words as "Platz 2".
    storeText(Settings::kBestScores, "900 4 2026-12-30 Bernd\n100 1 2026-12-31 Carla\n");
    start();
    std::string storedDuringTheDialog;
    // The host calls this after the presses but before runModal() returns. The store is therefore
    // read when OK has already been pressed, and it must still hold the offered name: the typed
    // one is written only once the dialog is over.
    dialogs.during = [&](int id) {
        if (id == kNameDialog) storedDuringTheDialog = storedText(Settings::kBestScores);
    };
    dialogs.typed[kNameDialog][BestNameControl::Name] = "  Zoe  ";
    dialogs.presses[kNameDialog].push_back({BestNameControl::Ok});
    dialogs.presses[kQuestion].push_back({DialogId::No});
    gameOver(450, 3);

    EXPECT_EQ(dialogOrder(), (std::vector<int>{kNameDialog, kQuestion}));
    // Before anything was asked the game stood in the table under the offered name.
    EXPECT_EQ(storedDuringTheDialog, "900 4 2026-12-30 Bernd\n450 3 2027-01-03 Anna Berg\n100 1 2026-12-31 Carla\n");
    // A reference into the runs vector, which another dialog could reallocate; it is used only
    // before further passes run.
    const auto& asked = dialogs.runs[0];
    EXPECT_EQ(asked.title, "Neuer Bestwert");
    EXPECT_EQ(asked.texts.at(BestNameControl::Text), bestNameText(services->strings, {450, 3, "", ""}, 1));
    EXPECT_NE(asked.texts.at(BestNameControl::Text).find("Platz 2"), std::string::npos);
    EXPECT_TRUE(asked.ended);
    // The name typed, cleaned, replaces it and is the name of later games.
    EXPECT_EQ(storedText(Settings::kBestScores),
              "900 4 2026-12-30 Bernd\n450 3 2027-01-03 Zoe\n100 1 2026-12-31 Carla\n");
    EXPECT_EQ(storedText(Settings::kBestName), "Zoe");
    // The best score is the top of the table, Bernd's 900, while the score offered by the question
    // is this game's own 450.
    EXPECT_EQ(app().bestScore, 900);
    EXPECT_EQ(app().bestOffered.Get(), 450);

    // Once per game over: the passes on the game-over screen ask nothing more.
    for (int i = 0; i < 10; ++i) shell->runPass();
    EXPECT_EQ(dialogs.count(kNameDialog), 1);
}

TEST_F(ShellBestScoresTest, TheNameIsOfferedFromTheMemberOrTheAccountAndAskedOnce)
{
    struct Case {
        const char* what;
        std::optional<std::string> bestName, lastLogin;
        std::string realName;
        std::string name;
        bool asked;
    };
    // The rows fix the order of precedence: a usable stored name wins and is not asked for, then
    // the login's part before the @, then the account's real name, then its login name. The third
    // row has a real name too, and it loses.
    const Case cases[] = {
        {"the account's real name", std::nullopt, std::nullopt, "Anna Berg", "Anna Berg", true},
        {"the login name without a real name", std::nullopt, std::nullopt, "", "anna", true},
        {"the member's name before the @", std::nullopt, "tresen.ass@example.org", "Anna Berg", "tresen.ass", true},
        {"a stored name that cleans to nothing", "   ", std::nullopt, "Anna Berg", "Anna Berg", true},
        {"the name given before, unasked", "Zoe", "tresen.ass@example.org", "Anna Berg", "Zoe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the stored settings but not the scripted dialogs, so the recorded runs are
        // emptied separately.
        startAfresh();
        dialogs.runs.clear();
        fakes.system.realName = c.realName;
        if (c.bestName) storeText(Settings::kBestName, *c.bestName);
        if (c.lastLogin) storeText(Settings::kLastLogin, *c.lastLogin);
        start();
        dialogs.presses[kNameDialog].push_back({DialogId::Cancel});  // Escape keeps the offered name
        dialogs.presses[kQuestion].push_back({DialogId::No});
        gameOver(70);
        ASSERT_EQ(dialogs.count(kNameDialog), c.asked ? 1 : 0);
        // Without the name dialog, runs[0] is the score question, which has no name field to look
        // up.
        if (c.asked) {
            EXPECT_EQ(dialogs.runs[0].texts.at(BestNameControl::Name), c.name);
        }
        EXPECT_EQ(dialogs.count(kQuestion), 1);
        EXPECT_EQ(storedText(Settings::kBestScores), "70 1 2027-01-03 " + c.name + "\n");
        // Once asked, the name kept (typed or offered) is the name of every later game.
        EXPECT_EQ(storedText(Settings::kBestName), c.name);
    }
}

TEST_F(ShellBestScoresTest, AGameThatDoesNotEnterAsksNoNameAndAGameOfNoPointsNothing)
{
    std::string full;
    // Ten entries from 1000 down to 991 fill the table.
    for (int i = 0; i < 10; ++i) full += std::to_string(1000 - i) + " 5 2026-12-30 Bernd\n";
    storeText(Settings::kBestScores, full);
    start();
    dialogs.presses[kQuestion].push_back({DialogId::No});
    gameOver(991);  // equal to the tenth: below it
    EXPECT_EQ(dialogOrder(), (std::vector<int>{kQuestion}));
    EXPECT_EQ(storedText(Settings::kBestScores), full);

    startAfresh();
    dialogs.runs.clear();
    start();
    // The table is empty here, so any score above 0 would enter; 0 points must not even write an
    // empty table.
    gameOver(0);
    EXPECT_TRUE(dialogs.runs.empty());
    EXPECT_EQ(storedText(Settings::kBestScores), "(absent)");
}

TEST_F(ShellBestScoresTest, ANameDialogWithoutAnAnswerStillLeavesTheGameInTheTable)
{
    // No presses: the program ends (or the host gives up) while the name is asked.
    start();
    dialogs.presses[kQuestion].push_back({DialogId::No});
    gameOver(230, 2);
    ASSERT_EQ(dialogs.count(kNameDialog), 1);
    // An unfinished run returns -1 instead of a button's result, and the entry made beforehand has
    // to survive that.
    EXPECT_FALSE(dialogs.runs[0].ended);
    EXPECT_EQ(storedText(Settings::kBestScores), "230 2 2027-01-03 Anna Berg\n");
    EXPECT_EQ(app().bestScore, 230);
}

TEST_F(ShellBestScoresTest, DamagedStoredEntriesAreToldOnceAndTheRestKept)
{
    storeText(Settings::kBestScores,
              "800 3 2026-12-30 Bernd\nlots of points 1 2026-12-31 Carla\n300 x 2026-12-29 Dora\n");
    start();
    std::vector<std::string> told;
    // Finding the prefix at position 0 means "starts with"; other notices from the start-up are
    // passed over.
    for (const std::string& line : noticed)
        if (line.rfind("best scores in the settings: ", 0) == 0) told.push_back(line);
    EXPECT_EQ(told, (std::vector<std::string>{
                        "best scores in the settings: line 2 skipped: its score is not a number above 0",
                        "best scores in the settings: line 3 skipped: its level is not a number from 1 to 9999"}));
    EXPECT_EQ(app().bestScore, 800);
    EXPECT_EQ(shell->bestScores().entries().size(), 1u);

    // The next game to enter keeps the good entry; reading the table for it says nothing again.
    const size_t lines = noticed.size();
    dialogs.presses[kNameDialog].push_back({BestNameControl::Ok});
    dialogs.presses[kQuestion].push_back({DialogId::No});
    gameOver(120);
    // Writing the table back drops the two damaged lines for good.
    EXPECT_EQ(storedText(Settings::kBestScores), "800 3 2026-12-30 Bernd\n120 1 2027-01-03 Anna Berg\n");
    EXPECT_EQ(noticed.size(), lines);
}

TEST_F(ShellBestScoresTest, AStoredTableTooLongToReadIsToldAndTheGamePlaysOn)
{
    // One byte over the limit. The score then starts from 0, as with no table at all.
    storeText(Settings::kBestScores, std::string(SettingsStore::kMaxStringBytes + 1, '9'));
    start();
    ASSERT_FALSE(noticed.empty());
    EXPECT_NE(noticed.back().find("longer than 1024 bytes"), std::string::npos) << noticed.back();
    EXPECT_EQ(app().bestScore, 0);
}

TEST_F(ShellBestScoresTest, TheGameMenuShowsTheTableInTheCurrentLanguage)
{
    // The texts are Latin-1, where \xFC is the u umlaut; the escape ends before the r, which is no
    // hex digit.
    storeText(Settings::kBestScores, "900 4 2026-12-30 Bernd\n450 3 2027-01-03 J\xFCrgen\n");
    start();
    untilTitle();
    dialogs.presses[kTableDialog].push_back({BestTableControl::Ok});
    command(Command::BestScores);
    ASSERT_EQ(dialogs.count(kTableDialog), 1);
    const auto& shown = dialogs.runs.back();
    using BestTableControl::cell;
    EXPECT_EQ(shown.title, "Bestenliste dieses Computers");
    // Row 0 holds the headings and entries start at row 1; the columns run rank, name, score,
    // level, date.
    EXPECT_EQ(shown.texts.at(cell(0, 3)), "Punkte");
    EXPECT_EQ(shown.texts.at(cell(1, 1)), "1.");
    EXPECT_EQ(shown.texts.at(cell(1, 2)), "Bernd");
    EXPECT_EQ(shown.texts.at(cell(2, 2)), "J\xFCrgen");
    EXPECT_EQ(shown.texts.at(cell(2, 3)), "450");
    EXPECT_EQ(shown.texts.at(cell(2, 4)), "3");
    EXPECT_EQ(shown.texts.at(cell(2, 5)), "2027-01-03");
    // Only controls whose text was set appear in the map, so a count of 0 means the row after the
    // last entry was left untouched.
    EXPECT_EQ(shown.texts.count(cell(3, 2)), 0u);
    EXPECT_EQ(shown.texts.count(BestTableControl::None), 0u);
    EXPECT_TRUE(shown.ended);
    // The command's own line is the last but one, since one more is traced after it.
    EXPECT_EQ(traced[traced.size() - 2], "best scores");

    // English, and an empty table says so.
    startAfresh();
    // Ends the life of what `shown` refers to; from here on the runs are read anew.
    dialogs.runs.clear();
    start();
    untilTitle();
    command(Command::English);
    dialogs.presses[kTableDialog].push_back({DialogId::Cancel});
    command(Command::BestScores);
    ASSERT_EQ(dialogs.count(kTableDialog), 1);
    EXPECT_EQ(dialogs.runs.back().title, "Best scores on this computer");
    EXPECT_EQ(dialogs.runs.back().texts.at(cell(0, 3)), "Score");
    EXPECT_EQ(dialogs.runs.back().texts.at(BestTableControl::None), "No game has entered the table yet.");
    EXPECT_TRUE(dialogs.runs.back().ended);
}

}  // namespace
