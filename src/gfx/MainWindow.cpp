// Main window: commands, palette selection and presentation of the frame buffer.
#include "gfx/MainWindow.h"

#include "app/SystemServices.h"

// Turns window events into a stored command or a closing flag, and shows the frame buffer through
// the backend. The screen size is set first because the window is created from it; after that,
// pumping runs the backend's events and presenting paints. Without a backend, creation fails and
// pumping and painting do nothing.
MainWindow::MainWindow(SystemServices& services, WindowSystem* windowSystem, const std::string& title)
    : services_(services), ws_(windowSystem), title_(title)
{
}

MainWindow::~MainWindow()
{
    // The backend was given `this` to report events to, so the window goes before the object does.
    if (ws_ && ws_->hasWindow()) ws_->destroyWindow();
}

void MainWindow::setScreenSize(int width, int height) { services_.screen.resize(width, height); }

bool MainWindow::createWindow(const MenuTemplate& menu)
{
    if (!ws_ || ws_->hasWindow()) return false;
    return ws_->createWindow(title_, services_.screen.width + 132, services_.screen.height, menu, this);
}

void MainWindow::pumpMessages()
{
    if (ws_) ws_->pumpEvents();
}

void MainWindow::present()
{
    if (paletteDirty_) {
        selected_ = nullptr;
        paletteDirty_ = false;
    }
    // A requested palette takes effect only here, so a repaint between presents keeps the colours
    // last presented.
    if (requested_ != selected_) selected_ = requested_;
    if (!closing_) paint();
}

void MainWindow::paint()
{
    // No palette is selected before the first present, so an earlier paint event draws nothing.
    if (!ws_ || !ws_->hasWindow() || !selected_) return;
    const Image& screen = services_.screen;
    ws_->showFrame(screen.pixels, screen.width, screen.height, selected_->colourTable(), offsetX_, offsetY_);
}

void MainWindow::close() { closing_ = true; }

void MainWindow::onMenuCommand(uint16_t id) { pendingCommand_ = id; }
void MainWindow::onButtonClicked(int) {}
void MainWindow::onMouseMove(int, int, unsigned) {}
void MainWindow::onMouseButton(int, bool) {}
void MainWindow::onDeactivate(bool) {}
void MainWindow::onMinimize() {}
void MainWindow::onRestore() {}
void MainWindow::onMaximizeRequest() {}
void MainWindow::onCloseRequest() { close(); }
void MainWindow::onPaint() { paint(); }
