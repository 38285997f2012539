// Main window: commands, pointer messages, palette selection, presentation of the frame buffer
// and the full-screen state machine.
#include "app/MainWindow.h"

#include <cstring>

#include "app/Commands.h"
#include "app/SystemServices.h"
#include "gfx/Image.h"
#include "gfx/Zoom.h"
#include "res/ResourceTable.h"

MainWindow::MainWindow(SystemServices& services, WindowSystem* windowSystem, const std::string& title)
    : services_(services), ws_(windowSystem), title_(title)
{
    // The process priority is not raised: on this platform that needs privileges the game lacks,
    // and the frame loop keeps its period by sleeping to absolute deadlines anyway.
    if (ws_) {
        ws_->desktopSize(desktopWidth_, desktopHeight_);
        // Each mode goes to the front, so the list ends with the platform's mode 0.
        for (const DisplayMode& mode : ws_->displayModes()) modes_.insert(modes_.begin(), mode);
    }
}

MainWindow::~MainWindow()
{
    if (modeChanged_ && ws_) ws_->restoreDisplayMode();
    if (hasWindow()) ws_->destroyWindow();
}

void MainWindow::setScreenSize(int width, int height)
{
    if (hasWindow()) return;
    services_.screen.resize(width, height);
}

int MainWindow::baseWidth() const { return services_.screen.width + buttonBar_.reservedWidth(); }
int MainWindow::baseHeight() const { return services_.screen.height; }

bool MainWindow::createWindow()
{
    if (!ws_ || ws_->hasWindow()) return false;
    clientWidth_ = baseWidth() * zoom_;
    clientHeight_ = baseHeight() * zoom_;
    if (!ws_->createWindow(title_, clientWidth_, clientHeight_, menu_, this)) return false;
    // The program's icons: 340 (32 x 32) and 341 (16 x 16).
    ws_->setIcons({findResource(ResourceType::Icon, 340), findResource(ResourceType::Icon, 341)});
    ws_->setZoom(zoom_);
    buttonBar_.createAll(ws_);
    laidOut_ = false;
    services_.soundDevice.AttachWindow(ws_);
    return true;
}

int MainWindow::fittingZoom() const
{
    if (!ws_) return zoom::kMin;
    int areaWidth = 0, areaHeight = 0, chromeWidth = 0, chromeHeight = 0;
    ws_->workArea(areaWidth, areaHeight);
    ws_->windowChrome(chromeWidth, chromeHeight);
    // The whole work area: the frame and menu bar are counted as they are measured.
    return zoom::fitting({areaWidth, areaHeight}, {baseWidth(), baseHeight()}, {chromeWidth, chromeHeight}, 1.0);
}

void MainWindow::setZoom(int z)
{
    z = zoom::clamp(z);
    if (z == zoom_) return;
    zoom_ = z;
    if (!hasWindow()) return;
    clientWidth_ = baseWidth() * zoom_;
    clientHeight_ = baseHeight() * zoom_;
    ws_->resizeClient(clientWidth_, clientHeight_);
    laidOut_ = false;
}

void MainWindow::pumpMessages()
{
    if (ws_) ws_->pumpEvents();
}

void MainWindow::present()
{
    const bool window = hasWindow();
    if (window) {
        if (fullScreenWanted_ && !fullScreenActive_) {
            enterFullScreen();
        } else if (!fullScreenWanted_ && fullScreenActive_) {
            leaveFullScreen();
            paletteDirty_ = true;
            laidOut_ = false;  // the buttons go back beside the windowed picture
        }
    }
    if (paletteDirty_) {
        selected_ = nullptr;
        paletteDirty_ = false;
    }
    if (requested_ != selected_) {
        selected_ = requested_;
        if (window) rebuildFrame();
    }
    if (!closing_) paint();
}

