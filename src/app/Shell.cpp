// Start-up order, the main loop, the command table and shutdown.
#include "app/Shell.h"

#include <algorithm>

#include "BuildConfig.h"
#include "app/AppState.h"
#include "app/BestScoreDialogs.h"
#include "app/Commands.h"
#include "app/GameRecorder.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/OnlineCommands.h"
#include "app/PendingProof.h"
#include "app/PictureOverlays.h"
#include "app/SoundSettings.h"
#include "app/SystemServices.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarTrace.h"
#include "net/Dialogs.h"
#include "gfx/Image.h"
#include "gfx/Zoom.h"
#include "platform/AudioOut.h"
#include "platform/Clock.h"
#include "platform/KeySource.h"
#include "platform/KeyValueStore.h"
#include "platform/Latin1.h"
#include "platform/PassTimes.h"
#include "platform/QuitRequest.h"
#include "platform/Settings.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"
#include "platform/WindowSystem.h"
#include "ui/ButtonBar.h"
#include "ui/StringTable.h"
#include "ui/Templates.h"

namespace {

struct ButtonSpec {
    const char* key;
    uint16_t command;
    int32_t height;
};

// The column beside the picture, top to bottom; the last one only fills the column.
constexpr ButtonSpec kButtons[] = {
    {"[bgrp_gamerules]", Command::GameRules, 38},   {"[bgrp_compoinfo]", Command::CompetitionInfo, 49},
    {"[bgrp_reg]", Command::RegisterScore, 48},     {"[bgrp_brewcowww]", Command::PublisherSite, 38},
    {"[bgrp_clientwww]", Command::ClientSite, 38},  {"[bgrp_send]", Command::SendGame, 59},
    {"", 0, 28},
};

constexpr int kPauseSign = 285;  // image resource laid over the picture while paused
constexpr uint32_t kPausedPassMs = 40;  // a paused pass sleeps one frame period

}  // namespace

Shell::Shell(SystemServices& services, SettingsStore& settings) : services_(services), settings_(settings) {}

Shell::~Shell()
{
    if (window_ || game_) shutDown();
}

bool Shell::isClosing() const
{
    // A window system whose window is gone (or never came) ends the loop as closing does.
    const WindowSystem* ws = services_.platform.window;
    // SIGTERM, SIGHUP and SIGINT end the loop as closing does, so the play time is stored.
    return !window_ || window_->isClosing() || (ws && !ws->hasWindow()) || globalQuit::requested();
}

