// Watching a recorded game in the window: the recorded inputs and events tick by tick at the real
// clock's pace, with music and effects; P pauses, Escape ends, the game's keys do not play.
#include "app/Shell.h"

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/ShiftedClock.h"
#include "app/SystemServices.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/Replay.h"
#include "platform/KeySource.h"
#include "platform/QuitRequest.h"

void Shell::watch(const replay::Recording& recording, ShiftedClock& clock)
{
    if (!window_ || !game_) return;
    BarGame& game = *game_;
    KeySource* viewer = services_.platform.keys;
    replay::RecordedKeys feed;
    services_.keyboard.setKeySource(&feed);
    // Sets the frame clock so that a restart now lands on `frame`.
    auto landOn = [&](uint32_t frame) { clock.shift(game.clockOrigin() + frame * game.framePeriod() - clock.now()); };
    auto pass = [&] {
        window_->pumpMessages();
        present();
        const uint16_t command = window_->takeCommand();
        if (command == Command::Quit) window_->close();
        rememberFullScreen();
    };
    bool pauseDown = false, paused = false;
    uint32_t viewerPausedAt = 0;
    // P and the Pause key hold the picture; Escape ends. False when the watching is over.
    auto viewerKeys = [&] {
        if (isClosing()) return false;
        if (viewer && viewer->keyState(Key::Escape) && viewer->windowInFront()) return false;
        const bool down = viewer && (viewer->keyState(Key::P) || viewer->keyState(Key::Pause));
        if (down && !pauseDown) {
            paused = !paused;
            if (paused) viewerPausedAt = clock.now();
            else clock.shift(viewerPausedAt - clock.now());  // the pause is skipped, not caught up
        }
        pauseDown = down;
        muteKey();
        return true;
    };

    // To the title screen as the recording program found it when the start was accepted.
    while (!game.startAllowed() || game.GetCurrentStage() != &game.titleStage) {
        if (!viewerKeys()) return;
        game.Tick();
        pass();
    }
    services_.keyboard.button1Held = (recording.carried & replay::Carried::Button1Held) ? 1 : 0;
    services_.keyboard.button2Held = (recording.carried & replay::Carried::Button2Held) ? 1 : 0;
    if (!(recording.carried & replay::Carried::PlayFrozen)) game.playStage.frozen = 0;
    game.extraLifeCount.Set(int32_t(recording.extraLives));
    landOn(recording.startFrame);
    game.RestartClock();

    replay::StepReader steps(recording.steps);
    replay::Step step;
    uint32_t recordedPauseAt = 0;
    bool more = true;
    while (more) {
        if (!viewerKeys()) return;
        if (paused) {
            pass();
            clock.sleepUntil(clock.now() + game.framePeriod());
            continue;
        }
        // The events up to the next frame, then the frame.
        more = steps.next(step);
        while (more && step.kind != replay::Step::Tick) {
            switch (step.kind) {
            case replay::Step::Start: game.requestStart(); break;
            case replay::Step::Pause: recordedPauseAt = clock.now(); break;
            case replay::Step::Resume:
                landOn(step.frame);
                game.ResumeAfterPause(clock.now() - recordedPauseAt);
                break;
            case replay::Step::Restart:
                landOn(step.frame);
                game.RestartClock();
                break;
            case replay::Step::Tick: break;
            }
            more = steps.next(step);
        }
        if (!more) break;
        feed.input = step.input;
        game.Tick();
        traceStage();
        pass();
    }
    // The game over as it played out, until the title screen comes back.
    feed.input = 0;
    while (!(game.idle() && game.GetCurrentStage() == &game.titleStage)) {
        if (!viewerKeys()) return;
        if (!paused) {
            game.Tick();
            traceStage();
        } else {
            clock.sleepUntil(clock.now() + game.framePeriod());
        }
        pass();
    }
}