// A new frame buffer for the selected palette. Like a freshly made bitmap section it starts blank,
// unless the new palette has the colours of the one shown: the three screens share their colours,
// so a stage or full-screen switch keeps the picture instead of showing one black frame.
void MainWindow::rebuildFrame()
{
    Image& screen = services_.screen;
    const bool sameColours = frameBuilt_ && selected_ &&
                             std::memcmp(colourTable_.data(), selected_->colourTable(), colourTable_.size()) == 0;
    if (!sameColours && screen.pixels && screen.pixelCount > 0)
        std::memset(screen.pixels, 0, size_t(screen.pixelCount));
    if (selected_) std::memcpy(colourTable_.data(), selected_->colourTable(), colourTable_.size());
    frameBuilt_ = true;
}

void MainWindow::layout()
{
    int clientWidth = 0, clientHeight = 0;
    ws_->clientSize(clientWidth, clientHeight);
    const zoom::Size client{clientWidth, clientHeight}, base{baseWidth(), baseHeight()};
    int num = zoom_, den = 1;
    zoom::Placement where;
    if (fullScreenActive_ && fillScreen_) {
        // Any size of the client's aspect ratio; the factor is kept as the filled width over the
        // base width, so that picture, buttons and pointer use one and the same ratio.
        where = zoom::filled(client, base);
        num = where.width;
        den = base.width;
    } else {
        // Full screen takes the largest whole scale that fits; the window its zoom.
        if (fullScreenActive_) num = zoom::fitting(client, base, {0, 0}, 1.0);
        where = zoom::centred(client, base, num);
    }
    const Image& screen = services_.screen;
    const FramePlacement picture{where.x, where.y, int(int64_t(screen.width) * num / den),
                                 int(int64_t(screen.height) * num / den)};
    const bool moved = !laidOut_ || where.x != offsetX_ || where.y != offsetY_ || num != scaleNum_ || den != scaleDen_;
    offsetX_ = where.x;
    offsetY_ = where.y;
    scaleNum_ = num;
    scaleDen_ = den;
    placement_ = picture;
    if (moved) {
        ws_->setZoom(std::max(1, num / den));
        buttonBar_.placeAll(num, den, where.x, where.y);
        laidOut_ = true;
    }
}

void MainWindow::paint()
{
    if (!hasWindow() || !frameBuilt_) return;
    // In a window the client is the zoomed picture and column at (0, 0); in full screen both are
    // scaled together and centred on black.
    layout();
    const Image& screen = services_.screen;
    const uint8_t* shown = screen.pixels;
    if (!overlays_.empty() && screen.pixels && screen.pixelCount > 0) {
        if (!composed_ || composed_->width != screen.width || composed_->height != screen.height) {
            composed_ = std::make_unique<Image>();
            composed_->resize(screen.width, screen.height);
        }
        std::memcpy(composed_->pixels, screen.pixels, size_t(screen.pixelCount));
        for (const PictureOverlay& o : overlays_)
            if (o.image) composed_->blit(*o.image, o.x, o.y);
        shown = composed_->pixels;
    }
    ws_->showFrame(shown, screen.width, screen.height, colourTable_.data(), placement_);
}

void MainWindow::close()
{
    leaveFullScreen();
    closing_ = true;
}

// ---- full screen ----

bool MainWindow::tryMode(int width, int height, int bits, int frequency)
{
    using F = DisplayMode;
    for (DisplayMode& record : modes_) {
        if (record.bitsPerPixel != bits || record.width != width || record.height != height ||
            record.frequency != frequency)
            continue;
        bool ok = ws_->changeDisplayMode(record, F::Width | F::Height | F::BitsPerPixel | F::Frequency);
        if (!ok) {
            // The primary display's mode 0 with the wanted size and depth.
            record = modes_.back();
            record.width = width;
            record.height = height;
            record.bitsPerPixel = bits;
            ok = ws_->changeDisplayMode(record, F::Width | F::Height | F::BitsPerPixel);
            if (!ok && ws_->changeDisplayMode(record, F::Width | F::Height)) {
                ws_->changeDisplayMode(record, F::BitsPerPixel);  // its answer does not matter
                ok = true;
            }
        }
        if (ok) {
            currentMode_ = record;
            return true;
        }
    }
    return false;
}