void Shell::startUp()
{
    AppState& app = app_;
    app.infoRequested = false;
    app.scoreQueryPending = false;
    app.registrationRequested = false;
    app.musicOn = true;
    app.effectsOn = true;
    app.muted = false;

    settings_.Open();  // without settings the program runs on with the defaults
    SoundSettings::load(settings_, app);
    SoundSettings::apply(app, services_);

    // An Enter still held from launching the program must not start a game.
    KeySource* keys = services_.platform.keys;
    Clock* clock = services_.platform.clock;
    if (keys) {
        const uint32_t start = clock ? clock->now() : 0;
        while (keys->keyState(Key::Return)) {
            if (!clock || clock->now() - start >= kEnterWaitLimitMs || globalQuit::requested()) break;
            clock->sleepUntil(clock->now() + 10);
        }
    }

    prepareScoreReport(services_, report_, app.bestOffered);
    app.bestOffered.Set(0);
    app.bestGamePlayTime = 0;
    pendingProof_ = std::make_unique<PendingProof>(services_);
    pendingProof_->start();
    app.storedPlayTime = settings_.read(Settings::kTime);
    app.bestScore = readBestScores(true).best();

    window_ = std::make_unique<MainWindow>(services_, services_.platform.window, kTitle);
    services_.window = window_.get();
    window_->setMenu(loadMenu(128));
    window_->setScreenSize(420, 300);
    ButtonBar& bar = window_->buttonBar();
    bar.layoutFrom(422, 2, 130);
    for (const ButtonSpec& spec : kButtons) bar.addButton(spec.key, spec.command, spec.height);
    // Zoom: this session's wish, else the stored choice, else what fits the work area (0 stored).
    // A stored zoom larger than the work area now takes is cut to what fits.
    const uint32_t storedZoom = settings_.read(Settings::kZoom);
    const bool stored = storedZoom >= uint32_t(zoom::kMin) && storedZoom <= uint32_t(zoom::kMax);
    const int zoom = session.zoom ? session.zoom
                     : stored     ? std::min(int(storedZoom), window_->fittingZoom())
                                  : window_->fittingZoom();
    window_->setZoom(zoom);
    window_->setFillScreen(settings_.readSwitch(Settings::kFillScreen));
    // The choice the session starts with counts as stored, so that --fullscreen is not written;
    // only a change the player makes is.
    storedFullScreen_ = session.fullScreen || settings_.readSwitch(Settings::kFullScreen);
    window_->wantFullScreen(storedFullScreen_);
    autoPause_ = settings_.readSwitch(Settings::kAutoPause);
    window_->createWindow();
    // The fit again, now from the real frame and menu bar instead of typical ones.
    if (!session.zoom && !stored) window_->setZoom(window_->fittingZoom());
    if (trace && services_.platform.window) {
        int width = 0, height = 0;
        services_.platform.window->clientSize(width, height);
        trace("window " + std::to_string(width) + "x" + std::to_string(height));
    }

    services_.strings.attachWindow(window_->windowHandle());
    services_.strings.attachButtons(&bar);
    // Until the player chooses, the desktop's language.
    const uint32_t language = session.language                                    ? *session.language
                              : settings_.FindDword(Settings::kLanguage.name) ? settings_.read(Settings::kLanguage)
                                                                              : session.desktopLanguage;
    // 0 German, 1 English; any other value loads no table.
    if (language == Language::German || language == Language::English) setLanguage(language);
    showSoundChecks();
    showScreenChecks();
    // Without a device the game plays on silently; a box before the window would only stop the
    // player, so the terminal and the sound items of the menu say it.
    if (notice && services_.soundDevice.noDevice()) {
        std::string line = services_.strings.lookup("[sound_none]");
        if (const char* reason = services_.soundDevice.reason()) line += std::string(" (") + reason + ")";
        notice(latin1ToUtf8(line));
    }

    game_ = std::make_unique<BarGame>(barServicesOf(services_, app, [this] { dispatch(Command::StartGame); }));
    gamesOverSeen_ = game_->gamesOver();
    recorder_ = std::make_unique<GameRecorder>(services_.platform.keys);
    if (services_.platform.keys) services_.keyboard.setKeySource(recorder_->keySource());
    pauseSign_ = std::make_unique<Image>(kPauseSign);
    overlays_ = std::make_unique<PictureOverlays>();
    paused_ = false;
    app.infoTitle.reset();
    app.infoBody.reset();
    traceStage();
}

void Shell::setLanguage(uint32_t language)
{
    services_.strings.setLanguage(builtinTable(language));
    language_ = language;
    showSoundChecks();  // translating the menu clears its check marks
    showScreenChecks();
    if (trace) trace(language == Language::English ? "language english" : "language german");
}

void Shell::showSoundChecks()
{
    WindowSystem* ws = services_.platform.window;
    if (!ws || !ws->hasWindow()) return;
    const bool noDevice = services_.soundDevice.noDevice();
    if (noDevice) captionSoundItems(*ws);
    for (const SoundSettings::Check& c : SoundSettings::menuChecks(app_, noDevice))
        ws->setMenuCheck(c.command, c.checked);
}

void Shell::captionSoundItems(WindowSystem& ws)
{
    // Matched by their translated text, so that a caption already added is not added again.
    const std::string mark = services_.strings.lookup("[sound_none_mark]");
    for (int top = 0; top < ws.menuCount(); ++top)
        for (int sub = 0; sub < ws.submenuCount(top); ++sub) {
            const std::string text = ws.menuText(top, sub);
            for (const char* key : SoundSettings::kDeviceItemKeys)
                if (text == services_.strings.lookup(key)) ws.setMenuText(top, sub, text + " " + mark);
        }
}

