// The wxWidgets (GTK 3) backends: the toolkit start-up, the window, the dialogs and the key state.
// This header is free of wx includes so that the entry point stays toolkit-neutral.
#pragma once
#include <functional>
#include <memory>
#include <string>

class WindowSystem;
class DialogHost;
class KeySource;

class WxPlatform {
public:
    // Starts the toolkit. Returns null, with a one-line reason in `error`, when no display can be
    // opened; the caller then has no window at all.
    static std::unique_ptr<WxPlatform> start(int argc, char** argv, std::string& error);
    // "wxWidgets <version>" as built; needs no display.
    static std::string libraryVersion();
    ~WxPlatform();
    WxPlatform(const WxPlatform&) = delete;
    WxPlatform& operator=(const WxPlatform&) = delete;

    // Called when the connection to the display is lost, right before the process ends (the
    // toolkit cannot go on without it): the place to store what must not be lost. X11 only.
    static void setDisplayLostHandler(std::function<void()> handler);

    WindowSystem& windows();
    DialogHost& dialogs();
    KeySource& keys();

    struct Impl;

private:
    explicit WxPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
