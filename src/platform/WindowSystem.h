// The top-level window: menu bar, push buttons, an 8-bit picture shown through a colour table,
// full screen, and the events that go back to MainWindow. Texts are Latin-1 byte strings.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ButtonText.h"

// Menu resource data: top-level items with their submenus. A top-level item without a submenu
// (the " " spacer) is a plain inactive item.
struct MenuItemTemplate {
    uint16_t id = 0;
    std::string caption;
    std::vector<MenuItemTemplate> items;  // submenu (one level inside a popup); empty for leaf items
    bool checkable = false;               // a leaf that can show a check mark
};
using MenuTemplate = std::vector<MenuItemTemplate>;

// A display mode of the primary display. In a change request, `fields` says which members count.
struct DisplayMode {
    enum Field : unsigned { Width = 1, Height = 2, BitsPerPixel = 4, Frequency = 8 };
    int width = 0, height = 0, bitsPerPixel = 0, frequency = 0;
};

// Where the frame is drawn in the client area, in device pixels. A size that is a whole multiple
// of the frame's is drawn in square blocks (nearest neighbour); any other size is scaled
// sharp-bilinear (whole multiple first, then linearly), for filling a screen.
struct FramePlacement {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the window reports back. The backend calls these from pumpEvents() (and from inside
// modal loops); MainWindow implements them.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void onMenuCommand(uint16_t id) = 0;
    virtual void onButtonClicked(int buttonHandle) = 0;
    // Pointer in client device pixels; `keyFlags` as the Windows MK_ flags (1 left, 2 right).
    virtual void onMouseMove(int clientX, int clientY, unsigned keyFlags) = 0;
    virtual void onMouseButton(int button /*1 left, 2 right*/, bool down) = 0;
    // Deactivation; `toOtherWindow` is false when focus moves inside the program (a dialog).
    virtual void onDeactivate(bool toOtherWindow) = 0;
    virtual void onMinimize() = 0;
    virtual void onRestore() = 0;
    // The maximize box (or an equivalent request); double clicks on the caption never arrive here.
    virtual void onMaximizeRequest() = 0;
    // Ctrl and +, - or 0: a larger (+1) or smaller (-1) zoom, or the one that fits (0).
    virtual void onZoomRequest(int step) {}
    // The close box, Alt+F4 or the window manager closing the window.
    virtual void onCloseRequest() = 0;
    // The client area needs painting (expose); MainWindow answers by painting its last frame.
    virtual void onPaint() = 0;
};

// Sizes and positions are device pixels: under a desktop scale factor the backend converts to the
// toolkit's units, so that a zoom counts screen pixels and the picture is never smoothed.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Creates and shows the window with a client area of the given size. False when no window
    // could be made (the program then runs without one).
    virtual bool createWindow(const std::string& title, int clientWidth, int clientHeight,
                              const MenuTemplate& menu, WindowEvents* events) = 0;
    virtual bool hasWindow() const = 0;
    // Dispatches every pending event without blocking.
    virtual void pumpEvents() = 0;

    // Paints `width` x `height` palette indices (row stride `width`) through `rgb` (256 x R,G,B)
    // at `where`; the rest of the client area stays black. Only what changed since the last frame
    // needs converting and painting.
    virtual void showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                           const FramePlacement& where) = 0;
    // Current client size (changes when full screen is entered or left).
    virtual void clientSize(int& width, int& height) const = 0;
    // The windowed client size (a new zoom); the window keeps that size until the next call.
    virtual void resizeClient(int width, int height) {}
    // The zoom the client is drawn at: button fonts grow with it.
    virtual void setZoom(int zoom) {}

    // Menu bar: top-level items by position, and the items of a top-level item's submenu. A
    // nested submenu counts as one item followed by its own items.
    virtual int menuCount() const = 0;
    virtual int submenuCount(int top) const = 0;
    // `sub` = -1 addresses the top-level item itself.
    virtual std::string menuText(int top, int sub) const = 0;
    // Also enables the item and removes a check mark.
    virtual void setMenuText(int top, int sub, const std::string& text) = 0;
    // Shows or clears the check mark of every item with this command id (an id may appear in
    // more than one place); items the menu template does not mark checkable show none.
    virtual void setMenuCheck(uint16_t command, bool checked) = 0;
    virtual void redrawMenu() = 0;

    // Push buttons in the client area; they never take the keyboard focus. Returns a handle > 0.
    virtual int createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine) = 0;
    virtual void setButtonText(int handle, const std::string& text) = 0;
    virtual void moveButton(int handle, int x, int y, int width, int height) = 0;
    // Measures and shows the buttons' captions; null where captions are shown as they are.
    virtual ButtonText* buttonText() { return nullptr; }

    // Borderless full-screen window at the desktop's resolution (true) or the normal window.
    virtual void setFullScreen(bool on) = 0;
    virtual void desktopSize(int& width, int& height) const = 0;
    // The part of the desktop that windows may take (without panels); the desktop by default.
    virtual void workArea(int& width, int& height) const { desktopSize(width, height); }
    // What the window adds around its client area (frame, caption, menu bar), for choosing a
    // zoom before the window exists.
    virtual void windowChrome(int& width, int& height) const
    {
        width = 16;
        height = 80;
    }
    // The window may take the whole work area (a web page: no desktop needs to stay in sight);
    // otherwise a zoom leaves some of it free.
    virtual bool takesWholeWorkArea() const { return false; }
    // True while the game window is the foreground window.
    virtual bool isForeground() const = 0;
    virtual void destroyWindow() = 0;

    // The primary display's modes, in the order the platform reports them (empty: none known).
    virtual std::vector<DisplayMode> displayModes() const { return {}; }
    // Switches the display for full-screen use; false when the mode cannot be set.
    virtual bool changeDisplayMode(const DisplayMode& mode, unsigned fields) { return false; }
    // Back to the desktop's own mode after a successful change.
    virtual void restoreDisplayMode() {}

    // The window's icon in several sizes, each a PNG file; a backend without icons ignores it.
    virtual void setIcons(const std::vector<std::span<const uint8_t>>& pngFiles) {}
};