void Shell::showScreenChecks()
{
    WindowSystem* ws = services_.platform.window;
    if (!ws || !ws->hasWindow() || !window_) return;
    for (int z = zoom::kMin; z <= zoom::kMax; ++z)
        ws->setMenuCheck(uint16_t(Command::Zoom1 + z - 1), window_->zoom() == z);
    ws->setMenuCheck(Command::FillOn, window_->fillScreen());
    ws->setMenuCheck(Command::FillOff, !window_->fillScreen());
    ws->setMenuCheck(Command::AutoPauseOn, autoPause_);
    ws->setMenuCheck(Command::AutoPauseOff, !autoPause_);
    ws->setMenuCheck(Command::FullScreen, window_->fullScreenChoice());
    ws->setMenuCheck(Command::English, language_ == Language::English);
    ws->setMenuCheck(Command::German, language_ == Language::German);
}

void Shell::run()
{
    while (!isClosing()) runPass();
}

void Shell::setPaused(bool on)
{
    if (on == paused_ || !game_) return;
    Clock* clock = services_.platform.clock;
    AudioOut* audio = services_.platform.audio;
    Image& screen = services_.screen;
    const bool sign = pauseSign_ && pauseSign_->width > 0 && screen.pixels && screen.pixelCount > 0;
    paused_ = on;
    if (on) {
        pausedAt_ = clock ? clock->now() : 0;
        if (audio) audio->pause();  // music and effects hold where they are
        if (sign) {
            underSign_.assign(screen.pixels, screen.pixels + screen.pixelCount);
            screen.blit(*pauseSign_, (screen.width - pauseSign_->width) / 2, (screen.height - pauseSign_->height) / 2);
        }
        // The bar's state goes with it, so that a test can see that nothing moved meanwhile.
        if (trace) trace("paused " + TraceLine(*game_, game_->frameCount()));
        recorder_->paused(*game_);
        return;
    }
    if (sign && underSign_.size() == size_t(screen.pixelCount))
        std::copy(underSign_.begin(), underSign_.end(), screen.pixels);
    underSign_.clear();
    if (audio) audio->resume();
    if (trace) trace("resumed " + TraceLine(*game_, game_->frameCount()));
    // The time spent paused is skipped, as after a dialog, and not counted as play.
    recorder_->resuming(*game_);
    game_->ResumeAfterPause(clock ? clock->now() - pausedAt_ : 0);
    recorder_->resumed(*game_);
}

bool Shell::pausePass()
{
    KeySource* keys = services_.platform.keys;
    // Both keys are read every pass so that a press is never kept for later.
    const bool p = keys && keys->keyState(Key::P);
    const bool pauseKey = keys && keys->keyState(Key::Pause);
    const bool down = p || pauseKey;
    const bool pressed = down && !pauseKeyDown_;
    pauseKeyDown_ = down;
    const bool inPlay = !game_->idle();
    if (pressed && (paused_ || inPlay)) setPaused(!paused_);
    if (window_->takeWentToBackground() && autoPause_ && inPlay) setPaused(true);
    if (paused_ && game_->idle()) setPaused(false);  // a new game or the title screen ends it
    return paused_;
}

void Shell::runPass()
{
    if (!window_ || !game_) return;
    passTimes::beginPass();
    passWork();
    passTimes::endPass(game_ ? game_->frameCount() - 1 : 0);
}

