// The shell over fakes: start-up order and its results, the command table, the score question,
// the dialogs' clock restart, F1 and the play time stored at shutdown.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Settings.h"
#include "BuildConfig.h"
#include "ShellFixture.h"
#include "app/Commands.h"
#include "app/MessageDialogs.h"
#include "engine/ImageNode.h"
#include "engine/NumberDisplay.h"
#include "gfx/Image.h"
#include "platform/QuitRequest.h"

namespace {

// Return held for the first `heldQueries` queries of it, everything else up.
class HeldEnter : public KeySource {
public:
    // Stands in for the scripted keys through `start(&enter)`. The wait for Return at start-up
    // polls it, and the count of those polls tells the test how long the wait lasted.
    explicit HeldEnter(int heldQueries) : held_(heldQueries) {}
    bool keyState(int key) override
    {
        // Other keys are reported up without being counted, so `queries` is the number of polls of
        // Return alone.
        if (key != Key::Return) return false;
        ++queries;
        // The count is raised before the comparison, so with `held_` at 5 the polls 1 to 5 see the
        // key down and poll 6 is the first to see it up.
        return held_ < 0 || queries <= held_;
    }
    bool windowInFront() override { return true; }
    int queries = 0;

private:
    int held_;  // negative: held for ever
};

}  // namespace

class ShellTest : public ShellFixture {};

// Start-up is checked against fixed geometry: the 420 x 300 game screen, a gap of 2 and the 130
// wide button column make 552 x 300, and twice that is the client size of 1104 x 600.
TEST_F(ShellTest, StartUpBuildsTheWindowWithMenuAndButtonColumn)
{
    start();
    EXPECT_EQ(ws.title, "Kruglauf");
    // The 1280 x 1024 desktop takes the window at twice its size, frame and menu bar included.
    int w = 0, h = 0;
    ws.clientSize(w, h);
    EXPECT_EQ(w, 1104);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(services->screen.width, 420);
    EXPECT_EQ(services->screen.height, 300);
    ASSERT_EQ(ws.menu.size(), 6u);
    EXPECT_EQ(ws.menu[0].text, "Spiel");
    EXPECT_EQ(ws.menu[4].text, " ");

    struct Expected {
        int y, height;
        const char* caption;
        bool multiLine;
    };
    // The heights join without gaps: 2 + 38 = 40, 40 + 49 = 89 and so on down to 272 + 28 = 300,
    // the height of the screen. Changing one height therefore means moving every button below it.
    // A null caption marks a button whose text is not compared.
    const Expected column[] = {
        {2, 38, "Spielanleitung", false},        {40, 49, "Informationen\nzum Wettbewerb", true},
        {89, 48, "Spielstand speichern", true},  {137, 38, nullptr, false},
        {175, 38, nullptr, false},               {213, 59, "Schicken Sie das\nSpiel einem Bekannten", true},
        {272, 28, "", false},
    };
    ASSERT_EQ(ws.buttons.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const auto& b = ws.buttons[i];
        EXPECT_EQ(b.x, 422);
        EXPECT_EQ(b.y, column[i].y);
        EXPECT_EQ(b.width, 130);
        EXPECT_EQ(b.height, column[i].height);
        EXPECT_EQ(b.multiLine, column[i].multiLine);
        if (column[i].caption) {
            EXPECT_EQ(b.caption, column[i].caption);
        }
    }
    ASSERT_NE(shell->game(), nullptr);
    // The window line has to come first in the trace; the trace test at the end of the file relies
    // on the same order.
    EXPECT_EQ(traced.front(), "window 1104x600");
}

TEST_F(ShellTest, SettingsThatCannotBeSavedAreToldInABoxOnce)
{
    start();
    untilTitle();
    EXPECT_TRUE(dialogs.boxes.empty());
    // Set after the title screen is reached, so the start itself has nothing to report and the box
    // must come from the passes that follow. The problem persists through all five of them and
    // still gives a single box.
    settingsStore.problem = "/home/p/.config/brewco/Kruglauf: cannot be written: No space left on device";
    for (int i = 0; i < 5; ++i) shell->runPass();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The box holds both the translated sentence, German by default, and the store's own reason,
    // so the player can see what to put right.
    EXPECT_NE(dialogs.boxes[0].find("gespeichert"), std::string::npos) << dialogs.boxes[0];
    EXPECT_NE(dialogs.boxes[0].find("No space left on device"), std::string::npos);
}

