// The frame loop: absolute 40 ms deadlines, input polling, stage update and switch, the game's
// Update, drawing only on schedule, and the play stopwatch.
#include "engine/GameLoop.h"

#include <utility>

#include "engine/CheckedCounter.h"
#include "engine/InputDevice.h"
#include "engine/Stage.h"
#include "platform/Clock.h"

namespace {
uint32_t nowOf(const FrameContext& frame) { return frame.clock ? frame.clock->now() : 0; }
}  // namespace

GameLoop::GameLoop(FrameContext f) : frame(std::move(f))
{
    clockOrigin = nowOf(frame);
    frameTime_ = clockOrigin;
}

uint32_t GameLoop::Tick()
{
    // 1. The stopwatch follows the flag the previous Update left; only whole stretches count.
    const uint32_t start = nowOf(frame);
    if (playClockRunning && playClockStart == 0) {
        playClockStart = start;
    } else if (!playClockRunning && playClockStart != 0) {
        const uint32_t stretch = start - playClockStart;
        gamePlayTime += stretch;
        runPlayTime += stretch;
        playClockStart = 0;
    }

    // 2. The timer-resolution request has no counterpart here: the sleep below is to an absolute
    //    deadline on a monotonic clock and is accurate without it.

    // 3. Sleep until this frame is due; a late frame does not sleep.
    tickTime = nowOf(frame);
    const uint32_t elapsed = tickTime - clockOrigin;
    const uint32_t due = frameCount * framePeriod;
    const bool onSchedule = due > elapsed;
    if (onSchedule && frame.clock) frame.clock->sleepUntil(tickTime + (due - elapsed));

    // 4. Keyboard first, then the pointer.
    if (frame.keyboard) frame.keyboard->Poll();
    if (frame.pointer) frame.pointer->Poll();

    // 5. Update the current stage; switch when it is not frozen.
    if (nextStage) {
        if (currentStage) currentStage->Update();
        if ((!currentStage || !currentStage->frozen) && nextStage != currentStage) {
            currentStage = nextStage;
            currentStage->ActivatePending();
            // The key or click that caused the switch is not seen by the new stage.
            if (frame.keyboard) frame.keyboard->Reset();
            if (frame.pointer) frame.pointer->Reset();
        }
    }

    // 6. The game's own frame.
    Update();

    // 7. Draw only when on schedule; late frames update without drawing.
    if (nextStage && onSchedule) DrawCurrentStage();

    // 8.
    frameTime_ += framePeriod;
    return ++frameCount;
}

void GameLoop::DrawCurrentStage()
{
    if (!currentStage) return;
    if (frame.showPalette) frame.showPalette(currentStage->palette);
    currentStage->Draw();
}

void GameLoop::RestartClock()
{
    const uint32_t period = framePeriod ? framePeriod : 1;
    const uint32_t next = (nowOf(frame) - clockOrigin) / period;
    // A restart that finds the next frame not yet due runs the last frame's number again; that
    // frame still counts its period in the rules' time.
    if (next > frameCount) frameTime_ += (next - frameCount) * framePeriod;
    frameCount = next;
}

void GameLoop::ResetForNewGame()
{
    global::tamperFlag = 0;
    gamePlayTime = 0;
    playClockStart = 0;
    playClockRunning = false;
    startRequested = false;
    startAllowed = true;
    idle = true;
}
