// One pass of the main loop for the game, without a window.
#include "headless/HeadlessSession.h"

#include "app/AppState.h"
#include "app/Commands.h"
#include "engine/NumberDisplay.h"
#include "game/BarTrace.h"
#include "game/BarWorld.h"

HeadlessSession::HeadlessSession()
{
    resetAppState();
    bar::ResetWorld();
    PlatformServices platform;
    platform.clock = &clock_;
    platform.keys = &keys_;
    services_ = std::make_unique<SystemServices>(platform);
    // A window object without a window system: it keeps the pending command and the palette.
    window_ = std::make_unique<MainWindow>(*services_, nullptr, "Kruglauf");
    window_->setScreenSize(420, 300);
    services_->window = window_.get();
    game_ = std::make_unique<BarGame>(barServicesOf(*services_, appState(), [this] {
        if (game_->startAllowed) game_->startRequested = true;
    }));
}

HeadlessSession::~HeadlessSession()
{
    game_.reset();
    services_->window = nullptr;
    window_.reset();
    services_.reset();
    bar::ResetWorld();
}

uint32_t HeadlessSession::RunPass(const KeyScript& script)
{
    // Events of earlier frames that were never reached are skipped with the frame.
    while (nextEvent_ < script.events.size() && script.events[nextEvent_].frame < pass_) ++nextEvent_;
    for (; nextEvent_ < script.events.size() && script.events[nextEvent_].frame == pass_; ++nextEvent_) {
        const KeyEvent& e = script.events[nextEvent_];
        if (e.down)
            keys_.press(e.key);
        else
            keys_.release(e.key);
    }
    return RunPass();
}

uint32_t HeadlessSession::RunPass()
{
    BarGame& game = *game_;
    window_->pumpMessages();
    const uint32_t frame = game.Tick() - 1;
    window_->present();
    if (afterTick) afterTick(frame);

    switch (window_->takeCommand()) {
    case Command::StartGame:
        if (game.startAllowed) game.startRequested = true;
        break;
    case Command::NewGame: game.NewGame(); break;
    default: break;
    }

    // The score question, answered No at once: no time passes, the clock is restarted.
    AppState& app = appState();
    const int32_t score = game.scoreDisplay()->Get();
    const Stage* current = game.GetCurrentStage();
    if (game.idle && score > app.bestOffered.Get() && current != nullptr && !current->frozen) {
        app.bestOffered.Set(score);
        app.bestGamePlayTime = game.gamePlayTime;
        game.RestartClock();
    }

    if (keys_.keyState(Key::F1)) game.NewGame();
    ++pass_;
    return frame;
}

std::string HeadlessSession::Trace(uint32_t frame) const { return TraceLine(*game_, frame); }

bool HeadlessSession::FrameRgb(std::vector<uint8_t>& rgb) const
{
    const Stage* stage = game_->GetCurrentStage();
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