TEST_F(ShellTest, StoredLanguageChoosesTheTable)
{
    struct Case {
        int stored;  // -1: absent
        const char* firstMenu;
        const char* firstButton;
    };
    // The resources hold tables 0 and 1. An absent setting behaves like 0, and 2 has no table
    // behind it, so the lookups give back the bracketed keys and the start still succeeds.
    const Case cases[] = {
        {-1, "Spiel", "Spielanleitung"},
        {0, "Spiel", "Spielanleitung"},
        {1, "Game", "How to play"},
        {2, "[mnu_game]", "[bgrp_gamerules]"},  // no table: the keys stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        startAfresh();
        // Has to stand between `startAfresh`, which clears the store, and `start`, which reads it.
        // For -1 nothing is written, since an absent value is a different case from a stored 0.
        if (c.stored >= 0) storeDword(Settings::kLanguage.name, uint32_t(c.stored));
        start();
        EXPECT_EQ(ws.menu[0].text, c.firstMenu);
        EXPECT_EQ(ws.buttons[0].caption, c.firstButton);
    }
}

TEST_F(ShellTest, CommandLineLanguageHoldsForTheSessionWithoutBeingStored)
{
    struct Case {
        int stored;  // -1: absent
        uint32_t chosen;
        const char* firstMenu;
    };
    // Each choice differs from what the stored value alone would give, so the menu text shows that
    // the command line wins.
    const Case cases[] = {
        {-1, Language::English, "Game"},
        {0, Language::English, "Game"},
        {1, Language::German, "Spiel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        startAfresh();
        if (c.stored >= 0) storeDword(Settings::kLanguage.name, uint32_t(c.stored));
        // `startAfresh` leaves `session` as it was, so a case must set its own choice, and do so
        // before `start` hands it to the shell.
        session.language = c.chosen;
        start();
        EXPECT_EQ(ws.menu[0].text, c.firstMenu);
        // The store is compared after the shutdown, so a choice written on the way out would be
        // noticed as well as one written at the start.
        shell->shutDown();
        expectStoredAsBefore(Settings::kLanguage.name, c.stored);
    }
}

TEST_F(ShellTest, TheFirstStartSpeaksTheDesktopsLanguageUntilThePlayerChooses)
{
    struct Case {
        int stored;  // -1: absent
        uint32_t desktop;
        const char* firstMenu;
    };
    // The desktop's language counts while nothing is stored. A stored 0 is a choice of German and
    // not the same as absent, so an English desktop still gets "Spiel" in the third case.
    const Case cases[] = {
        {-1, Language::English, "Game"},
        {-1, Language::German, "Spiel"},
        {0, Language::English, "Spiel"},  // chosen before: the desktop does not count
        {1, Language::German, "Game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        startAfresh();
        if (c.stored >= 0) storeDword(Settings::kLanguage.name, uint32_t(c.stored));
        session.desktopLanguage = c.desktop;
        start();
        EXPECT_EQ(ws.menu[0].text, c.firstMenu);
        shell->shutDown();
        // For the absent cases the setting must still be absent, or the next start would take the
        // desktop's language for the player's own choice.
        expectStoredAsBefore(Settings::kLanguage.name, c.stored);
    }
}

TEST_F(ShellTest, CommandLineFullScreenHoldsForTheSessionWithoutBeingStored)
{
    struct Case {
        int stored;  // -1: absent
        bool chosen;
        bool fullScreen;
    };
    // The result is the stored value or the wish, whichever asks for full screen: a stored 1 with
    // no wish is full, and of these cases just 0 with no wish gives a window.
    const Case cases[] = {
        {-1, true, true},
        {0, true, true},
        {1, true, true},  // the wish does not undo a stored full screen
        {1, false, true},
        {0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", chosen " << c.chosen);
        startAfresh();
        if (c.stored >= 0) storeDword(Settings::kFullScreen.name, uint32_t(c.stored));
        session.fullScreen = c.chosen;
        start();
        shell->runPass();
        shell->runPass();
        // The window's own state and the fake window system's are compared separately, so the two
        // cannot drift apart unnoticed.
        EXPECT_EQ(window().fullScreenActive(), c.fullScreen);
        EXPECT_EQ(ws.fullScreen, c.fullScreen);
        shell->shutDown();
        expectStoredAsBefore(Settings::kFullScreen.name, c.stored);
    }
}

// The command line's choice is not stored, but a change the player makes afterwards is, in both
// directions.
TEST_F(ShellTest, FullScreenLeftByThePlayerAfterTheCommandLineIsStored)
{
    session.fullScreen = true;
    start();
    shell->runPass();
    ASSERT_TRUE(window().fullScreenActive());
    window().onMaximizeRequest();  // F11
    shell->runPass();
    EXPECT_FALSE(window().fullScreenActive());
    // `readDword` gives 0xDEADBEEF for a missing value, so 0 here proves that leaving full screen
    // wrote the setting and did not merely leave it absent.
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 0u);
    window().onMaximizeRequest();
    shell->runPass();
    EXPECT_TRUE(window().fullScreenActive());
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 1u);
}