void MainWindow::enterFullScreen()
{
    // The window spreads over the desktop at the desktop's own resolution first.
    ws_->setFullScreen(true);
    modeChanged_ = tryMode(640, 480, 8, 60) || tryMode(640, 480, 8, 0) || tryMode(640, 480, 8, 1);
    // Where no 640 x 480 mode can be set (every current display), the desktop-resolution
    // presentation serves the wish and counts as full screen, so that deactivation, minimizing
    // and closing leave it as they would leave the switched mode.
    fullScreenActive_ = true;
    paletteDirty_ = true;
}

void MainWindow::leaveFullScreen()
{
    if (!fullScreenActive_) return;
    fullScreenActive_ = false;
    fullScreenWanted_ = false;
    if (modeChanged_ && ws_) ws_->restoreDisplayMode();
    modeChanged_ = false;
    if (hasWindow()) ws_->setFullScreen(false);
}

// ---- window events ----

void MainWindow::onMenuCommand(uint16_t id) { pendingCommand_ = id; }

void MainWindow::onButtonClicked(int buttonHandle)
{
    // A button without a command (the filler at the bottom) leaves 0, as its message carries no id.
    pendingCommand_ = uint16_t(buttonBar_.findCommand(buttonHandle));
}

void MainWindow::onMouseMove(int clientX, int clientY, unsigned keyFlags)
{
    PointerInput& pointer = services_.pointer;
    // Only a key state of exactly one button sets it; other combinations change no button.
    if (keyFlags == 1)
        pointer.button1Held = 1;
    else if (keyFlags == 2)
        pointer.button2Held = 1;
    // Picture coordinates at every scale: the device pixel's distance from the picture's corner
    // divided by the scale, rounded down (left of and above the picture the values are negative).
    auto toPicture = [this](int client, int offset) {
        const int64_t scaled = int64_t(client - offset) * scaleDen_;
        const int64_t q = scaled / scaleNum_;
        return int32_t(q * scaleNum_ > scaled ? q - 1 : q);
    };
    pointer.x = uint16_t(toPicture(clientX, offsetX_));
    pointer.y = uint16_t(toPicture(clientY, offsetY_));
}

void MainWindow::onMouseButton(int button, bool down)
{
    PointerInput& pointer = services_.pointer;
    if (button == 1)
        pointer.button1Held = down ? 1 : 0;
    else if (button == 2)
        pointer.button2Held = down ? 1 : 0;
}

void MainWindow::onDeactivate(bool toOtherWindow)
{
    if (!toOtherWindow) return;
    wentToBackground_ = true;
    leaveFullScreen();
}

void MainWindow::onMinimize()
{
    wentToBackground_ = true;
    minimized_ = true;
    fullScreenSaved_ = fullScreenActive_;
    leaveFullScreen();
}

void MainWindow::onRestore()
{
    // Only a window that was minimized is restored; the toolkit also reports un-minimized states
    // at other times.
    if (!minimized_) return;
    minimized_ = false;
    fullScreenActive_ = false;
    fullScreenWanted_ = fullScreenSaved_;
}

void MainWindow::wantFullScreen(bool on)
{
    fullScreenWanted_ = on;
    fullScreenChoice_ = on;
}

void MainWindow::onMaximizeRequest()
{
    fullScreenWanted_ = !fullScreenWanted_;
    fullScreenChoice_ = fullScreenWanted_;
}

void MainWindow::onZoomRequest(int step)
{
    pendingCommand_ = step > 0 ? Command::ZoomIn : step < 0 ? Command::ZoomOut : Command::ZoomFit;
}

void MainWindow::onCloseRequest() { close(); }

void MainWindow::onPaint() { paint(); }
