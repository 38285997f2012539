// The game window: pending command, palette selection, presentation of the frame buffer,
// pointer messages and the full-screen state machine, over a WindowSystem backend (null when
// headless).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Palette.h"
#include "platform/WindowSystem.h"
#include "ui/ButtonBar.h"

class Image;
class SystemServices;

// A picture laid over the frame buffer when it is shown, with its top-left corner at (x, y).
struct PictureOverlay {
    const Image* image;
    int x, y;
};

class MainWindow : public WindowEvents {
public:
    // Records the desktop size and the display modes; `windowSystem` may be null (no window).
    MainWindow(SystemServices& services, WindowSystem* windowSystem, const std::string& title);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Only before createWindow: a fresh frame buffer of that size.
    void setScreenSize(int width, int height);
    // The menu the window is created with (menu resource 128).
    void setMenu(MenuTemplate menu) { menu_ = std::move(menu); }
    // Fill before createWindow; the window creates the button windows.
    ButtonBar& buttonBar() { return buttonBar_; }
    // Client area = screen width + the bar's reserved width by screen height; shows the window,
    // creates the buttons and hands the window to the sound device. Does nothing (false) when the
    // window exists or cannot be made.
    bool createWindow();
    bool createWindow(const MenuTemplate& menu)
    {
        setMenu(menu);
        return createWindow();
    }
    void pumpMessages();
    // Full-screen transitions, palette selection, then the frame painted synchronously.
    void present();
    // Drawn over the frame buffer's picture from the next paint on, in this order; the frame
    // buffer itself is left as it is.
    void setOverlays(std::vector<PictureOverlay> overlays) { overlays_ = std::move(overlays); }
    // The palette to show from the next present on.
    void requestPalette(const Palette* palette) { requested_ = palette; }
    // The pending command id, then 0.
    uint16_t takeCommand()
    {
        const uint16_t id = pendingCommand_;
        pendingCommand_ = 0;
        return id;
    }
    // A later command overwrites an earlier one that was not taken yet.
    void setPendingCommand(uint16_t id) { pendingCommand_ = id; }
    bool isClosing() const { return closing_; }
    // Whether the window went to the background (minimized, or another program took the focus)
    // since the last call.
    bool takeWentToBackground()
    {
        const bool went = wentToBackground_;
        wentToBackground_ = false;
        return went;
    }
    // Leaves full screen and reports closing.
    void close();
    WindowSystem* windowSystem() const { return ws_; }
    WindowSystem* windowHandle() const { return ws_; }
    const Palette* selectedPalette() const { return selected_; }

    // The windowed zoom (1-4): the whole client drawn that many device pixels per pixel. Before
    // createWindow it sets the size the window opens with; afterwards it resizes the window.
    void setZoom(int zoom);
    int zoom() const { return zoom_; }
    // The zoom at which the window fits the work area best (see zoom::fitting).
    int fittingZoom() const;
    // Full screen fills the screen keeping the aspect ratio (sharp-bilinear) instead of the
    // largest integer scale.
    void setFillScreen(bool fill) { fillScreen_ = fill; }
    bool fillScreen() const { return fillScreen_; }
    // The scale of the last paint as num / den (den 1 for whole zooms) and the picture's place.
    int drawScaleNum() const { return scaleNum_; }
    int drawScaleDen() const { return scaleDen_; }
    const FramePlacement& picturePlacement() const { return placement_; }

    // Asks for full screen from the first present on (a remembered choice at start-up).
    void wantFullScreen(bool on);
    // The player's last own request (F11, the maximize box): what is remembered. Leaving full
    // screen because the window lost the focus or was minimized does not change it.
    bool fullScreenChoice() const { return fullScreenChoice_; }

    // Full-screen state (wanted, active, saved at minimize).
    bool fullScreenWanted() const { return fullScreenWanted_; }
    bool fullScreenActive() const { return fullScreenActive_; }
    // Whether a display mode was switched for the current full screen.
    bool displayModeChanged() const { return modeChanged_; }
    int pictureOffsetX() const { return offsetX_; }
    int pictureOffsetY() const { return offsetY_; }
    // The modes recorded at construction, newest enumeration first.
    const std::vector<DisplayMode>& displayModes() const { return modes_; }

    // WindowEvents
    void onMenuCommand(uint16_t id) override;
    void onButtonClicked(int buttonHandle) override;
    void onMouseMove(int clientX, int clientY, unsigned keyFlags) override;
    void onMouseButton(int button, bool down) override;
    void onDeactivate(bool toOtherWindow) override;
    void onMinimize() override;
    void onRestore() override;
    void onMaximizeRequest() override;
    void onZoomRequest(int step) override;
    void onCloseRequest() override;
    void onPaint() override;

private:
    void paint();
    // Scale and place the client for the current client size; buttons follow when it changed.
    void layout();
    int baseWidth() const;
    int baseHeight() const;
    void rebuildFrame();
    void enterFullScreen();
    void leaveFullScreen();
    bool tryMode(int width, int height, int bits, int frequency);
    bool hasWindow() const { return ws_ && ws_->hasWindow(); }

    SystemServices& services_;
    WindowSystem* ws_;
    std::string title_;
    MenuTemplate menu_;
    ButtonBar buttonBar_;
    Palette defaultPalette_;
    const Palette* requested_ = &defaultPalette_;
    const Palette* selected_ = nullptr;
    bool paletteDirty_ = false;
    bool frameBuilt_ = false;
    std::array<uint8_t, 256 * 3> colourTable_{};  // the selected palette's colours at the last rebuild
    bool fullScreenWanted_ = false, fullScreenActive_ = false, fullScreenSaved_ = false;
    bool modeChanged_ = false;
    bool minimized_ = false;
    bool wentToBackground_ = false;
    uint16_t pendingCommand_ = 0;
    bool closing_ = false;
    int clientWidth_ = 0, clientHeight_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
    int zoom_ = 1;
    bool fillScreen_ = false;
    bool fullScreenChoice_ = false;
    int scaleNum_ = 1, scaleDen_ = 1;
    bool laidOut_ = false;  // the buttons stand where the current scale and offset put them
    FramePlacement placement_;
    std::vector<PictureOverlay> overlays_;
    std::unique_ptr<Image> composed_;  // the picture with the overlays, when there are any
    int desktopWidth_ = 0, desktopHeight_ = 0;
    DisplayMode currentMode_;
    std::vector<DisplayMode> modes_;
};
