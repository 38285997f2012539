// The shell's screen settings (zoom, full screen, fill) across restarts and commands, and pause:
// the keys, the background, the frozen game, the music and the clock after resuming.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "ShellFixture.h"
#include "app/Commands.h"
#include "game/BarTrace.h"
#include "platform/null/ManualAudioOut.h"

namespace {

class ScreenTest : public ShellFixture {
protected:
    // A second run of the program over the same settings.
    void restart()
    {
        shell->shutDown();
        shell.reset();
        services.reset();
        ws = NullWindowSystem();
        ws.workAreaWidth = workWidth;
        ws.workAreaHeight = workHeight;
        start();
    }
    void startOn(int width, int height)
    {
        workWidth = width;
        workHeight = height;
        ws.workAreaWidth = width;
        ws.workAreaHeight = height;
        start();
    }
    int clientWidth()
    {
        int w = 0, h = 0;
        ws.clientSize(w, h);
        return w;
    }
    int workWidth = 0, workHeight = 0;
    // The check mark of the menu item with that command (false when there is none).
    bool checked(uint16_t command)
    {
        bool found = false;
        auto walk = [&](auto& self, const std::vector<NullWindowSystem::MenuEntry>& items) -> void {
            for (const NullWindowSystem::MenuEntry& e : items) {
                if (e.id == command && e.checked) found = true;
                self(self, e.items);
            }
        };
        walk(walk, ws.menu);
        return found;
    }
    std::vector<bool> zoomChecks()
    {
        std::vector<bool> v;
        for (int z = 0; z < 4; ++z) v.push_back(checked(uint16_t(Command::Zoom1 + z)));
        return v;
    }
};

TEST_F(ScreenTest, SettingsMenuChecksTheZoomFillAndBackgroundPause)
{
    startOn(1920, 1080);
    EXPECT_EQ(zoomChecks(), (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(checked(Command::FillOff));
    EXPECT_FALSE(checked(Command::FillOn));
    EXPECT_TRUE(checked(Command::AutoPauseOn));
    command(Command::ZoomOut);
    EXPECT_EQ(zoomChecks(), (std::vector<bool>{false, true, false, false}));
    command(Command::FillOn);
    command(Command::AutoPauseOff);
    EXPECT_TRUE(checked(Command::FillOn));
    EXPECT_FALSE(checked(Command::FillOff));
    EXPECT_TRUE(checked(Command::AutoPauseOff));
    // Translating the menu clears its marks; they are set again, and the language's own.
    EXPECT_TRUE(checked(Command::German));
    command(Command::English);
    EXPECT_EQ(zoomChecks(), (std::vector<bool>{false, true, false, false}));
    EXPECT_TRUE(checked(Command::FillOn));
    EXPECT_TRUE(checked(Command::AutoPauseOff));
    EXPECT_TRUE(checked(Command::English));
    EXPECT_FALSE(checked(Command::German));
}

TEST_F(ScreenTest, TheFullScreenItemIsTheSameWishAsF11AndShowsIt)
{
    startOn(1920, 1080);
    EXPECT_FALSE(checked(Command::FullScreen));
    command(Command::FullScreen);
    EXPECT_TRUE(window().fullScreenChoice());
    EXPECT_TRUE(checked(Command::FullScreen));
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 1u);
    window().onMaximizeRequest();  // F11 or the maximize box
    shell->runPass();
    EXPECT_FALSE(checked(Command::FullScreen));
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 0u);
}

TEST_F(ScreenTest, StartUpZoomFromSessionStoredChoiceOrWorkArea)
{
    struct Case {
        const char* name;
        int stored;       // -1: absent
        int sessionZoom;  // 0: none
        int workWidth, workHeight;
        bool wholeArea;  // the window may take all of it (a web page)
        int zoom;
    };
    const Case cases[] = {
        // The client times the zoom plus the frame and menu bar (16 x 80 here) within the area.
        {"nothing stored, small screen", -1, 0, 1100, 1024, false, 1},
        {"nothing stored, full HD", -1, 0, 1920, 1080, false, 3},
        {"nothing stored, 4K", -1, 0, 3840, 2160, false, 4},
        {"stored 0 means fit", 0, 0, 1920, 1080, false, 3},
        {"a stored choice that fits wins over the fit", 2, 0, 3840, 2160, false, 2},
        {"a stored choice larger than the area is cut to what fits", 3, 0, 1280, 1024, false, 2},
        {"a stored value out of range is ignored", 9, 0, 3840, 2160, false, 4},
        {"the session's zoom wins over the stored one", 2, 4, 1280, 1024, false, 4},
        {"a just large enough area takes the window", -1, 0, 1120, 680, false, 2},
        {"one pixel less does not", -1, 0, 1120, 679, false, 1},
        {"a page takes the whole of it", -1, 0, 1150, 700, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        if (c.stored >= 0) storeDword(Settings::kZoom.name, uint32_t(c.stored));
        session.zoom = c.sessionZoom;
        ws.wholeWorkArea = c.wholeArea;
        startOn(c.workWidth, c.workHeight);
        EXPECT_EQ(window().zoom(), c.zoom);
        EXPECT_EQ(clientWidth(), 552 * c.zoom);
        shell->shutDown();
        // Start-up itself stores nothing: the session's wish is for this run only.
        if (c.stored < 0) {
            EXPECT_FALSE(settingsStore.read(Settings::kZoom.name).has_value());
        } else {
            EXPECT_EQ(readDword(Settings::kZoom.name), uint32_t(c.stored));
        }
    }
    session.zoom = 0;
    ws.wholeWorkArea = false;
}

TEST_F(ScreenTest, AZoomLargerThanTheWorkAreaIsRefused)
{
    startOn(1920, 1080);
    ASSERT_EQ(window().zoom(), 3);
    for (uint16_t larger : {Command::ZoomIn, uint16_t(Command::Zoom4)}) {
        command(larger);
        EXPECT_EQ(window().zoom(), 3) << larger;
        EXPECT_EQ(clientWidth(), 552 * 3);
        EXPECT_FALSE(settingsStore.read(Settings::kZoom.name).has_value()) << "a refused zoom was stored";
    }
    EXPECT_EQ(zoomChecks(), (std::vector<bool>{false, false, true, false}));
    command(Command::ZoomOut);  // smaller always fits
    EXPECT_EQ(window().zoom(), 2);
}

TEST_F(ScreenTest, ZoomCommandsAndKeysStepStoreAndSurviveARestart)
{
    startOn(3840, 2160);
    command(Command::Zoom1 + 1);
    ASSERT_EQ(window().zoom(), 2);
    struct Step {
        uint16_t command;  // 0: the Ctrl + key through the window
        int key;           // zoom step of the key
        int zoom;
        uint32_t stored;
    };
    const Step steps[] = {
        {Command::ZoomIn, 0, 3, 3},  {0, +1, 4, 4},
        {Command::ZoomIn, 0, 4, 4},  // no further than 4x
        {Command::Zoom1, 0, 1, 1},   {0, -1, 1, 1},  // nor below 1x
        {Command::Zoom1 + 2, 0, 3, 3}, {0, 0, 4, 0},  // Ctrl+0: the fit, stored as 0
        {Command::Zoom4, 0, 4, 4},   {Command::ZoomOut, 0, 3, 3},
    };
    for (const Step& s : steps) {
        if (s.command) {
            command(s.command);
        } else {
            const int key = s.key;
            ws.post([key](WindowEvents& e) { e.onZoomRequest(key); });
            shell->runPass();
        }
        EXPECT_EQ(window().zoom(), s.zoom) << s.command << " " << s.key;
        EXPECT_EQ(clientWidth(), 552 * s.zoom);
        EXPECT_EQ(readDword(Settings::kZoom.name), s.stored);
    }
    restart();
    EXPECT_EQ(window().zoom(), 3);
    EXPECT_EQ(clientWidth(), 1656);
    window().present();
    EXPECT_EQ(ws.lastPlacement.width, 1260);  // the picture at 3x
}

TEST_F(ScreenTest, FullScreenChoiceSurvivesARestartButLeavingForAnotherProgramDoesNot)
{
    start();
    ws.post([](WindowEvents& e) { e.onMaximizeRequest(); });
    shell->runPass();
    EXPECT_TRUE(window().fullScreenActive());
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 1u);

    restart();
    EXPECT_TRUE(window().fullScreenWanted());
    shell->runPass();
    EXPECT_TRUE(window().fullScreenActive());
    // Another program takes the focus: full screen is left, the choice stays stored.
    ws.post([](WindowEvents& e) { e.onDeactivate(true); });
    shell->runPass();
    EXPECT_FALSE(window().fullScreenActive());
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 1u);
    // F11 from the window asks for it again; F11 once more turns it off, and that is stored.
    ws.post([](WindowEvents& e) { e.onMaximizeRequest(); });
    shell->runPass();
    ws.post([](WindowEvents& e) { e.onMaximizeRequest(); });
    shell->runPass();
    EXPECT_FALSE(window().fullScreenActive());
    EXPECT_EQ(readDword(Settings::kFullScreen.name), 0u);

