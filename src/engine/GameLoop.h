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
    void SetNextStage(Stage* stage) { nextStage_ = stage; }
    Stage* GetCurrentStage() const { return currentStage_; }
    Stage* nextStage() const { return nextStage_; }
    // What an on-schedule tick draws: the current stage's palette asked for and its nodes drawn.
    // Also used for the picture under a dialog that opens after a late tick.
    void DrawCurrentStage();
    // The rules' time of the frame being run (between ticks: of the next one), in ms from the
    // clock origin's reading: one period for every frame run, plus the frames a restart skipped.
    // The rules time by this, not by the clock, so that frames caught up after a stall count one
    // period each, a frame run twice after a restart counts twice, and a replay needs no clock.
    uint32_t frameTime() const { return frameTime_; }

    // No game is being played (the title or game-over screen, or between games).
    bool idle() const { return idle_; }
    // The title screen takes a start now; a start asked for at any other time is dropped.
    bool startAllowed() const { return startAllowed_; }
    void requestStart()
    {
        if (startAllowed_) startRequested_ = true;
    }
    bool startRequested() const { return startRequested_; }
    uint32_t frameCount() const { return frameCount_; }  // number of the next frame
    uint32_t framePeriod() const { return framePeriod_; }
    uint32_t clockOrigin() const { return clockOrigin_; }  // clock time at which frame 0 was due
    uint32_t gamePlayTime() const { return gamePlayTime_; }  // ms of play in the current game
    // The same at clock time `now`, with the stretch the stopwatch has not closed yet.
    uint32_t gamePlayTimeAt(uint32_t now) const
    {
        return gamePlayTime_ + (playClockStart_ != 0 ? now - playClockStart_ : 0);
    }
    uint32_t runPlayTime() const { return runPlayTime_; }    // ms of play since the loop was made

protected:
    // The derived game's rules set the flags; the loop runs the clock and the stopwatch.
    bool startRequested_ = false;
    bool startAllowed_ = false;
    bool idle_ = false;
    bool playClockRunning_ = false;
    FrameContext frame_;
    uint32_t frameCount_ = 0;    // number of the next frame, counted from clockOrigin_
    uint32_t framePeriod_ = 40;  // ms
    uint32_t tickTime_ = 0;      // clock time at the start of the current tick, before any sleep
    uint32_t clockOrigin_ = 0;   // clock time at which frame 0 was due
    TimerCaps timerCaps_;
    Stage* currentStage_ = nullptr;
    Stage* nextStage_ = nullptr;
    uint32_t playClockStart_ = 0;  // 0: stopwatch stopped
    uint32_t gamePlayTime_ = 0;    // ms of play in the current game, whole stretches only
    uint32_t runPlayTime_ = 0;     // ms of play since the loop was made

private:
    uint32_t frameTime_ = 0;
};
