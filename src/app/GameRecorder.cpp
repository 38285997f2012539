// The recorder the shell feeds: one recording per game, kept when the game ends in a game over.
#include "app/GameRecorder.h"

#include "BuildConfig.h"
#include "engine/InputDevice.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"

bool GameRecorder::Tap::windowInFront()
{
    const bool front = inner_ && inner_->windowInFront();
    input = front ? 0 : replay::Input::kBackground;
    return front;
}

bool GameRecorder::Tap::keyState(int key)
{
    const bool down = inner_ && inner_->keyState(key);
    if (!down || input == replay::Input::kBackground) return down;
    switch (key) {
    case Key::Right: input |= replay::Input::Right; break;
    case Key::Down: input |= replay::Input::Down; break;
    case Key::Left: input |= replay::Input::Left; break;
    case Key::Up: input |= replay::Input::Up; break;
    case Key::Space: input |= replay::Input::Space; break;
    case Key::Return: input |= replay::Input::Return; break;
    default: break;
    }
    return down;
}

void GameRecorder::started(BarGame& game, const KeyboardInput& keyboard)
{
    if (active_) {
        steps_.start();
        return;
    }
    active_ = true;
    playing_ = false;
    firstTick_ = true;
    rec_ = replay::Recording{};
    steps_ = replay::StepWriter{};
    rec_.extraLives = uint32_t(game.extraLifeCount.Get());
    rec_.carried = uint8_t((keyboard.button1Held ? replay::Carried::Button1Held : 0) |
                           (keyboard.button2Held ? replay::Carried::Button2Held : 0) |
                           (game.playStage.frozen ? replay::Carried::PlayFrozen : 0));
    steps_.start();
}

void GameRecorder::noteRestart(BarGame& game)
{
    if (game.frameCount() == nextFrame_) return;
    steps_.restart(game.frameCount());
    nextFrame_ = game.frameCount();
}

void GameRecorder::beforeTick(BarGame& game)
{
    tap_.input = replay::Input::kBackground;  // what a tick reads when nothing polls
    if (!active_) return;
    if (firstTick_) {
        firstTick_ = false;
        rec_.startFrame = game.frameCount();
        nextFrame_ = game.frameCount();
    }
    noteRestart(game);
}

void GameRecorder::afterTick(BarGame& game)
{
    // A start accepted inside this very tick (SPACE on the title) records from the next one.
    if (!active_ || firstTick_) return;
    steps_.tick(tap_.input);
    nextFrame_ = game.frameCount();
    // A game of more than four hours is not kept (no proof would take it).
    if (steps_.frames() > replay::kMaxFrames || steps_.size() > replay::kMaxBytes / 2) {
        dropped();
        return;
    }
    if (!game.idle()) {
        playing_ = true;
        return;
    }
    if (!playing_) return;
    // The game over: idle again after play, without a new game in between.
    rec_.score = game.scoreDisplay()->Get();
    rec_.level = game.levelCounter->Get();
    rec_.frames = steps_.frames();
    rec_.steps = steps_.take();
    rec_.program = KRUGLAUF_VERSION;
    finished = std::move(rec_);
    active_ = false;
}

void GameRecorder::paused(BarGame& game)
{
    if (!active_ || firstTick_) return;
    noteRestart(game);
    steps_.pause();
}

void GameRecorder::resuming(BarGame& game)
{
    if (active_ && !firstTick_) noteRestart(game);
}

void GameRecorder::resumed(BarGame& game)
{
    if (!active_ || firstTick_) return;
    steps_.resume(game.frameCount());
    nextFrame_ = game.frameCount();
}

void GameRecorder::dropped()
{
    active_ = false;
    playing_ = false;
}
