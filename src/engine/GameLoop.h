// The fixed-period frame loop: sleeps to the next 40 ms deadline, polls input, updates and
// switches stages, runs the game's own Update, draws when on schedule, keeps the play stopwatch.
#pragma once
#include <cstdint>
#include <functional>

class Clock;
class KeyboardInput;
class Palette;
class PointerInput;
class Stage;

// What a frame needs from outside: the time, the two input devices and where the drawn stage's
// palette goes. Any of them may be missing (null or unset): the loop runs without it.
struct FrameContext {
    Clock* clock = nullptr;  // null: the time stands at 0 and nothing sleeps
    KeyboardInput* keyboard = nullptr;
    PointerInput* pointer = nullptr;
    std::function<void(const Palette&)> showPalette;
};

class GameLoop {
public:
    // Fixed timer capabilities, kept as state only: the loop sleeps to absolute deadlines of a
    // monotonic clock, so there is no timer resolution to request.
    struct TimerCaps {
        uint32_t periodMin = 1, periodMax = 1000000;
    };

    explicit GameLoop(FrameContext frame);
    virtual ~GameLoop() = default;
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // The derived game's per-frame work, called once from every Tick.
    virtual void Update() = 0;

    // Runs one frame and returns the new frameCount.
    uint32_t Tick();
    // Skips the frames that fell due meanwhile (after a modal dialog).
    void RestartClock();
    // Clears global::tamperFlag and this game's play time, stops the stopwatch, back to the title flags.
    void ResetForNewGame();
    // The stage to show; the switch happens at the next tick in which the current one is not
    // frozen. It stays set after the switch.
    void SetNextStage(Stage* stage) { nextStage = stage; }
    Stage* GetCurrentStage() const { return currentStage; }
    // What an on-schedule tick draws: the current stage's palette asked for and its nodes drawn.
    // Also used for the picture under a dialog that opens after a late tick.
    void DrawCurrentStage();
    // The rules' time of the frame being run (between ticks: of the next one), in ms from the
    // clock origin's reading: one period for every frame run, plus the frames a restart skipped.
    // The rules time by this, not by the clock, so that frames caught up after a stall count one
    // period each, a frame run twice after a restart counts twice, and a replay needs no clock.
    uint32_t frameTime() const { return frameTime_; }

    bool startRequested = false;
    bool startAllowed = false;
    bool idle = false;
    bool playClockRunning = false;
    FrameContext frame;
    uint32_t frameCount = 0;    // number of the next frame, counted from clockOrigin
    uint32_t framePeriod = 40;  // ms
    uint32_t tickTime = 0;      // clock time at the start of the current tick, before any sleep
    uint32_t clockOrigin = 0;   // clock time at which frame 0 was due
    TimerCaps timerCaps;
    Stage* currentStage = nullptr;
    Stage* nextStage = nullptr;
    uint32_t playClockStart = 0;  // 0: stopwatch stopped
    uint32_t gamePlayTime = 0;    // ms of play in the current game, whole stretches only
    uint32_t runPlayTime = 0;     // ms of play since the loop was made

private:
    uint32_t frameTime_ = 0;
};