    restart();
    shell->runPass();
    EXPECT_FALSE(window().fullScreenActive());
}

TEST_F(ScreenTest, SessionFullScreenIsNotStored)
{
    session.fullScreen = true;
    start();
    shell->runPass();
    EXPECT_TRUE(window().fullScreenActive());
    shell->shutDown();
    EXPECT_FALSE(settingsStore.read(Settings::kFullScreen.name).has_value());
    session.fullScreen = false;
}

TEST_F(ScreenTest, FillSettingIsStoredAndUsedInFullScreen)
{
    ws.desktopWidth = 1920;
    ws.desktopHeight = 1080;
    start();
    command(Command::FillOn);
    EXPECT_EQ(readDword(Settings::kFillScreen.name), 1u);
    ws.post([](WindowEvents& e) { e.onMaximizeRequest(); });
    shell->runPass();
    EXPECT_EQ(ws.lastPlacement.width, 1460);  // 420 x 1920 / 552
    command(Command::FillOff);
    EXPECT_EQ(readDword(Settings::kFillScreen.name), 0u);
    shell->runPass();
    EXPECT_EQ(ws.lastPlacement.width, 1260);  // back to the whole 3x
    restart();
    EXPECT_FALSE(window().fillScreen());
}

// ---- pause ----

class PauseTest : public ShellFixture {
protected:
    void SetUp() override { audioOut = &audio; }
    // Start-up, the title screen, then play.
    void startPlaying()
    {
        start();
        untilTitle();
        command(Command::StartGame);
        for (int i = 0; i < 5 && game().GetCurrentStage() != &game().playStage; ++i) shell->runPass();
        ASSERT_EQ(game().GetCurrentStage(), &game().playStage);
        // Let the guests walk a little, so that a frozen state is a real test.
        for (int i = 0; i < 30; ++i) shell->runPass();
    }
    // A press shorter than a frame, then a pass in which the key is seen up again.
    void tap(int key)
    {
        keys.press(key);
        keys.release(key);
        shell->runPass();
        shell->runPass();
    }
    std::string state() { return TraceLine(game(), 0); }

