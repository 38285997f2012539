// The rules-only replay: the real BarGame over a clock and a key source that the recording sets.
#include "game/Replay.h"

#include <memory>
#include <vector>

#include "engine/InputDevice.h"
#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarTrace.h"
#include "platform/Clock.h"
#include "platform/KeySource.h"

namespace replay {

namespace {

// The frame clock of a replay: it stands where the replay puts it, so no tick sleeps.
class SetClock : public Clock {
public:
    uint32_t now() override { return time_; }
    void sleepUntil(uint32_t) override {}
    void set(uint32_t ms) { time_ = ms; }

private:
    uint32_t time_ = 0;
};

// After the game over the program ran on until the play screen gave way, and measured the play
// time then; these frames need no input.
constexpr uint32_t kFramesToGameOverScreen = 200;

}  // namespace

bool RecordedKeys::keyState(int key)
{
    switch (key) {
    case Key::Right: return input & Input::Right;
    case Key::Down: return input & Input::Down;
    case Key::Left: return input & Input::Left;
    case Key::Up: return input & Input::Up;
    case Key::Space: return input & Input::Space;
    case Key::Return: return input & Input::Return;
    default: return false;
    }
}

Outcome Replay(const Recording& recording, const Hooks& hooks)
{
    Outcome out;
    SetClock clock;
    RecordedKeys keys;
    KeyboardInput keyboard(&keys);
    BarGame* self = nullptr;
    BarServices services;
    services.frame.clock = &clock;
    services.frame.keyboard = &keyboard;
    services.requestStart = [&self] {
        self->requestStart();
    };
    auto game = std::make_unique<BarGame>(services);
    self = game.get();
    BarGame& g = *game;
    auto tick = [&] {
        clock.set(g.clockOrigin() + g.frameCount() * g.framePeriod());
        return g.Tick() - 1;
    };
    // To the title screen as a game finds it when a start is accepted.
    tick();
    tick();
    keyboard.button1Held = (recording.carried & Carried::Button1Held) ? 1 : 0;
    keyboard.button2Held = (recording.carried & Carried::Button2Held) ? 1 : 0;
    if (!(recording.carried & Carried::PlayFrozen)) g.playStage.frozen = 0;
    g.extraLifeCount.Set(int32_t(recording.extraLives));
    clock.set(recording.startFrame * g.framePeriod());
    g.RestartClock();

    StepReader steps(recording.steps);
    Step step;
    std::vector<uint8_t> state;
    bool started = false, tracing = false;
    uint32_t pausedAt = 0;
    while (steps.next(step)) {
        if (out.gameOver) {
            out.error = "frames after the game over";
            break;
        }
        switch (step.kind) {
        case Step::Start:
            g.requestStart();
            break;
        case Step::Pause: pausedAt = clock.now(); break;
        case Step::Resume:
            clock.set(step.frame * g.framePeriod());
            g.ResumeAfterPause(clock.now() - pausedAt);
            break;
        case Step::Restart:
            clock.set(step.frame * g.framePeriod());
            g.RestartClock();
            break;
        case Step::Tick: {
            keys.input = step.input;
            const uint32_t frame = tick();
            ++out.frames;
            if (hooks.afterTick) hooks.afterTick(g, frame);
            // The state is taken from the frame after the level's set-up: before it the bar
            // still shows what an earlier game left.
            if (tracing && hooks.playState) {
                TraceState(g, state);
                hooks.playState(state.data(), state.size());
            }
            if (!g.idle()) {
                started = true;
                tracing = true;
            } else if (started) {
                out.gameOver = true;
            }
            break;
        }
        }
    }
    if (out.error.empty() && !steps.error().empty()) out.error = steps.error();
    out.score = g.scoreDisplay()->Get();
    out.level = g.levelCounter->Get();
    if (out.gameOver) {
        keys.input = 0;
        for (uint32_t i = 0; i < kFramesToGameOverScreen && g.GetCurrentStage() == &g.playStage; ++i) tick();
        out.playMs = g.gamePlayTimeAt(clock.now());
    }
    if (!out.error.empty()) return out;
    if (!out.gameOver)
        out.error = "does not end in a game over";
    else if (out.score != recording.score)
        out.error = "the game ends with " + std::to_string(out.score) + " points, not " + std::to_string(recording.score);
    else if (out.level != recording.level)
        out.error = "the game ends on level " + std::to_string(out.level) + ", not " + std::to_string(recording.level);
    else if (out.frames != recording.frames)
        out.error = "frame count differs";
    return out;
}

}  // namespace replay
