// The frame loop: absolute 40 ms deadlines, input polling, stage update and switch, the game's
// Update, drawing only on schedule, and the play stopwatch.
#include "engine/GameLoop.h"

#include <utility>

#include "engine/CheckedCounter.h"
#include "engine/InputDevice.h"
#include "engine/Stage.h"
#include "platform/Clock.h"
#include "platform/PassTimes.h"

namespace {
uint32_t nowOf(const FrameContext& frame) { return frame.clock ? frame.clock->now() : 0; }
}  // namespace

GameLoop::GameLoop(FrameContext f) : frame_(std::move(f))
{
    clockOrigin_ = nowOf(frame_);
    frameTime_ = clockOrigin_;
}

uint32_t GameLoop::Tick()
{
    // 1. The stopwatch follows the flag the previous Update left; only whole stretches count.
    const uint32_t start = nowOf(frame_);
    if (playClockRunning_ && playClockStart_ == 0) {
        playClockStart_ = start;
    } else if (!playClockRunning_ && playClockStart_ != 0) {
        const uint32_t stretch = start - playClockStart_;
        gamePlayTime_ += stretch;
        runPlayTime_ += stretch;
        playClockStart_ = 0;
    }

    // 2. The timer-resolution request has no counterpart here: the sleep below is to an absolute
    //    deadline on a monotonic clock and is accurate without it.

    // 3. Sleep until this frame is due; a late frame does not sleep.
    tickTime_ = nowOf(frame_);
    const uint32_t elapsed = tickTime_ - clockOrigin_;
    const uint32_t due = frameCount_ * framePeriod_;
    const bool onSchedule = due > elapsed;
    passTimes::mark("tick:clock");
    if (onSchedule && frame_.clock) frame_.clock->sleepUntil(tickTime_ + (due - elapsed));
    passTimes::markWait("sleep");

    // 4. Keyboard first, then the pointer.
    if (frame_.keyboard) frame_.keyboard->Poll();
    if (frame_.pointer) frame_.pointer->Poll();
    passTimes::mark("tick:input");

    // 5. Update the current stage; switch when it is not frozen.
    if (nextStage_) {
        if (currentStage_) currentStage_->Update();
        if ((!currentStage_ || !currentStage_->frozen) && nextStage_ != currentStage_) {
            currentStage_ = nextStage_;
            currentStage_->ActivatePending();
            // The key or click that caused the switch is not seen by the new stage.
            if (frame_.keyboard) frame_.keyboard->Reset();
            if (frame_.pointer) frame_.pointer->Reset();
        }
    }

    passTimes::mark("tick:stage");

    // 6. The game's own frame.
    Update();
    passTimes::mark("tick:game");

    // 7. Draw only when on schedule; late frames update without drawing.
    if (nextStage_ && onSchedule) DrawCurrentStage();
    passTimes::mark("tick:draw");

    // 8.
    frameTime_ += framePeriod_;
    return ++frameCount_;
}

void GameLoop::DrawCurrentStage()
{
    if (!currentStage_) return;
    if (frame_.showPalette) frame_.showPalette(currentStage_->palette);
    currentStage_->Draw();
}

void GameLoop::RestartClock()
{
    const uint32_t period = framePeriod_ ? framePeriod_ : 1;
    const uint32_t next = (nowOf(frame_) - clockOrigin_) / period;
    // A restart that finds the next frame not yet due runs the last frame's number again; that
    // frame still counts its period in the rules' time.
    if (next > frameCount_) frameTime_ += (next - frameCount_) * framePeriod_;
    frameCount_ = next;
}

void GameLoop::ResetForNewGame()
{
    global::tamperFlag = 0;
    gamePlayTime_ = 0;
    playClockStart_ = 0;
    playClockRunning_ = false;
    startRequested_ = false;
    startAllowed_ = true;
    idle_ = true;
}
