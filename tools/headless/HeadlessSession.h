// The program without a window: the real shell over the null window system, a dialog host that
// answers No, settings in memory, scripted keys and a manual clock that only sleeping moves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SystemServices.h"
#include "headless/KeyScript.h"
#include "platform/Clock.h"
#include "platform/KeySource.h"
#include "platform/KeyValueStore.h"
#include "platform/SettingsStore.h"
#include "platform/null/NullPlatform.h"

class BarGame;
class MainWindow;
class Shell;

class HeadlessSession {
public:
    // Uses whatever resource table is installed; starts the shell up to its title screen.
    HeadlessSession();
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Presses and releases the script's keys of this pass, then lets the shell run one pass of
    // its main loop. Returns the frame number that the game ran.
    uint32_t Step(const KeyScript& script);
    // One pass with no script events (tests press keys on keys() directly).
    uint32_t Step();

    // Called right after each frame of the game (before the shell presents it and handles
    // commands, the score question and F1), with the frame's number: where the trace line and
    // the frame pictures are taken.
    std::function<void(uint32_t frame)> afterTick;

    // The trace line for the current state, labelled with `frame`.
    std::string Trace(uint32_t frame) const;
    // The frame buffer as the window shows it: 420 x 300 x RGB through the current stage's palette.
    // False before the first stage is current.
    bool FrameRgb(std::vector<uint8_t>& rgb) const;

    uint32_t pass() const { return pass_; }  // passes run so far
    BarGame& game();
    Shell& shell() { return *shell_; }
    LatchedKeySource& keys() { return fakes_.keys; }
    ManualClock& clock() { return fakes_.clock; }
    SystemServices& services() { return *services_; }
    MainWindow& window();
    const DecliningDialogHost& dialogs() const { return fakes_.dialogs; }

private:
    NullPlatform fakes_;
    SettingsStore settings_{&fakes_.settings};
    std::unique_ptr<SystemServices> services_;
    std::unique_ptr<Shell> shell_;
    uint32_t pass_ = 0;
    uint32_t lastFrame_ = 0;
    size_t nextEvent_ = 0;
};
