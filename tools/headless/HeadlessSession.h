// The game without a window: a manual clock that only sleeping moves, scripted keys, and one pass
// of the main loop per frame (keys, Tick, command, score question answered No, F1).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/SystemServices.h"
#include "game/BarGame.h"
#include "headless/KeyScript.h"
#include "platform/Clock.h"
#include "platform/KeySource.h"

class HeadlessSession {
public:
    // Uses whatever resource table is installed. Resets the shell state and the bar's lists.
    HeadlessSession();
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Applies the script's events of this pass, then runs one pass. Returns the frame number
    // that Tick ran.
    uint32_t RunPass(const KeyScript& script);
    // One pass with no script events (tests press keys on keys() directly).
    uint32_t RunPass();

    // Called right after each Tick (before the command and F1 are handled), with the frame number
    // that Tick ran: the place where the trace line and the frame pictures are taken.
    std::function<void(uint32_t frame)> afterTick;

    // The trace line for the current state, labelled with `frame`.
    std::string Trace(uint32_t frame) const;
    // The frame buffer as the window shows it: 420 x 300 x RGB through the current stage's palette.
    // False before the first stage is current.
    bool FrameRgb(std::vector<uint8_t>& rgb) const;

    uint32_t pass() const { return pass_; }  // passes run so far
    BarGame& game() { return *game_; }
    LatchedKeySource& keys() { return keys_; }
    ManualClock& clock() { return clock_; }
    SystemServices& services() { return *services_; }
    MainWindow& window() { return *window_; }

private:
    ManualClock clock_;
    LatchedKeySource keys_;
    std::unique_ptr<SystemServices> services_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<BarGame> game_;
    uint32_t pass_ = 0;
    size_t nextEvent_ = 0;
};
