// The game window: pending command, palette selection, presentation of the frame buffer,
// pointer messages and the full-screen wish, over a WindowSystem backend (null when headless).
#pragma once
#include <cstdint>
#include <string>

#include "gfx/Palette.h"
#include "platform/WindowSystem.h"

// Holds what passes between the game and the window backend: commands and close requests arrive
// through the event callbacks and wait to be polled, while a requested palette waits for the next
// present. The pixels belong to the services object, which is held by reference and must outlive
// this one.
class SystemServices;

class MainWindow : public WindowEvents {
public:
    MainWindow(SystemServices& services, WindowSystem* windowSystem, const std::string& title);
    ~MainWindow() override;

    void setScreenSize(int width, int height);
    bool createWindow(const MenuTemplate& menu);
    void pumpMessages();
    void present();
    // Only the pointer is kept, so the palette must stay alive while it is requested or selected.
    void requestPalette(const Palette* palette) { requested_ = palette; }
    // Reading empties the slot, so a command is handed out once; 0 means none. A second command
    // before the next read replaces the first.
    uint16_t takeCommand()
    {
        const uint16_t id = pendingCommand_;
        pendingCommand_ = 0;
        return id;
    }
    void setPendingCommand(uint16_t id) { pendingCommand_ = id; }
    bool isClosing() const { return closing_; }
    // Only sets the flag that stops present() from painting; the window stays until the
    // destructor.
    void close();
    WindowSystem* windowSystem() const { return ws_; }
    const Palette* selectedPalette() const { return selected_; }

    // WindowEvents
    void onMenuCommand(uint16_t id) override;
    void onButtonClicked(int buttonHandle) override;
    void onMouseMove(int clientX, int clientY, unsigned keyFlags) override;
    void onMouseButton(int button, bool down) override;
    void onDeactivate(bool toOtherWindow) override;
    void onMinimize() override;
    void onRestore() override;
    void onMaximizeRequest() override;
    void onCloseRequest() override;
    void onPaint() override;

private:
    void paint();

    SystemServices& services_;
    WindowSystem* ws_;
    std::string title_;
    Palette defaultPalette_;
    const Palette* requested_ = &defaultPalette_;
    const Palette* selected_ = nullptr;
    bool paletteDirty_ = false;
    uint16_t pendingCommand_ = 0;
    bool closing_ = false;
    int offsetX_ = 0, offsetY_ = 0;
};