void Shell::passWork()
{
    AppState& app = app_;
    window_->pumpMessages();
    passTimes::mark("events");
    // Controllers feed the key state before the frame reads it; Start means "start" only where
    // SPACE would start a game.
    services_.keys.update(game_->GetCurrentStage() == &game_->titleStage ? GamepadKeys::Context::Title
                                                                          : GamepadKeys::Context::Game);
    if (trace && services_.keys.connected() != tracedControllers_) {
        tracedControllers_ = services_.keys.connected();
        trace("controllers " + std::to_string(tracedControllers_));
    }
    passTimes::mark("pads");
    muteKey();
    if (pausePass()) {
        // Nothing moves: no tick. The window is still painted and commands still work.
        present();
        passTimes::mark("present");
        dispatch(window_->takeCommand());
        passTimes::mark("command");
        if (!paused_) return;
        rememberFullScreen();
        KeySource* keys = services_.platform.keys;
        if (keys && keys->keyState(Key::F1) && keys->windowInFront()) {
            setPaused(false);
            recorder_->dropped();
            game_->NewGame();
            return;
        }
        if (Clock* clock = services_.platform.clock) clock->sleepUntil(clock->now() + kPausedPassMs);
        passTimes::markWait("sleep");
        return;
    }
    passTimes::mark("keys");
    recorder_->beforeTick(*game_);
    const uint32_t frame = game_->Tick() - 1;
    recorder_->afterTick(*game_);
    if (afterTick) afterTick(frame);
    traceStage();
    passTimes::mark("trace");
    present();
    passTimes::mark("present");
    dispatch(window_->takeCommand());
    passTimes::mark("command");
    rememberFullScreen();
    tellSettingsProblem();
    passTimes::mark("settings");

    pendingProof_->poll();
    passTimes::mark("proof");
    bestScoreEntry();
    passTimes::mark("best");
    scoreQuestion();
    passTimes::mark("question");

    if (app.registrationRequested) {
        if (app.bestOffered.Get() > 0) {
            RegistrationFacts facts;
            facts.bestOffered = &app.bestOffered;
            facts.gameScore = game_->scoreDisplay();
            facts.bestGamePlayTime = app.bestGamePlayTime;
            facts.totalPlayTime = app.storedPlayTime + game_->runPlayTime();
            pendingProof_->wait();  // one exchange with the score server at a time
            inDialog("registration", [&] { runRegistrationDialog(services_, report_, facts); });
        }
        app.registrationRequested = false;
    }

    if (app.infoRequested) {
        inDialog("information", [&] { runInfoDialog(services_, app); });
        app.infoRequested = false;
    }

    // F1 counts only while the game window is in front: a key meant for another program must
    // not throw away the game in progress. The query runs anyway so that a press made elsewhere
    // is not kept for later.
    KeySource* keys = services_.platform.keys;
    if (keys && keys->keyState(Key::F1) && keys->windowInFront()) {
        recorder_->dropped();
        game_->NewGame();
    }
}

void Shell::present()
{
    window_->setOverlays(overlays_ ? overlays_->now(*game_, app_, services_.strings) : std::vector<PictureOverlay>{});
    window_->present();
}

void Shell::muteKey()
{
    // M toggles the mute once per press, however long it is held; also while paused.
    KeySource* keys = services_.platform.keys;
    const bool mute = keys && keys->keyState(Key::M) && keys->windowInFront();
    if (mute && !muteKeyDown_) dispatch(Command::Mute);
    muteKeyDown_ = mute;
}

void Shell::scoreQuestion()
{
    AppState& app = app_;
    const Stage* stage = game_->GetCurrentStage();
    if (!game_->idle() || stage == nullptr || stage->frozen) return;
    const int32_t score = game_->scoreDisplay()->Get();
    if (score <= app.bestOffered.Get()) return;
    app.bestOffered.Set(score);
    // The stopwatch stops at the tick after the play screen gave way, which may not have run yet.
    Clock* clock = services_.platform.clock;
    app.bestGamePlayTime = clock ? game_->gamePlayTimeAt(clock->now()) : game_->gamePlayTime();
    report_.recording.reset();
    if (recorder_->finished && recorder_->finished->score == score) report_.recording = std::move(recorder_->finished);
    recorder_->finished.reset();
    app.scoreQueryPending = true;
    // The question stands over the finished game-over picture, also after a late tick.
    game_->DrawCurrentStage();
    present();
    inDialog("question " + std::to_string(score), [&] { runQuestionDialog(services_, app); });
    app.scoreQueryPending = false;
}

BestScores Shell::readBestScores(bool told)
{
    std::function<void(const std::string&)> skipped;
    if (told && notice)
        skipped = [this](const std::string& why) { notice("best scores in the settings: " + why); };
    const std::optional<std::string> text = settings_.ReadString(Settings::kBestScores.name);
    KeyValueStore* store = services_.platform.settings;
    if (!text && told && notice && store && store->read(Settings::kBestScores.name))
        notice("best scores in the settings: skipped, longer than " + std::to_string(SettingsStore::kMaxStringBytes) +
               " bytes; the next game to enter the table replaces them");
    return BestScores::parse(text.value_or(""), skipped);
}

BestScores Shell::bestScores() { return readBestScores(false); }

void Shell::storeBestScores(const BestScores& table)
{
    settings_.WriteString(Settings::kBestScores.name, table.text());
    app_.bestScore = table.best();
}

