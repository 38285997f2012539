// The window object over the screenless window system: the full-screen state machine, the mode
// search, pointer messages, pending commands and palette selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/SystemServices.h"
#include "platform/null/NullPlatform.h"
#include "ui/CommandButton.h"

namespace {

// Runs a MainWindow against the recording NullWindowSystem: a test prepares `ws`, calls build(),
// feeds events through event() and reads back what reached the window system. SetUp() opens no
// window, so a test can still alter the desktop or the display modes first.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ws.desktopWidth = 1280;
        ws.desktopHeight = 1024;
    }
    // The window object as start-up builds it: 420 x 300 picture, the seven-button column, opened
    // at `zoom`.
    void build(int zoom = 1)
    {
        services = std::make_unique<SystemServices>(fakes.services(NullPlatform::Window));
        window = std::make_unique<MainWindow>(*services, &ws, "Kruglauf");
        window->setScreenSize(420, 300);
        ButtonBar& bar = window->buttonBar();
        bar.layoutFrom(422, 2, 130);
        // The column fills the client exactly: 422 + 130 = 552 wide, and the seven heights add up
        // to 298 below the top offset of 2, which makes 300.
        const int heights[] = {38, 49, 48, 38, 38, 59, 28};
        // The last id is 0, which marks the filler button that yields no command.
        const uint16_t ids[] = {40002, 40030, 40007, 40010, 40009, 40031, 0};
        for (int i = 0; i < 7; ++i) bar.addButton("[b]", ids[i], heights[i]);
        if (zoom != 1) window->setZoom(zoom);
        ASSERT_TRUE(window->createWindow());
        services->window = window.get();
        window->present();
    }
    void TearDown() override
    {
        // The window works on the services it was given, so it goes first. Tests that run several
        // cases also call this between them.
        window.reset();
        services.reset();
    }
    void event(std::function<void(WindowEvents&)> e)
    {
        // Posting alone delivers nothing. Pumping at once means that the handlers have run when
        // event() returns, so callers may capture locals by reference.
        ws.post(std::move(e));
        window->pumpMessages();
    }

    // Declared first because `ws` refers into it, and so destroyed last, after the window and the
    // services that use it.
    NullPlatform fakes;
    NullWindowSystem& ws = fakes.window;
    std::unique_ptr<SystemServices> services;
    std::unique_ptr<MainWindow> window;
};

// The picture and the column sit centred on the desktop while full screen, at the largest whole
// scale that fits 1280 x 1024: 2.
constexpr int kFullX = (1280 - 2 * 552) / 2;
// 1280 / 552 is about 2.3 and 1024 / 300 about 3.4, so 2 is the largest whole scale; that leaves
// kFullX = 88 and kFullY = 212.
constexpr int kFullY = (1024 - 2 * 300) / 2;

TEST_F(MainWindowTest, WindowedLayout)
{
    build();
    int w = 0, h = 0;
    ws.clientSize(w, h);
    EXPECT_EQ(w, 552);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(ws.lastFrameX, 0);
    EXPECT_EQ(ws.lastFrameY, 0);
    EXPECT_EQ(ws.lastFrameWidth, 420);
    EXPECT_EQ(ws.buttons[0].x, 422);
    // 2 plus the first six heights, 38 + 49 + 48 + 38 + 38 + 59 = 270.
    EXPECT_EQ(ws.buttons[6].y, 272);
}

