// The fixed-period frame loop: sleeps to the next 40 ms deadline, polls input, updates and
// switches stages, runs the game's own Update, draws when on schedule, keeps the play stopwatch.
#pragma once
#include <cstdint>

class Stage;
class SystemServices;

class GameLoop {
public:
    // The timer capabilities of the original design; there is no resolution to request here.
    struct TimerCaps {
        uint32_t periodMin = 1, periodMax = 1000000;
    };

    explicit GameLoop(SystemServices* services);
    virtual ~GameLoop() = default;
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // The derived game's per-frame work, called once from every Tick.
    virtual void Update() = 0;

    // Runs one frame and returns the new frameCount.
    uint32_t Tick();
    // Skips the frames that fell due meanwhile (after a modal dialog).
    void RestartClock();
    // Clears tamperFlag and the game's play time, stops the stopwatch, back to the title flags.
    void ResetForNewGame();
    // The stage to show; the switch happens at the next tick in which the current one is not
    // frozen. It stays set after the switch.
    void SetNextStage(Stage* stage) { nextStage = stage; }
    Stage* GetCurrentStage() const { return currentStage; }

    bool startRequested = false;
    bool startAllowed = false;
    bool idle = false;
    bool playClockRunning = false;
    SystemServices* services;
    uint32_t frameCount = 0;    // number of the next frame, counted from clockOrigin
    uint32_t framePeriod = 40;  // ms
    uint32_t tickTime = 0;      // clock time at the start of the current tick, before any sleep
    uint32_t clockOrigin = 0;   // clock time at which frame 0 was due
    TimerCaps timerCaps;
    Stage* currentStage = nullptr;
    Stage* nextStage = nullptr;
    uint32_t playClockStart = 0;  // 0: stopwatch stopped
};