std::string Shell::offeredBestName()
{
    SystemInfo* system = services_.platform.system;
    const std::string name = offeredName(settings_.ReadString(Settings::kBestName.name),
                                         settings_.ReadString(Settings::kLastLogin.name),
                                         system ? system->accountRealName() : std::string(),
                                         system ? system->accountLoginName() : std::string());
    return name.empty() ? services_.strings.lookup("[best_name_anon]") : name;
}

void Shell::bestScoreEntry()
{
    const Stage* stage = game_->GetCurrentStage();
    if (!game_->idle() || stage == nullptr || stage->frozen || game_->gamesOver() == gamesOverSeen_) return;
    gamesOverSeen_ = game_->gamesOver();
    // Read anew: another copy of the program may have entered a game meanwhile.
    BestScores table = readBestScores(false);
    SystemInfo* system = services_.platform.system;
    BestEntry entry{game_->boardScore(), game_->boardLevel(), localDate(system ? system->calendarSeconds() : 0),
                    offeredBestName()};
    const std::optional<size_t> place = table.insert(entry);
    if (!place) return;
    // Kept before anything is asked, so that closing the program in the dialog loses nothing.
    storeBestScores(table);
    // The name is asked once, the first time a game enters; later games enter under it unasked.
    if (!BestScores::cleanName(settings_.ReadString(Settings::kBestName.name).value_or("")).empty()) return;
    // Asked over the finished game-over picture, as the score question is.
    game_->DrawCurrentStage();
    present();
    std::string name;
    inDialog("best name " + std::to_string(*place + 1),
             [&] { name = runBestNameDialog(services_, app_, table.entries()[*place], *place, entry.name); });
    if (!name.empty() && name != table.entries()[*place].name) {
        table.rename(*place, name);
        storeBestScores(table);
    }
    settings_.WriteString(Settings::kBestName.name, table.entries()[*place].name);
}

void Shell::inDialog(const std::string& traceName, const std::function<void()>& run)
{
    if (trace) trace(traceName);
    passTimes::mark("before-dialog");
    run();
    passTimes::markWait("dialog");
    if (trace) trace("dialog closed");
    afterSlowCommand();
}

void Shell::afterSlowCommand()
{
    // The frames that fell due meanwhile are skipped, not raced through undrawn.
    game_->RestartClock();
}

void Shell::dispatch(uint16_t id)
{
    if (id == 0) return;
    if (trace) trace("command " + std::to_string(id));
    AppState& app = app_;
    const StringTable& strings = services_.strings;
    auto info = [&](const char* head, const char* body) {
        app.infoTitle = strings.lookup(head);
        app.infoBody = strings.lookup(body);
        app.infoRequested = true;
    };
    switch (id) {
    case Command::NewGame:
        recorder_->dropped();
        game_->NewGame();
        break;
    case Command::StartGame:
        if (game_->startAllowed()) {
            game_->requestStart();
            recorder_->started(*game_, services_.keyboard);
        }
        break;
    case Command::Quit: window_->close(); break;
    case Command::GameRules: info("[txt_info_gamerules_head]", "[txt_info_gamerules_body]"); break;
    case Command::CompetitionInfo: info("[txt_info_compoinfo_head]", "[txt_info_compoinfo_body]"); break;
    case Command::AboutPublisher:
        info("[txt_info_brewco_head]", "[txt_info_brewco_body]");
        *app.infoBody += "\r\n\r\nKruglauf " KRUGLAUF_VERSION;
        break;
    case Command::FullScreen:
        window_->onMaximizeRequest();
        rememberFullScreen();
        break;
    case Command::RegisterScore:
        if (game_->idle()) app.registrationRequested = true;
        break;
    case Command::BestScores: {
        const BestScores table = bestScores();
        inDialog("best scores", [&] { runBestTableDialog(services_, app, table); });
        break;
    }
    case Command::SendGame:
        pendingProof_->wait();
        inDialog("send game", [&] { runSendGameDialog(services_, report_); });
        break;
    // Each of these can take a while (a message box, a settings file synced to disk, another
    // copy's lock): the clock restarts after them as after a dialog.
    case Command::PublisherSite:
        openPublisherPage(services_, false);
        afterSlowCommand();
        break;
    case Command::ClientSite:
        openPublisherPage(services_, true);
        afterSlowCommand();
        break;
    case Command::English:
        settings_.write(Settings::kLanguage, Language::English);
        setLanguage(Language::English);
        afterSlowCommand();
        break;
    case Command::German:
        settings_.write(Settings::kLanguage, Language::German);
        setLanguage(Language::German);
        afterSlowCommand();
        break;
    case Command::Pause:
        if (paused_ || !game_->idle()) setPaused(!paused_);
        break;
    case Command::ZoomIn: applyZoom(window_->zoom() + 1, false); break;
    case Command::ZoomOut: applyZoom(window_->zoom() - 1, false); break;
    case Command::ZoomFit: applyZoom(window_->fittingZoom(), true); break;
    case Command::FillOn:
    case Command::FillOff:
        window_->setFillScreen(id == Command::FillOn);
        settings_.write(Settings::kFillScreen, id == Command::FillOn ? 1 : 0);
        showScreenChecks();
        break;
    case Command::AutoPauseOn:
    case Command::AutoPauseOff:
        autoPause_ = id == Command::AutoPauseOn;
        settings_.write(Settings::kAutoPause, autoPause_ ? 1 : 0);
        showScreenChecks();
        break;
    default:
        if (id >= Command::Zoom1 && id <= Command::Zoom4) {
            applyZoom(id - Command::Zoom1 + 1, false);
        } else if (SoundSettings::command(id, settings_, app)) {
            SoundSettings::apply(app, services_);
            showSoundChecks();
            afterSlowCommand();
        }
        break;
    }
}

