// A window system without a screen: keeps the menu and the buttons as a model that tests read back,
// records frames and calls, and delivers events that tests (or a headless runner) post.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

class NullWindowSystem : public WindowSystem {
public:
    struct MenuEntry {
        uint16_t id = 0;
        std::string text;
        bool enabled = true;
        bool checked = false;
        bool checkable = false;
        std::vector<MenuEntry> items;
    };
    struct Button {
        int handle = 0;
        std::string caption;
        int x = 0, y = 0, width = 0, height = 0;
        bool multiLine = false;
        std::string label;      // as the column fitted it, shown in
        double pointSize = 0;   // this size
    };

    bool createWindow(const std::string& title, int clientWidth, int clientHeight, const MenuTemplate& menu,
                      WindowEvents* events) override;
    bool hasWindow() const override { return created_; }
    // Delivers the posted events in order (also those posted while delivering, on the next pump).
    void pumpEvents() override;

    void showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                   const FramePlacement& where) override;
    void clientSize(int& width, int& height) const override;
    void resizeClient(int width, int height) override;
    void setZoom(int z) override { zoom = z; }

    int menuCount() const override { return static_cast<int>(menu.size()); }
    int submenuCount(int top) const override;
    // Empty for a position that does not exist, as the system call gives no text there.
    std::string menuText(int top, int sub) const override;
    void setMenuText(int top, int sub, const std::string& text) override;
    void setMenuCheck(uint16_t command, bool checked) override;
    void redrawMenu() override { ++menuRedraws; }

    int createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine) override;
    void setButtonText(int handle, const std::string& text) override;
    void moveButton(int handle, int x, int y, int width, int height) override;
    ButtonText* buttonText() override { return created_ ? captionText : nullptr; }

    void setFullScreen(bool on) override;
    void desktopSize(int& width, int& height) const override;
    void workArea(int& width, int& height) const override;
    bool isForeground() const override { return foreground; }
    bool takesWholeWorkArea() const override { return wholeWorkArea; }
    void destroyWindow() override;

    // Display modes from `modes`; a change succeeds when one of them matches the fields asked for.
    std::vector<DisplayMode> displayModes() const override { return modes; }
    bool changeDisplayMode(const DisplayMode& mode, unsigned fields) override;
    void restoreDisplayMode() override;

    // Queues an event for the next pumpEvents (ignored when no window reports to anyone).
    void post(std::function<void(WindowEvents&)> event) { pending_.push_back(std::move(event)); }
    // The button with this handle, or null.
    const Button* button(int handle) const;
    WindowEvents* events() const { return events_; }

    // Behaviour knobs.
    bool canCreate = true;  // false: createWindow fails, as when no display is available
    bool foreground = true;
    int desktopWidth = 1280, desktopHeight = 1024;
    int workAreaWidth = 0, workAreaHeight = 0;  // 0: the desktop
    bool wholeWorkArea = false;                  // true: as a web page, the window may fill it
    std::vector<DisplayMode> modes;
    bool modeChangesWork = true;  // false: every change fails, as on a display that cannot switch
    // Whether a change asking for these fields is taken (the mode as asked then in effect); unset:
    // when one of `modes` matches them.
    std::function<bool(unsigned fields)> takesChange;
    ButtonText* captionText = nullptr;  // set: the column's captions are fitted with it

    // What was done.
    std::string title;
    std::vector<MenuEntry> menu;
    std::vector<Button> buttons;  // in creation order
    int menuRedraws = 0;
    int menuTextWrites = 0;
    int framesShown = 0;
    bool fullScreen = false;
    std::vector<uint8_t> lastFrame;  // indices of the last frame shown, row stride lastFrameWidth
    std::vector<uint8_t> lastRgb;    // its 256 x R, G, B colour table
    int lastFrameWidth = 0, lastFrameHeight = 0, lastFrameX = 0, lastFrameY = 0;
    FramePlacement lastPlacement;  // where the last frame was drawn, in device pixels
    int zoom = 1;                  // the zoom the backend was told
    bool displayModeChanged = false;  // a changed mode is in effect
    DisplayMode activeMode;           // the mode set by the last successful change
    int displayModeChanges = 0, displayModeRestores = 0;
    struct ModeChange {
        DisplayMode mode;
        unsigned fields;
    };
    std::vector<ModeChange> modeChangesAsked;  // every change asked for, taken or not

private:
    MenuEntry* entry(int top, int sub);
    const MenuEntry* entry(int top, int sub) const;

    bool created_ = false;
    WindowEvents* events_ = nullptr;
    int windowWidth_ = 0, windowHeight_ = 0;
    int nextHandle_ = 1;
    std::deque<std::function<void(WindowEvents&)>> pending_;
};