TEST_F(MainWindowTest, FullScreenStateMachine)
{
    // Each step: what happens, then the state (wanted, active) and whether the backend is full screen.
    enum Ev { Maximize, Present, DeactivateOther, DeactivateOwn, Minimize, Restore, Close };
    struct Step {
        Ev event;
        bool wanted, active, shown;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A maximize request only flips the wish and the next present() carries it out, which is why
    // wanted and active differ between the two. Deactivation in favour of another program,
    // minimizing and closing leave full screen at once. Minimizing clears the wish, yet a restore
    // brings it back if it was set before.
    const std::vector<Case> cases = {
        {"enter and leave by the maximize box",
         {{Maximize, true, false, false},
          {Present, true, true, true},
          {Maximize, false, true, true},
          {Present, false, false, false}}},
        {"maximize twice before a present", {{Maximize, true, false, false}, {Maximize, false, false, false}, {Present, false, false, false}}},
        {"deactivation in favour of another program leaves and clears the wish",
         {{Maximize, true, false, false},
          {Present, true, true, true},
          {DeactivateOther, false, false, false},
          {Present, false, false, false}}},
        {"our own dialog keeps full screen",
         {{Maximize, true, false, false}, {Present, true, true, true}, {DeactivateOwn, true, true, true}}},
        {"minimize from full screen, restore re-enters",
         {{Maximize, true, false, false},
          {Present, true, true, true},
          {Minimize, false, false, false},
          {Restore, true, false, false},
          {Present, true, true, true}}},
        {"minimize from the window, restore stays windowed",
         {{Minimize, false, false, false}, {Restore, false, false, false}, {Present, false, false, false}}},
        {"restore without a minimize changes nothing",
         {{Maximize, true, false, false}, {Present, true, true, true}, {Restore, true, true, true}}},
        {"close leaves full screen", {{Maximize, true, false, false}, {Present, true, true, true}, {Close, false, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh window. The old one is torn down before its window system
        // is overwritten, and assigning in place keeps the `ws` reference and pointers to the
        // object valid.
        TearDown();
        ws = NullWindowSystem();
        build();
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            switch (s.event) {
            case Maximize: event([](WindowEvents& e) { e.onMaximizeRequest(); }); break;
            case Present: window->present(); break;
            case DeactivateOther: event([](WindowEvents& e) { e.onDeactivate(true); }); break;
            case DeactivateOwn: event([](WindowEvents& e) { e.onDeactivate(false); }); break;
            case Minimize: event([](WindowEvents& e) { e.onMinimize(); }); break;
            case Restore: event([](WindowEvents& e) { e.onRestore(); }); break;
            case Close: event([](WindowEvents& e) { e.onCloseRequest(); }); break;
            }
            EXPECT_EQ(window->fullScreenWanted(), s.wanted);
            EXPECT_EQ(window->fullScreenActive(), s.active);
            EXPECT_EQ(ws.fullScreen, s.shown);
        }
    }
}

TEST_F(MainWindowTest, FullScreenCentresPictureAndButtonsAndComesBack)
{
    build();
    event([](WindowEvents& e) { e.onMaximizeRequest(); });
    window->present();
    EXPECT_EQ(ws.lastFrameX, kFullX);
    EXPECT_EQ(ws.lastFrameY, kFullY);
    EXPECT_EQ(ws.lastPlacement.width, 840);
    EXPECT_EQ(ws.lastPlacement.height, 600);
    // 2 * 422 + 88 = 932 and 2 * 2 + 212 = 216: the column is scaled first and then shifted by the
    // same offset as the picture.
    EXPECT_EQ(ws.buttons[0].x, 2 * 422 + kFullX);
    EXPECT_EQ(ws.buttons[0].y, 2 * 2 + kFullY);
    EXPECT_EQ(ws.buttons[0].width, 260);
    EXPECT_EQ(ws.zoom, 2);
    EXPECT_EQ(window->pictureOffsetX(), kFullX);

    // The same request toggles the wish back, and the layout must return to its 1x values without
    // any leftover offset.
    event([](WindowEvents& e) { e.onMaximizeRequest(); });
    window->present();
    EXPECT_EQ(ws.lastFrameX, 0);
    EXPECT_EQ(ws.lastFrameY, 0);
    EXPECT_EQ(ws.lastPlacement.width, 420);
    EXPECT_EQ(ws.buttons[0].x, 422);
    EXPECT_EQ(ws.buttons[6].y, 272);
    EXPECT_EQ(ws.zoom, 1);
}

TEST_F(MainWindowTest, ZoomScalesTheWholeClient)
{
    // Opened at 3x: client, picture, every button edge and the fonts three times their size.
    build(3);
    int w = 0, h = 0;
    ws.clientSize(w, h);
    EXPECT_EQ(w, 1656);
    EXPECT_EQ(h, 900);
    EXPECT_EQ(ws.lastPlacement.x, 0);
    EXPECT_EQ(ws.lastPlacement.width, 1260);
    EXPECT_EQ(ws.lastPlacement.height, 900);
    EXPECT_EQ(ws.zoom, 3);
    // The edges are three times the 1x layout: 3 * 422 = 1266, 3 * 2 = 6, 3 * 130 = 390 and 3 * 38
    // = 114, so the next button starts at 6 + 114 = 120.
    EXPECT_EQ(ws.buttons[0].x, 1266);
    EXPECT_EQ(ws.buttons[0].y, 6);
    EXPECT_EQ(ws.buttons[0].width, 390);
    EXPECT_EQ(ws.buttons[0].height, 114);
    EXPECT_EQ(ws.buttons[1].y, 120);  // flush below the first

    // Changing the zoom of an open window resizes it and moves the buttons at once.
    window->setZoom(2);
    window->present();
    ws.clientSize(w, h);
    EXPECT_EQ(w, 1104);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(ws.buttons[1].y, 80);
    EXPECT_EQ(ws.lastPlacement.width, 840);
    // Out-of-range requests are held to 1..4.
    window->setZoom(9);
    EXPECT_EQ(window->zoom(), 4);
    window->setZoom(0);
    EXPECT_EQ(window->zoom(), 1);
}

TEST_F(MainWindowTest, FillScreenKeepsTheAspectRatio)
{
    ws.desktopWidth = 1920;
    ws.desktopHeight = 1080;
    build();
    window->setFillScreen(true);
    event([](WindowEvents& e) { e.onMaximizeRequest(); });
    window->present();
    // 1920 / 552 = 3.48: the client fills the width, the picture takes 420 / 552 of it.
    EXPECT_EQ(ws.lastPlacement.x, 0);
    // Width is the tighter limit, as 1080 / 300 = 3.6 is more than 3.48. The client is then 300 *
    // 1920 / 552 = 1043 high, and (1080 - 1043) / 2 leaves 18 rows free above it.
    EXPECT_EQ(ws.lastPlacement.y, 18);
    EXPECT_EQ(ws.lastPlacement.width, 1460);
    EXPECT_EQ(ws.lastPlacement.height, 1043);
    EXPECT_EQ(ws.buttons[0].x, 422 * 1920 / 552);
    // The zoom passed on is the whole part of 3.48, while positions use the exact ratio: 422 *
    // 1920 / 552 gives 1467.
    EXPECT_EQ(ws.zoom, 3);
}

TEST_F(MainWindowTest, ModeSearchAndItsFallbacks)
{
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;  // in the platform's order
        bool changesWork;
        bool switched;
        int changeCalls;
    };
    // A mode is width, height, bits per pixel and frequency. The search wants 640 x 480 x 8 and
    // goes through the frequencies 60, 0 and 1, so the third case takes the entry with 1 and not
    // the one with 72. Full screen succeeds in every row; what varies is whether the display mode
    // was switched for it.
    const std::vector<Case> cases = {
        {"60 Hz mode on the first try", {{1024, 768, 24, 60}, {640, 480, 8, 60}}, true, true, 1},
        {"driver default frequency on the second", {{640, 480, 8, 0}, {1024, 768, 24, 60}}, true, true, 1},
        {"hardware default frequency on the third", {{640, 480, 8, 1}, {640, 480, 8, 72}}, true, true, 1},
        {"no 8-bit mode: the desktop presentation serves", {{640, 480, 24, 60}, {1024, 768, 24, 60}}, true, false, 0},
        {"no modes at all", {}, true, false, 0},
        // Listed but refused in every form: the desktop presentation still serves the wish.
        {"a listed mode the display refuses", {{640, 480, 8, 60}}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ws = NullWindowSystem();
        ws.modes = c.modes;
        ws.modeChangesWork = c.changesWork;
        build();
        event([](WindowEvents& e) { e.onMaximizeRequest(); });
        window->present();
        EXPECT_TRUE(window->fullScreenActive());
        EXPECT_TRUE(ws.fullScreen);
        EXPECT_EQ(window->displayModeChanged(), c.switched);
        EXPECT_EQ(ws.displayModeChanged, c.switched);
        // A refused change can be asked for in several forms, so the count is compared only where
        // changes succeed.
        if (c.changesWork) {
            EXPECT_EQ(ws.displayModeChanges, c.changeCalls);
        }
        // Closing puts the display mode back, once and only if it was switched.
        window->close();
        EXPECT_FALSE(ws.displayModeChanged);
        EXPECT_EQ(ws.displayModeRestores, c.switched ? 1 : 0);
    }
}

TEST_F(MainWindowTest, ARefusedModeIsTriedAgainInTheFormsTheDisplayTakes)
{
    using F = DisplayMode;
    // A change request carries a bit mask of the fields it sets. These three masks are the forms
    // tried in order: everything, then without the frequency, then the size alone.
    constexpr unsigned kAll = F::Width | F::Height | F::BitsPerPixel | F::Frequency;
    constexpr unsigned kSizeAndDepth = F::Width | F::Height | F::BitsPerPixel;
    constexpr unsigned kSize = F::Width | F::Height;
    // The platform lists the primary display's mode 0 first; the 640 x 480 x 8 mode at 60 Hz last.
    const std::vector<DisplayMode> modes = {{1280, 1024, 32, 75}, {800, 600, 16, 72}, {640, 480, 8, 60}};
    struct Case {
        const char* name;
        std::function<bool(unsigned)> takes;
        std::vector<unsigned> fieldsAsked;  // in order
        bool switched;
    };
    // In the second row the size alone is taken, so the depth is asked for separately, and its
    // refusal does not undo the switch. In the third the size is refused as well, so the depth is
    // not asked for at all.
    const Case cases[] = {
        {"the frequency refused: size and depth on the primary display's mode 0",
         [](unsigned f) { return f == kSizeAndDepth; }, {kAll, kSizeAndDepth}, true},
        {"size and depth only one at a time: the depth's answer does not matter",
         [](unsigned f) { return f == kSize; }, {kAll, kSizeAndDepth, kSize, F::BitsPerPixel}, true},
        {"no form taken: the desktop presentation serves", [](unsigned) { return false; },
         {kAll, kSizeAndDepth, kSize}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ws = NullWindowSystem();
        ws.modes = modes;
        ws.takesChange = c.takes;
        build();
        event([](WindowEvents& e) { e.onMaximizeRequest(); });
        window->present();
        EXPECT_TRUE(window->fullScreenActive());
        EXPECT_EQ(window->displayModeChanged(), c.switched);
        std::vector<unsigned> asked;
        for (const auto& change : ws.modeChangesAsked) asked.push_back(change.fields);
        EXPECT_EQ(asked, c.fieldsAsked);
        // Fatal, since index 0 is read next; two requests also guarantee that the loop below has a
        // retry to check.
        ASSERT_GE(ws.modeChangesAsked.size(), 2u);
        // The first try is the listed mode as it is; the retries take the primary display's mode
        // 0 (its frequency) with the wanted size and depth.
        EXPECT_EQ(ws.modeChangesAsked[0].mode.frequency, 60);
        for (size_t i = 1; i < ws.modeChangesAsked.size(); ++i) {
            const DisplayMode& m = ws.modeChangesAsked[i].mode;
            EXPECT_EQ(m.width, 640);
            EXPECT_EQ(m.height, 480);
            EXPECT_EQ(m.bitsPerPixel, 8);
            // 75 comes from the first listed mode, 1280 x 1024; a 60 here would mean that the
            // listed 640 x 480 mode had been used again.
            EXPECT_EQ(m.frequency, 75) << "retry " << i;
        }
        window->close();
        EXPECT_EQ(ws.displayModeRestores, c.switched ? 1 : 0);
    }
}

TEST_F(MainWindowTest, ModesAreKeptNewestEnumerationFirst)
{
    // Listed as 800, 640, 1024, the modes must come out reversed, with the last one listed in
    // front.
    ws.modes = {{800, 600, 32, 60}, {640, 480, 8, 60}, {1024, 768, 32, 75}};
    build();
    ASSERT_EQ(window->displayModes().size(), 3u);
    EXPECT_EQ(window->displayModes().front().width, 1024);
    EXPECT_EQ(window->displayModes().back().width, 800);
}

TEST_F(MainWindowTest, PointerMessagesFeedThePointerDevice)
{
    build();
    struct Case {
        // Compared as a whole value: 1 | 4 has a further bit beside that of button 1 and so sets
        // neither button.
        unsigned flags;
        int held1, held2;
    };
    // Only a key state of exactly one button sets it.
    const Case cases[] = {{1, 1, 0}, {2, 0, 1}, {3, 0, 0}, {0, 0, 0}, {1 | 4, 0, 0}, {2 | 8, 0, 0}, {0x10, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Cleared for each case, because a move that sets nothing leaves the flags as they were,
        // and a flag from the case before would show through.
        services->pointer.button1Held = 0;
        services->pointer.button2Held = 0;
        event([&c](WindowEvents& e) { e.onMouseMove(10, 20, c.flags); });
        EXPECT_EQ(services->pointer.button1Held, c.held1);
        EXPECT_EQ(services->pointer.button2Held, c.held2);
        EXPECT_EQ(services->pointer.x, 10);
        EXPECT_EQ(services->pointer.y, 20);
    }
    event([](WindowEvents& e) { e.onMouseButton(1, true); });
    event([](WindowEvents& e) { e.onMouseButton(2, true); });
    EXPECT_EQ(services->pointer.button1Held, 1);
    EXPECT_EQ(services->pointer.button2Held, 1);
    event([](WindowEvents& e) { e.onMouseButton(1, false); });
    EXPECT_EQ(services->pointer.button1Held, 0);
    EXPECT_EQ(services->pointer.button2Held, 1);
    // A move with both buttons held keeps the flags as they were.
    event([](WindowEvents& e) { e.onMouseMove(1, 1, 3); });
    EXPECT_EQ(services->pointer.button1Held, 0);
    EXPECT_EQ(services->pointer.button2Held, 1);
}

TEST_F(MainWindowTest, PointerReportsPictureCoordinatesAtEveryScale)
{
    struct Case {
        const char* name;
        int zoom;
        bool fullScreen, fill;
        int desktopWidth, desktopHeight;
        int clientX, clientY;
        int x, y;  // expected, as 16-bit values
    };
    // Full-screen positions lose the offset first and are then divided by the scale: client 0, 0
    // gives (0 - 88) / 2 = -44 and (0 - 212) / 2 = -106. At 4x, 841 / 4 gives 210 and 601 / 4
    // gives 150. In the filled far corner 1459 * 552 / 1920 gives 419 and 1042 * 552 / 1920 gives
    // 299.
    const Case cases[] = {
        {"1x corner", 1, false, false, 1280, 1024, 0, 0, 0, 0},
        {"1x far corner", 1, false, false, 1280, 1024, 419, 299, 419, 299},
        {"3x inside the first block", 3, false, false, 1920, 1080, 2, 2, 0, 0},
        {"3x second block", 3, false, false, 1920, 1080, 3, 5, 1, 1},
        {"3x far corner", 3, false, false, 1920, 1080, 3 * 419 + 2, 3 * 299 + 2, 419, 299},
        {"4x middle", 4, false, false, 3840, 2160, 841, 601, 210, 150},
        {"full screen corner", 1, true, false, 1280, 1024, kFullX, kFullY, 0, 0},
        {"full screen far corner", 1, true, false, 1280, 1024, kFullX + 839, kFullY + 599, 419, 299},
        // Left of and above the picture: rounded down, then cut to 16 bits.
        {"full screen just outside", 1, true, false, 1280, 1024, kFullX - 1, kFullY - 1, 65535, 65535},
        {"full screen screen corner", 1, true, false, 1280, 1024, 0, 0, uint16_t(-44), uint16_t(-106)},
        {"filled corner", 1, true, true, 1920, 1080, 0, 18, 0, 0},
        {"filled far corner", 1, true, true, 1920, 1080, 1459, 18 + 1042, 419, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ws = NullWindowSystem();
        ws.desktopWidth = c.desktopWidth;
        ws.desktopHeight = c.desktopHeight;
        build();
        window->setZoom(c.zoom);
        window->setFillScreen(c.fill);
        if (c.fullScreen) event([](WindowEvents& e) { e.onMaximizeRequest(); });
        // Carries out the full-screen wish, so it has to run before the pointer moves; until then
        // the windowed mapping applies.
        window->present();
        const int x = c.clientX, y = c.clientY;
        event([x, y](WindowEvents& e) { e.onMouseMove(x, y, 0); });
        EXPECT_EQ(services->pointer.x, uint16_t(c.x));
        EXPECT_EQ(services->pointer.y, uint16_t(c.y));
    }
}

TEST_F(MainWindowTest, PendingCommandKeepsTheLatest)
{
    build();
    // Both commands are posted before a single pump, so the second replaces the first. Taking a
    // command also resets it to 0.
    ws.post([](WindowEvents& e) { e.onMenuCommand(40002); });
    ws.post([](WindowEvents& e) { e.onMenuCommand(40006); });
    window->pumpMessages();
    EXPECT_EQ(window->takeCommand(), 40006);
    EXPECT_EQ(window->takeCommand(), 0);

    // A button yields its command; the filler yields none and so clears what was pending.
    event([this](WindowEvents& e) { e.onButtonClicked(ws.buttons[2].handle); });
    EXPECT_EQ(window->takeCommand(), 40007);
    // A command is left pending so that the 0 below proves that the filler cleared it, and not
    // that nothing was there.
    window->setPendingCommand(40001);
    event([this](WindowEvents& e) { e.onButtonClicked(ws.buttons[6].handle); });
    EXPECT_EQ(window->takeCommand(), 0);
    event([](WindowEvents& e) { e.onButtonClicked(999); });
    EXPECT_EQ(window->takeCommand(), 0);
}

TEST_F(MainWindowTest, PaletteIsSelectedOnlyOnChangeAndOnlyNewColoursBlankTheFrame)
{
    build();
    // `a` and `sameAsA` are distinct objects with equal colours, which separates a change of
    // palette object from a change of colours.
    Palette a, sameAsA, b;
    a.gradient(0, 256, {10, 20, 30}, {10, 20, 30});
    sameAsA.gradient(0, 256, {10, 20, 30}, {10, 20, 30});
    b.gradient(0, 256, {200, 100, 0}, {200, 100, 0});
    Image& screen = services->screen;
    auto shownAllZero = [&] {
        return std::all_of(ws.lastFrame.begin(), ws.lastFrame.end(), [](uint8_t v) { return v == 0; });
    };

    // Each step draws a picture, asks for a palette (and maybe toggles full screen) and presents.
    struct Step {
        const char* what;
        Palette* palette;
        bool toggleFullScreen;
        bool blank;      // the frame shown is blank
        uint8_t red0;    // red of colour 0 as shown
    };
    // The rows build on each other, as blanking depends on the colours selected by the row before:
    // `sameAsA` follows `a` without a blank frame, `b` then blanks once, and going back to `a`
    // blanks again.
    const Step steps[] = {
        {"the first frame buffer starts blank", &a, false, true, 10},
        {"the same palette again", &a, false, false, 10},
        {"another palette of the same colours (a stage switch)", &sameAsA, false, false, 10},
        {"new colours", &b, false, true, 200},
        {"entering full screen, colours unchanged", &b, true, false, 200},
        {"leaving full screen, colours unchanged", &b, true, false, 200},
        {"back to the first colours", &a, false, true, 10},
    };
    for (const Step& step : steps) {
        // A non-zero fill, so an all-zero frame can only come from present() blanking it.
        std::memset(screen.pixels, 7, size_t(screen.pixelCount));
        if (step.toggleFullScreen) event([](WindowEvents& e) { e.onMaximizeRequest(); });
        window->requestPalette(step.palette);
        window->present();
        // The selected pointer follows each request, even where the colours are equal and no frame
        // is blanked.
        EXPECT_EQ(window->selectedPalette(), step.palette) << step.what;
        EXPECT_EQ(shownAllZero(), step.blank) << step.what;
        EXPECT_EQ(ws.lastRgb[0], step.red0) << step.what;
    }
}

TEST_F(MainWindowTest, ClosingStopsPainting)
{
    build();
    // Counted before closing; a present() on a closing window must add no frame.
    const int shown = ws.framesShown;
    window->close();
    EXPECT_TRUE(window->isClosing());
    window->present();
    EXPECT_EQ(ws.framesShown, shown);
}

TEST_F(MainWindowTest, WithoutAWindowSystemOnlyTheBookkeepingRuns)
{
    // build() is not used, as it asserts that a window opens. Here createWindow() reports false,
    // yet palette selection and the pending command still work.
    services = std::make_unique<SystemServices>(fakes.services(0));
    window = std::make_unique<MainWindow>(*services, nullptr, "Kruglauf");
    window->setScreenSize(420, 300);
    EXPECT_FALSE(window->createWindow());
    Palette a;
    // A marker value: finding 9 afterwards shows that present() does not blank the picture without
    // a window, although the palette is newly selected.
    std::memset(services->screen.pixels, 9, size_t(services->screen.pixelCount));
    window->requestPalette(&a);
    window->present();
    EXPECT_EQ(window->selectedPalette(), &a);
    EXPECT_EQ(services->screen.pixels[0], 9);  // the headless frame is left alone
    window->setPendingCommand(40028);
    EXPECT_EQ(window->takeCommand(), 40028);
}

}  // namespace