void Shell::applyZoom(int z, bool fitting)
{
    // A chosen zoom is stored; "fit" stores 0, so that the next start fits the screen it finds.
    // A larger zoom than the work area takes is refused: the window never leaves the screen.
    if (z > window_->zoom() && z > window_->fittingZoom()) {
        if (trace) trace("zoom " + std::to_string(z) + " refused");
        showScreenChecks();
        return;
    }
    window_->setZoom(z);
    settings_.write(Settings::kZoom, fitting ? 0 : uint32_t(window_->zoom()));
    showScreenChecks();
    if (trace) trace("zoom " + std::to_string(window_->zoom()));
}

void Shell::rememberFullScreen()
{
    const bool choice = window_->fullScreenChoice();
    if (choice == storedFullScreen_) return;
    storedFullScreen_ = choice;
    settings_.write(Settings::kFullScreen, choice ? 1 : 0);
    showScreenChecks();
}

void Shell::tellSettingsProblem()
{
    // Once a run: the store has found that nothing it is given can be kept.
    const auto problem = settings_.takeProblem();
    DialogHost* host = services_.platform.dialogs;
    if (!problem || !host) return;
    host->messageBox(services_.strings.lookup("[settings_unsaved]") + "\n\n" + *problem,
                     services_.strings.lookup("[settings_unsaved_head]"), DialogHost::Buttons::Ok);
    game_->RestartClock();
}

void Shell::storePlayTime()
{
    if (playTimeStored_ || !window_ || !game_) return;
    playTimeStored_ = true;
    // This run's share is added to what is stored now, so that two copies played at once both count.
    settings_.AddDword(Settings::kTime.name, game_->runPlayTime());
}

void Shell::shutDown()
{
    storePlayTime();
    if (pendingProof_) pendingProof_->stop();
    // Nothing may reach the window's buttons or menu once it is gone.
    services_.strings.attachButtons(nullptr);
    services_.strings.attachWindow(nullptr);
    services_.window = nullptr;
    if (services_.platform.keys) services_.keyboard.setKeySource(services_.platform.keys);
    window_.reset();
    game_.reset();
    recorder_.reset();
}

void Shell::traceStage()
{
    if (!trace || !game_) return;
    const Stage* stage = game_->GetCurrentStage();
    if (stage == tracedStage_) return;
    tracedStage_ = stage;
    const char* name = stage == &game_->titleStage      ? "title"
                       : stage == &game_->playStage     ? "play"
                       : stage == &game_->gameOverStage ? "over"
                                                        : "none";
    trace(std::string("stage ") + name);
}
