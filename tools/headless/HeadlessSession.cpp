// The shell's own main loop, driven pass by pass from a key script without a window.
#include "headless/HeadlessSession.h"

#include "app/Shell.h"
#include "game/BarGame.h"
#include "game/BarTrace.h"
#include "game/BarWorld.h"

HeadlessSession::HeadlessSession()
{
    // Silent, offline, without controllers: nothing outside the rules and the script moves it.
    using P = NullPlatform;
    services_ = std::make_unique<SystemServices>(
        fakes_.services(P::Clock | P::Keys | P::Window | P::Dialogs | P::Settings | P::Identity));
    shell_ = std::make_unique<Shell>(*services_, settings_);
    shell_->afterTick = [this](uint32_t frame) {
        lastFrame_ = frame;
        if (afterTick) afterTick(frame);
    };
    shell_->startUp();
}

HeadlessSession::~HeadlessSession()
{
    shell_.reset();
    services_.reset();
}

BarGame& HeadlessSession::game() { return *shell_->game(); }

MainWindow& HeadlessSession::window() { return *shell_->window(); }

uint32_t HeadlessSession::Step(const KeyScript& script)
{
    // Events of earlier frames that were never reached are skipped with the frame.
    while (nextEvent_ < script.events.size() && script.events[nextEvent_].frame < pass_) ++nextEvent_;
    for (; nextEvent_ < script.events.size() && script.events[nextEvent_].frame == pass_; ++nextEvent_) {
        const KeyEvent& e = script.events[nextEvent_];
        if (e.down)
            fakes_.keys.press(e.key);
        else
            fakes_.keys.release(e.key);
    }
    return Step();
}

uint32_t HeadlessSession::Step()
{
    shell_->runPass();
    ++pass_;
    return lastFrame_;
}

std::string HeadlessSession::Trace(uint32_t frame) const { return TraceLine(*shell_->game(), frame); }

bool HeadlessSession::FrameRgb(std::vector<uint8_t>& rgb) const
{
    const Stage* stage = shell_->game()->GetCurrentStage();
    const Image& screen = services_->screen;
    if (stage == nullptr || screen.pixels == nullptr) return false;
    const uint8_t* table = stage->palette.colourTable();
    const size_t n = size_t(screen.width) * size_t(screen.height);
    rgb.resize(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* c = table + size_t(screen.pixels[i]) * 3;
        rgb[i * 3 + 0] = c[0];
        rgb[i * 3 + 1] = c[1];
        rgb[i * 3 + 2] = c[2];
    }
    return true;
}
