// The page as the program's window: the picture on a canvas sized in device pixels (so that a
// whole zoom stays sharp at every device pixel ratio), the menu bar and the button column as HTML,
// full screen through the browser's Fullscreen API, and the page's events back to MainWindow.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"

class WebWindowSystem : public WindowSystem {
public:
    bool createWindow(const std::string& title, int clientWidth, int clientHeight, const MenuTemplate& menu,
                      WindowEvents* events) override;
    bool hasWindow() const override { return created_; }
    void pumpEvents() override;

    void showFrame(const uint8_t* indices, int width, int height, const uint8_t* rgb,
                   const FramePlacement& where) override;
    void clientSize(int& width, int& height) const override;
    void resizeClient(int width, int height) override;
    void setZoom(int zoom) override;

    int menuCount() const override { return int(menu_.size()); }
    int submenuCount(int top) const override;
    std::string menuText(int top, int sub) const override;
    void setMenuText(int top, int sub, const std::string& text) override;
    void setMenuCheck(uint16_t command, bool checked) override;
    void redrawMenu() override;

    int createButton(const std::string& caption, int x, int y, int width, int height, bool multiLine) override;
    void setButtonText(int handle, const std::string& text) override;
    void moveButton(int handle, int x, int y, int width, int height) override;

    void setFullScreen(bool on) override;
    void desktopSize(int& width, int& height) const override;
    void workArea(int& width, int& height) const override;
    void windowChrome(int& width, int& height) const override;
    bool takesWholeWorkArea() const override { return true; }
    bool isForeground() const override;
    void destroyWindow() override;

private:
    // A top-level menu and its items in the order the menu numbers them (a submenu's own item,
    // then its items, one level deeper).
    struct Item {
        uint16_t id = 0;
        std::string text;
        int depth = 0;  // 0 the top-level item itself, 1 its items, 2 a submenu's
        bool checkable = false, checked = false, submenu = false;
    };
    struct Top {
        Item self;
        std::vector<Item> items;
    };
    Item* item(int top, int sub);
    const Item* item(int top, int sub) const;

    bool created_ = false;
    WindowEvents* events_ = nullptr;
    std::vector<Top> menu_;
    int clientWidth_ = 0, clientHeight_ = 0;
    int nextHandle_ = 1;
    // What the canvas shows, so that only a changed rectangle is converted and painted.
    std::vector<uint8_t> shown_;
    std::vector<uint8_t> shownRgb_;
    FramePlacement shownAt_;
    int shownWidth_ = 0, shownHeight_ = 0;
    std::vector<uint32_t> pixels_;
};