TEST_F(ShellTest, CommandLineZoomHoldsForTheSessionWithoutBeingStored)
{
    struct Case {
        int stored;  // -1: absent
        int chosen;  // 0: none
        int zoom;
    };
    // Unlike full screen, a chosen zoom replaces the stored one even when it is smaller, as with 2
    // stored and 1 chosen. A choice of 0 means none and lets the stored 2 through.
    const Case cases[] = {
        {-1, 3, 3},
        {2, 4, 4},
        {2, 1, 1},
        {2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", chosen " << c.chosen);
        startAfresh();
        if (c.stored >= 0) storeDword(Settings::kZoom.name, uint32_t(c.stored));
        session.zoom = c.chosen;
        start();
        shell->runPass();
        EXPECT_EQ(window().zoom(), c.zoom);
        shell->shutDown();
        expectStoredAsBefore(Settings::kZoom.name, c.stored);
    }
}

TEST_F(ShellTest, HeldEnterDelaysStartUpUntilReleased)
{
    HeldEnter enter(5);
    start(&enter);
    EXPECT_EQ(enter.queries, 6);  // five times held, then up
    // The five polls that found the key down must have taken at least 50 ms of the manual clock
    // together, so the wait sleeps between polls and does not spin.
    EXPECT_GE(clock.now(), 50u);
    EXPECT_TRUE(ws.hasWindow());
}

// With a key that is never released, `start` comes back just because the wait has a limit. The
// start then goes on as usual and opens the window.
TEST_F(ShellTest, StuckEnterGivesUpAfterTheLimit)
{
    HeldEnter enter(-1);
    start(&enter);
    EXPECT_GE(clock.now(), Shell::kEnterWaitLimitMs);
    // The upper bound allows 100 ms beyond the limit, room for the last sleep of the wait and the
    // rest of the start-up.
    EXPECT_LT(clock.now(), Shell::kEnterWaitLimitMs + 100);
    EXPECT_TRUE(ws.hasWindow());
}