    ManualAudioOut audio;
};

TEST_F(PauseTest, PKeyFreezesTheGameHoldsTheMusicAndResumesWithoutCatchingUp)
{
    startPlaying();
    const std::string before = state();
    const uint32_t frames = game().frameCount();
    const int32_t levelStart = game().world.levelStartTime.Get();
    tap(Key::P);
    EXPECT_TRUE(shell->isPaused());
    EXPECT_EQ(audio.pauseDepth(), 1);
    const uint32_t pausedAt = clock.now();
    for (int i = 0; i < 100; ++i) shell->runPass();
    EXPECT_EQ(state(), before) << "something moved while paused";
    EXPECT_EQ(game().frameCount(), frames);
    EXPECT_GE(clock.now() - pausedAt, 100u * 40);  // paused passes sleep: no busy loop

    tap(Key::P);
    EXPECT_FALSE(shell->isPaused());
    EXPECT_EQ(audio.pauseDepth(), 0);
    // The level's clock moved on by the pause, so the time bonus counts play only.
    EXPECT_GE(uint32_t(game().world.levelStartTime.Get() - levelStart), 100u * 40);
    // The clock restarted: the frames that fell due while paused are skipped, not run in a burst.
    EXPECT_EQ(game().frameCount(), (clock.now() - game().clockOrigin()) / 40 + 1);
    // The debug trace names both with the same state of the bar.
    auto starting = [this](const std::string& head) {
        return std::find_if(traced.begin(), traced.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; });
    };
    const auto paused = starting("paused "), resumed = starting("resumed ");
    ASSERT_NE(paused, traced.end());
    ASSERT_NE(resumed, traced.end());
    EXPECT_EQ(paused->substr(7), resumed->substr(8));
}

