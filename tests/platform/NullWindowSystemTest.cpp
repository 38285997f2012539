// The screenless window system that tests and the headless runner use in place of a real window.
#include <gtest/gtest.h>

#include "platform/null/NullWindowSystem.h"

namespace {

// Drives the screenless window system directly and checks what it reports back. The recorder turns
// menu, button and close events into one text log, so a test can compare both which events arrived
// and in what order. The first test takes one window through its menu, posted events, full screen,
// a shown frame and its destruction; the second needs no window and checks how display modes are
// matched and restored. Both set public fields to force failures or look at results.
class Recorder : public WindowEvents {
public:
    void onMenuCommand(uint16_t id) override { log += "menu " + std::to_string(id) + ";"; }
    void onButtonClicked(int handle) override { log += "button " + std::to_string(handle) + ";"; }
    void onMouseMove(int, int, unsigned) override {}
    void onMouseButton(int, bool) override {}
    void onDeactivate(bool) override {}
    void onMinimize() override {}
    void onRestore() override {}
    void onMaximizeRequest() override {}
    void onCloseRequest() override { log += "close;"; }
    void onPaint() override {}
    std::string log;
};

TEST(NullWindowSystem, MenuModelEventsAndFullScreen)
{
    NullWindowSystem ws;
    Recorder events;
    const MenuTemplate menu = {{0, "[a]", {{1, "[a1]", {}}, {2, "[a2]", {}}}}, {65535, " ", {}}};
    ws.canCreate = false;
    EXPECT_FALSE(ws.createWindow("T", 552, 300, menu, &events));
    EXPECT_FALSE(ws.hasWindow());
    ws.canCreate = true;
    ASSERT_TRUE(ws.createWindow("T", 552, 300, menu, &events));
    EXPECT_EQ(ws.menuCount(), 2);
    EXPECT_EQ(ws.submenuCount(0), 2);
    EXPECT_EQ(ws.submenuCount(1), 0);
    EXPECT_EQ(ws.submenuCount(9), 0);
    EXPECT_EQ(ws.menuText(0, 1), "[a2]");
    EXPECT_EQ(ws.menuText(0, 2), "") << "no such item";
    EXPECT_EQ(ws.menuText(-1, -1), "");
    ws.menu[0].items[0].checked = true;
    ws.menu[0].items[0].enabled = false;
    ws.setMenuText(0, 0, "A1");
    EXPECT_EQ(ws.menuText(0, 0), "A1");
    // The item was checked and disabled just before, so these checks show that setting a text also
    // resets both flags.
    EXPECT_TRUE(ws.menu[0].items[0].enabled);
    EXPECT_FALSE(ws.menu[0].items[0].checked);
    // There is no menu 5, so the call must simply have no effect.
    ws.setMenuText(5, 0, "ignored");

    ws.post([](WindowEvents& e) { e.onMenuCommand(40001); });
    ws.post([&ws](WindowEvents& e) {
        e.onButtonClicked(3);
        // Posted while the first pump is running, so it has to wait for the second: the log ends
        // at "button 3;" and gains "close;" one pump later.
        ws.post([](WindowEvents& later) { later.onCloseRequest(); });
    });
    EXPECT_EQ(events.log, "");
    ws.pumpEvents();
    EXPECT_EQ(events.log, "menu 40001;button 3;");
    ws.pumpEvents();
    EXPECT_EQ(events.log, "menu 40001;button 3;close;");

    int w = 0, h = 0;
    ws.clientSize(w, h);
    EXPECT_EQ(w, 552);
    ws.setFullScreen(true);
    ws.clientSize(w, h);
    EXPECT_EQ(w, ws.desktopWidth);
    EXPECT_EQ(h, ws.desktopHeight);
    ws.setFullScreen(false);
    ws.clientSize(w, h);
    EXPECT_EQ(h, 300);

    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    uint8_t rgb[768] = {};
    rgb[3] = 200;
    ws.showFrame(pixels, 3, 2, rgb, {66, 0, 3, 2});
    EXPECT_EQ(ws.framesShown, 1);
    EXPECT_EQ(ws.lastFrame, std::vector<uint8_t>(pixels, pixels + 6));
    EXPECT_EQ(ws.lastRgb[3], 200);
    EXPECT_EQ(ws.lastFrameX, 66);

    const int handle = ws.createButton("x", 1, 2, 3, 4, false);
    EXPECT_GT(handle, 0);
    ws.destroyWindow();
    EXPECT_FALSE(ws.hasWindow());
    EXPECT_EQ(ws.menuCount(), 0);
    EXPECT_EQ(ws.button(handle), nullptr);
}

TEST(NullWindowSystem, DisplayModesMatchOnTheFieldsAsked)
{
    NullWindowSystem ws;
    ws.modes = {{800, 600, 16, 60}, {640, 480, 8, 60}};
    EXPECT_EQ(ws.displayModes().size(), 2u);
    DisplayMode want{640, 480, 8, 75};
    // The listed 640x480 mode runs at 60, not the wanted 75, so asking for Frequency finds
    // nothing. The next call leaves that field out and matches, and the active mode then shows the
    // listed 60, not the requested 75.
    EXPECT_FALSE(ws.changeDisplayMode(want, DisplayMode::Width | DisplayMode::Height | DisplayMode::Frequency));
    EXPECT_TRUE(ws.changeDisplayMode(want, DisplayMode::Width | DisplayMode::Height | DisplayMode::BitsPerPixel));
    EXPECT_TRUE(ws.displayModeChanged);
    EXPECT_EQ(ws.activeMode.frequency, 60);
    ws.restoreDisplayMode();
    EXPECT_FALSE(ws.displayModeChanged);
    ws.modeChangesWork = false;
    // Width 640 is in the list, so only modeChangesWork makes this fail.
    EXPECT_FALSE(ws.changeDisplayMode(want, DisplayMode::Width));
}

}  // namespace