TEST_F(ShellTest, ShutdownStoresStoredPlusRunPlayTime)
{
    struct Case {
        uint32_t stored, run, expected;
    };
    // The sum is a 32-bit one and wraps: 0xFFFFFF00 + 0x200 = 0x100000100, of which 0x100 is
    // stored.
    const Case cases[] = {{0, 0, 0}, {1000, 500, 1500}, {0xFFFFFF00u, 0x200, 0x100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        startAfresh();
        // The zero case leaves the setting absent. It must be read as 0 at the start, and the
        // shutdown must still write a 0, because `readDword` would return 0xDEADBEEF for a missing
        // value.
        if (c.stored) storeDword(Settings::kTime.name, c.stored);
        start();
        EXPECT_EQ(app().storedPlayTime, c.stored);
        // Set after `start` and with no pass in between, so the loop adds nothing of its own to
        // the number the shutdown uses.
        PlayTimes::setRun(*shell->game(), c.run);
        shell->shutDown();
        EXPECT_EQ(readDword(Settings::kTime.name), c.expected);
        EXPECT_EQ(shell->window(), nullptr);
        // The services outlive the shell's window here, so their pointer to it has to be cleared
        // along with the shell's own.
        EXPECT_EQ(services->window, nullptr);
    }
}

// The shutdown adds its run to the value stored at that moment, 4000 + 500 = 4500. Using the 1000
// read at the start would give 1500 and lose the other copy's time.
TEST_F(ShellTest, ShutdownAddsThisRunsShareToWhatAnotherCopyStoredMeanwhile)
{
    storeDword(Settings::kTime.name, 1000);
    start();
    PlayTimes::setRun(*shell->game(), 500);
    storeDword(Settings::kTime.name, 4000);  // another copy ended with its own 3000 ms meanwhile
    shell->shutDown();
    EXPECT_EQ(readDword(Settings::kTime.name), 4500u);
}

TEST_F(ShellTest, UnusableSettingsRunOnWithDefaults)
{
    // With the store unusable the 1 does not reach the start-up, which falls back to German. The
    // language command must still work for the running session, although its choice cannot be
    // kept.
    settingsStore.usable = false;
    storeDword(Settings::kLanguage.name, 1);
    start();
    EXPECT_EQ(ws.menu[0].text, "Spiel");
    command(Command::English);
    EXPECT_EQ(ws.menu[0].text, "Game");
    shell->shutDown();
}

TEST_F(ShellTest, QuitEndsTheLoopAfterThePass)
{
    start();
    untilTitle();
    command(Command::Quit);
    // `command` posts the event and runs one pass, so the closing state is reached within that
    // pass and `run` finds nothing left to do.
    EXPECT_TRUE(window().isClosing());
    EXPECT_TRUE(shell->isClosing());
    shell->run();  // returns at once
}

TEST_F(ShellTest, AQuitSignalEndsTheLoopAndThePlayTimeIsStoredOnce)
{
    storeDword(Settings::kTime.name, 1000);
    start();
    untilTitle();
    PlayTimes::setRun(*shell->game(), 700);
    // No pass runs between the request and the check: `isClosing` looks at the request itself and
    // not just at the window.
    globalQuit::request();
    EXPECT_TRUE(shell->isClosing());
    shell->run();  // returns at once
    // The request is global to the process, so left standing it would also close the shells of the
    // tests that run after this one.
    globalQuit::reset();
    // The display's loss stores the time on its own way out; the shutdown after it adds nothing.
    shell->storePlayTime();
    shell->shutDown();
    // 1000 + 700 counted once. If the shutdown added the run again after `storePlayTime`, the
    // result would be 2400.
    EXPECT_EQ(readDword(Settings::kTime.name), 1700u);
}

// The window goes away without a quit command, and the loop must end on that alone, without
// waiting for another pass.
TEST_F(ShellTest, WindowGoneEndsTheLoop)
{
    start();
    ws.destroyWindow();
    EXPECT_TRUE(shell->isClosing());
}

TEST_F(ShellTest, SwitchCommandsSetTheSoundFlags)
{
    struct Case {
        uint16_t id;
        bool music, effects;
    };
    // The cases build on one another in one session, starting with both sounds on. A switch must
    // leave the other flag alone, and the four steps pass through every combination of the two.
    const Case cases[] = {{Command::MusicOff, false, true},
                          {Command::EffectsOff, false, false},
                          {Command::MusicOn, true, false},
                          {Command::EffectsOn, true, true}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        command(c.id);
        EXPECT_EQ(app().musicOn, c.music);
        EXPECT_EQ(app().effectsOn, c.effects);
    }
}

TEST_F(ShellTest, InformationCommandsShowTheirTextsInTheCurrentLanguage)
{
    struct Case {
        uint16_t id;
        const char* head;
        const char* body;
    };
    const Case cases[] = {
        {Command::GameRules, "[txt_info_gamerules_head]", "[txt_info_gamerules_body]"},
        {Command::CompetitionInfo, "[txt_info_compoinfo_head]", "[txt_info_compoinfo_body]"},
        {Command::AboutPublisher, "[txt_info_brewco_head]", "[txt_info_brewco_body]"},
    };
    start();
    untilTitle();
    for (uint16_t language : {Command::German, Command::English}) {
        command(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            dialogs.presses[129].push_back({DialogId::Cancel, 1});
            // The host keeps its runs over both languages, so the test compares with the count
            // before the command instead of expecting a fixed number.
            const size_t before = dialogs.runs.size();
            command(c.id);
            ASSERT_EQ(dialogs.runs.size(), before + 1);
            // `runs` is a vector that grows with the next dialog, so this reference must not be
            // used after another command has opened one.
            const auto& run = dialogs.runs.back();
            EXPECT_EQ(run.templateId, 129);
            // The expected text is looked up at the time of the check and so follows the language
            // chosen in the outer loop.
            EXPECT_EQ(run.title, services->strings.lookup(c.head));
            // The About box names the program's version under its text.
            const std::string version = c.id == Command::AboutPublisher ? "\r\n\r\nKruglauf " KRUGLAUF_VERSION : "";
            EXPECT_EQ(run.texts.at(1007), services->strings.lookup(c.body) + version);
            // Both sides of the comparisons above come from the same lookup, so a missing text
            // would match itself; this check catches the placeholder.
            EXPECT_NE(run.title, "[translation missing]");
            EXPECT_EQ(run.texts.at(1), "OK");
            EXPECT_TRUE(run.ended);
            // The request and its two texts are used up by the dialog. Left set, they would bring
            // the same box up again in a later pass.
            EXPECT_FALSE(app().infoRequested);
            EXPECT_FALSE(app().infoTitle);
            EXPECT_FALSE(app().infoBody);
        }
    }
    EXPECT_EQ(dialogs.runs[0].title, "Spielanleitung");
    // Three texts per language put the first English box at index 3.
    EXPECT_EQ(dialogs.runs[3].title, "How to play");
}

// A click is delivered by the button's handle, as the window system knows it. The list runs down
// the column, so index 0 is the top button and index 6 the strip that fills the bottom.
TEST_F(ShellTest, ButtonsGiveTheirCommands)
{
    start();
    untilTitle();
    // The first button is "how to play"; the filler at the bottom gives no command.
    ws.post([h = ws.buttons[6].handle](WindowEvents& e) { e.onButtonClicked(h); });
    shell->runPass();
    EXPECT_TRUE(dialogs.runs.empty());
    dialogs.presses[129].push_back({1});
    ws.post([h = ws.buttons[0].handle](WindowEvents& e) { e.onButtonClicked(h); });
    shell->runPass();
    ASSERT_EQ(dialogs.runs.size(), 1u);
    EXPECT_EQ(dialogs.runs[0].title, "Spielanleitung");
}

// A language command takes effect at once on the menu and the buttons, and its number is stored in
// the same pass. The blank menu entry has to stay blank through the retranslation.
TEST_F(ShellTest, LanguageCommandsStoreTheChoiceAndRetranslate)
{
    start();
    command(Command::English);
    EXPECT_EQ(readDword(Settings::kLanguage.name), 1u);
    EXPECT_EQ(ws.menu[0].text, "Game");
    EXPECT_EQ(ws.buttons[1].caption, "Info about\ncompetition");
    command(Command::German);
    EXPECT_EQ(readDword(Settings::kLanguage.name), 0u);
    EXPECT_EQ(ws.menu[0].text, "Spiel");
    EXPECT_EQ(ws.menu[4].text, " ");
}

TEST_F(ShellTest, StartCommandOnlyOnTheTitleScreen)
{
    start();
    untilTitle();
    command(Command::StartGame);
    // The stage changes some passes after the command, so the loop allows five more; the bound
    // makes a failure end in the assertion below and not in an endless loop.
    for (int i = 0; i < 5 && game().GetCurrentStage() != &game().playStage; ++i) shell->runPass();
    ASSERT_EQ(game().GetCurrentStage(), &game().playStage);
    EXPECT_FALSE(game().idle());
    command(Command::StartGame);
    // A start command during play must leave no request behind, which would otherwise start
    // another game as soon as the title screen returned.
    EXPECT_FALSE(game().startRequested());
    command(Command::NewGame);
    // The running game ends within the command's own pass, while the change back to the title
    // screen may take the passes of the loop below.
    EXPECT_TRUE(game().idle());
    for (int i = 0; i < 5 && game().GetCurrentStage() != &game().titleStage; ++i) shell->runPass();
    EXPECT_EQ(game().GetCurrentStage(), &game().titleStage);
}

TEST_F(ShellTest, RegisterCommandNeedsAnIdleGameAndAnOfferedScore)
{
    start();
    untilTitle();
    command(Command::RegisterScore);  // nothing offered yet
    EXPECT_EQ(dialogs.count(131), 0);
    EXPECT_FALSE(app().registrationRequested);

    // Sets an offered score directly, without going through the score question, so the idle game
    // is the other condition met here.
    app().bestOffered.Set(40);
    dialogs.presses[131].push_back({2});
    command(Command::RegisterScore);
    EXPECT_EQ(dialogs.count(131), 1);
    EXPECT_FALSE(app().registrationRequested);

    command(Command::StartGame);
    for (int i = 0; i < 5 && game().idle(); ++i) shell->runPass();
    ASSERT_FALSE(game().idle());
    // The score of 40 is still offered, so the running game is what holds the dialog back and the
    // count stays at 1.
    command(Command::RegisterScore);  // a game is running
    EXPECT_EQ(dialogs.count(131), 1);
}

TEST_F(ShellTest, SendCommandRunsItsDialogAndRestartsTheClock)
{
    start();
    untilTitle();
    dialogs.presses[380].push_back({2});
    // The manual clock does not move by itself, so the time a player spends in the dialog has to
    // be added from inside the run.
    dialogs.during = [this](int) { clock.advance(5000); };
    command(Command::SendGame);
    EXPECT_EQ(dialogs.count(380), 1);
    // The frames that fell due in the dialog are skipped, not caught up.
    EXPECT_EQ(game().frameCount(), (clock.now() - game().clockOrigin()) / 40);
}

TEST_F(ShellTest, SiteCommandsOpenTheRedirectPages)
{
    start();
    command(Command::PublisherSite);
    command(Command::ClientSite);
    ASSERT_EQ(browser.attempts.size(), 2u);
    // Just the path and query are compared, which leaves the host out of the test. The order of
    // the attempts follows the order of the commands.
    EXPECT_NE(browser.attempts[0].url.find("/redirect.asp?gameid=28&button=brewco"), std::string::npos);
    EXPECT_NE(browser.attempts[1].url.find("/redirect.asp?gameid=28&button=client"), std::string::npos);
}

TEST_F(ShellTest, CommandsThatCanTakeAWhileRestartTheFrameClock)
{
    for (uint16_t id : {Command::PublisherSite, Command::ClientSite, Command::English, Command::German,
                        Command::MusicOff, Command::EffectsVolume50}) {
        SCOPED_TRACE(id);
        // Rebuilds the shell and services but, unlike `startAfresh`, keeps the stored settings and
        // the window system, so a language stored by one case is what the next one starts with.
        TearDown();
        SetUp();
        start();
        untilTitle();
        clock.advance(5000);  // the command's own time: a box, a slow disk, another copy's lock
        command(id);
        // The frames that fell due meanwhile are skipped, not run undrawn.
        EXPECT_EQ(game().frameCount(), (clock.now() - game().clockOrigin()) / 40);
    }
}

TEST_F(ShellTest, UnknownCommandsDoNothing)
{
    start();
    untilTitle();
    const Stage* stage = game().GetCurrentStage();
    // Besides two small numbers and one without a command, the list holds the spacer's id, which
    // belongs to the blank menu entry and must be ignored like the rest.
    for (uint16_t id : {uint16_t(0), uint16_t(1), Command::Spacer, uint16_t(40029)}) {
        command(id);
        EXPECT_TRUE(dialogs.runs.empty());
        EXPECT_TRUE(browser.attempts.empty());
        EXPECT_FALSE(window().isClosing());
        EXPECT_EQ(game().GetCurrentStage(), stage);
    }
}

// ---- the score question ----

TEST_F(ShellTest, ScoreQuestionAsksOncePerBetterScore)
{
    start();
    untilTitle();
    shell->runPass();
    EXPECT_EQ(dialogs.count(135), 0);  // score 0 asks nothing

    game().scoreDisplay()->Set(120);
    // The play time of the game is taken over together with its score, so it must be set before
    // the pass that asks the question.
    PlayTimes::setGame(game(), 777);
    dialogs.presses[135].push_back({DialogId::Cancel, 7});
    shell->runPass();
    ASSERT_EQ(dialogs.count(135), 1);
    const auto& run = dialogs.runs.back();
    EXPECT_EQ(run.title, "Spielstand speichern");
    EXPECT_EQ(run.texts.at(1009), questionText(services->strings, 120));
    EXPECT_EQ(run.texts.at(6), "Ja");
    EXPECT_EQ(run.texts.at(7), "Nein");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(app().bestOffered.Get(), 120);  // No keeps it
    EXPECT_EQ(app().bestGamePlayTime, 777u);
    EXPECT_FALSE(app().scoreQueryPending);
    EXPECT_FALSE(app().registrationRequested);
    EXPECT_EQ(dialogs.count(131), 0);

    shell->runPass();
    // The score must be strictly better than the one last offered: 120 after 120 is silent, while
    // 121 further down asks again.
    game().scoreDisplay()->Set(120);  // equal: nothing
    shell->runPass();
    EXPECT_EQ(dialogs.count(135), 1);

    // The score stays offered: the register command brings it up.
    dialogs.presses[131].push_back({2});
    command(Command::RegisterScore);
    EXPECT_EQ(dialogs.count(131), 1);

    dialogs.presses[135].push_back({7});
    game().scoreDisplay()->Set(121);
    shell->runPass();
    EXPECT_EQ(dialogs.count(135), 2);
    EXPECT_EQ(app().bestOffered.Get(), 121);
}

// One pass asks the question, takes the Yes (6) and opens the registration, in that order, and the
// request is used up before the pass ends.
TEST_F(ShellTest, YesBringsUpTheRegistrationInTheSamePass)
{
    start();
    untilTitle();
    game().scoreDisplay()->Set(50);
    dialogs.presses[135].push_back({6});
    dialogs.presses[131].push_back({2});
    shell->runPass();
    ASSERT_EQ(dialogs.runs.size(), 2u);
    EXPECT_EQ(dialogs.runs[0].templateId, 135);
    EXPECT_EQ(dialogs.runs[1].templateId, 131);
    EXPECT_FALSE(app().registrationRequested);
}

TEST_F(ShellTest, ScoreQuestionWaitsForTheFreezeAndForTheEndOfTheGame)
{
    start();
    untilTitle();
    game().GetCurrentStage()->Freeze(3);
    game().scoreDisplay()->Set(30);
    dialogs.presses[135].push_back({7});
    int passes = 0;
    while (dialogs.count(135) == 0 && passes < 20) {
        // Checked before each pass, so the question may come no later than in the pass where the
        // freeze runs out; the check on `passes` below rules out the very first one.
        EXPECT_TRUE(game().GetCurrentStage()->frozen);
        shell->runPass();
        ++passes;
    }
    EXPECT_EQ(dialogs.count(135), 1);
    EXPECT_GT(passes, 1);

    // During play (not idle) a higher score asks nothing.
    command(Command::StartGame);
    for (int i = 0; i < 5 && game().idle(); ++i) shell->runPass();
    ASSERT_FALSE(game().idle());
    // 500 is far above the 30 offered before, so only the running game can keep the question away.
    // Calling `scoreQuestion` directly leaves no pass in between that could change the score or
    // the game.
    game().scoreDisplay()->Set(500);
    shell->scoreQuestion();
    EXPECT_EQ(dialogs.count(135), 1);
}

TEST_F(ShellTest, QuestionStandsOverTheFinishedPictureAfterALateTick)
{
    start();
    untilTitle();
    Image picture;
    picture.resize(420, 300);
    std::fill(picture.pixels, picture.pixels + picture.pixelCount, uint8_t(5));
    auto* node = new ImageNode(&picture);
    // The node draws into the services' screen, the buffer that `present` shows, so the value 5 in
    // a frame proves that the stage was drawn.
    node->target = &services->screen;
    game().titleStage.AddNode(node);
    for (int i = 0; i < 2; ++i) shell->runPass();  // the node has entered the stage
    // A late tick left the frame buffer undrawn, and that is what the window shows.
    Image& screen = services->screen;
    std::fill(screen.pixels, screen.pixels + screen.pixelCount, uint8_t(0));
    // The window now shows zeros. Unless the question draws the stage before it opens, the frame
    // under it would still be 0 and not 5.
    window().present();
    std::vector<uint8_t> underTheQuestion;
    dialogs.during = [&](int id) {
        // The frame is copied while the dialog is open, since later ones would replace it.
        if (id == 135) underTheQuestion = ws.lastFrame;
    };
    dialogs.presses[135].push_back({7});
    game().scoreDisplay()->Set(40);
    // Called directly, because a whole pass might draw the stage by itself and hide a question
    // that did not.
    shell->scoreQuestion();
    ASSERT_EQ(dialogs.count(135), 1);
    // `std::all_of` is true for an empty range, so without this check a frame that was never
    // captured would pass.
    ASSERT_FALSE(underTheQuestion.empty());
    EXPECT_TRUE(std::all_of(underTheQuestion.begin(), underTheQuestion.end(), [](uint8_t v) { return v == 5; }));
    // The node points to the local `picture`, but the stage lives until `TearDown`, after this
    // function has ended. The stage is therefore reset while the picture still exists.
    game().titleStage.Reset();
}

TEST_F(ShellTest, DialogsRestartTheFrameClock)
{
    // Each way into a dialog from the main pass; the dialogs take three seconds each.
    enum class Way { Question, Registration, Information };
    for (const Way way : {Way::Question, Way::Registration, Way::Information}) {
        SCOPED_TRACE(int(way));
        TearDown();
        SetUp();
        start();
        untilTitle();
        dialogs.during = [this](int) { clock.advance(3000); };
        int expected = 0;  // the dialog that must have run
        switch (way) {
        case Way::Question:
            game().scoreDisplay()->Set(10);
            dialogs.presses[135].push_back({DialogId::No});
            expected = 135;
            break;
        case Way::Registration:
            app().bestOffered.Set(10);
            // The flag is set by hand, which brings the dialog up from the main pass without a
            // command that could restart the clock itself.
            app().registrationRequested = true;
            dialogs.presses[131].push_back({DialogId::Cancel});
            expected = 131;
            break;
        case Way::Information:
            app().infoTitle = "[txt_info_gamerules_head]";
            app().infoBody = "[txt_info_gamerules_body]";
            app().infoRequested = true;
            // No presses are scripted here: the run then returns with result -1, and `during` has
            // still added its three seconds.
            expected = 129;
            break;
        }
        shell->runPass();
        ASSERT_EQ(dialogs.count(expected), 1);
        // The frames that fell due in the dialog are skipped, not caught up.
        EXPECT_EQ(game().frameCount(), (clock.now() - game().clockOrigin()) / 40);
        const uint32_t before = clock.now();
        shell->runPass();  // on schedule to the millisecond or late: no sleep
        // Without a dialog the manual clock moves in a pass only by sleeping, so an unchanged time
        // means the loop did not wait for a frame.
        EXPECT_EQ(clock.now(), before);
    }
}

// ---- F1 ----

TEST_F(ShellTest, F1StartsANewGameOnlyWhileTheWindowIsInFront)
{
    start();
    untilTitle();
    command(Command::StartGame);
    for (int i = 0; i < 5 && game().idle(); ++i) shell->runPass();
    ASSERT_FALSE(game().idle());

    // The press and release happen while another window is in front. The latch remembers the
    // press, so the pass must fetch and drop it, or it would end the game once the window is back
    // in front.
    keys.setInFront(false);
    keys.press(Key::F1);
    keys.release(Key::F1);
    shell->runPass();
    EXPECT_FALSE(game().idle());
    keys.setInFront(true);
    shell->runPass();  // the press made elsewhere was used up
    EXPECT_FALSE(game().idle());

    keys.press(Key::F1);
    keys.release(Key::F1);  // a tap shorter than a pass still counts
    shell->runPass();
    EXPECT_TRUE(game().idle());
}

TEST_F(ShellTest, TraceNamesStageChangesCommandsAndLanguages)
{
    start();
    untilTitle();
    command(Command::English);
    command(Command::StartGame);
    for (int i = 0; i < 5 && game().GetCurrentStage() != &game().playStage; ++i) shell->runPass();
    // The whole list is compared, so an extra line fails the test as well as a missing one. A
    // command is traced before its effect, as 40025 comes before the language it selects.
    const std::vector<std::string> expected = {"window 1104x600", "language german", "stage title",
                                               "command 40025", "language english", "command 40028", "stage play"};
    EXPECT_EQ(traced, expected);
}