TEST_F(PauseTest, PauseKeyMenuItemAndAHeldKey)
{
    startPlaying();
    tap(Key::Pause);
    EXPECT_TRUE(shell->isPaused());
    tap(Key::Pause);
    EXPECT_FALSE(shell->isPaused());
    command(Command::Pause);
    EXPECT_TRUE(shell->isPaused());
    command(Command::Pause);
    EXPECT_FALSE(shell->isPaused());
    // A held key toggles once, on its press.
    keys.press(Key::P);
    for (int i = 0; i < 5; ++i) shell->runPass();
    EXPECT_TRUE(shell->isPaused());
    keys.release(Key::P);
    shell->runPass();
    EXPECT_TRUE(shell->isPaused());
}

TEST_F(PauseTest, NoPauseOutsidePlay)
{
    start();
    untilTitle();
    tap(Key::P);
    EXPECT_FALSE(shell->isPaused());
    ws.post([](WindowEvents& e) { e.onMinimize(); });
    shell->runPass();
    EXPECT_FALSE(shell->isPaused());
}

TEST_F(PauseTest, BackgroundPausesUnlessSwitchedOff)
{
    struct Case {
        const char* name;
        bool minimize;  // else another program takes the focus
        bool switchedOff;
        bool paused;
    };
    const Case cases[] = {
        {"minimized", true, false, true},
        {"focus lost", false, false, true},
        {"minimized, setting off", true, true, false},
        {"focus lost, setting off", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        if (c.switchedOff) storeDword(Settings::kAutoPause.name, 0);
        startPlaying();
        const bool minimize = c.minimize;
        ws.post([minimize](WindowEvents& e) {
            if (minimize)
                e.onMinimize();
            else
                e.onDeactivate(true);
        });
        shell->runPass();
        EXPECT_EQ(shell->isPaused(), c.paused);
    }
    // Focus moving to one of the program's own dialogs is no reason to pause.
    startAfresh();
    startPlaying();
    ws.post([](WindowEvents& e) { e.onDeactivate(false); });
    shell->runPass();
    EXPECT_FALSE(shell->isPaused());
}

TEST_F(PauseTest, SwitchCommandsStoreTheBackgroundPause)
{
    start();
    command(Command::AutoPauseOff);
    EXPECT_EQ(readDword(Settings::kAutoPause.name), 0u);
    command(Command::AutoPauseOn);
    EXPECT_EQ(readDword(Settings::kAutoPause.name), 1u);
}

TEST_F(PauseTest, F1WhilePausedStartsANewGame)
{
    startPlaying();
    tap(Key::P);
    ASSERT_TRUE(shell->isPaused());
    tap(Key::F1);
    EXPECT_FALSE(shell->isPaused());
    EXPECT_EQ(audio.pauseDepth(), 0);
    EXPECT_TRUE(game().idle());
}

}  // namespace
