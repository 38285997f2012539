// Records every game from its accepted start to its game over: the keys each frame's poll read,
// the shell's events that reach the rules, and the state carried in from earlier games.
#pragma once
#include <cstdint>
#include <optional>

#include "game/Recording.h"
#include "platform/KeySource.h"

class BarGame;
class KeyboardInput;

class GameRecorder {
public:
    // `keys` is what the keyboard would poll; the keyboard polls keySource() instead.
    explicit GameRecorder(KeySource* keys) : tap_(keys) {}
    KeySource* keySource() { return &tap_; }

    // A start the game accepted; begins a recording unless one is running.
    void started(BarGame& game, const KeyboardInput& keyboard);
    void beforeTick(BarGame& game);
    void afterTick(BarGame& game);
    void paused(BarGame& game);
    // Around the resume's own restart of the frame clock: a restart while paused comes first.
    void resuming(BarGame& game);
    void resumed(BarGame& game);
    // A new game before the game over: that game's recording is dropped.
    void dropped();

    bool recording() const { return active_; }
    // The game that ended last in a game over; taken by whoever sends it.
    std::optional<replay::Recording> finished;

private:
    // Passes the keyboard's queries through and keeps what the current poll read.
    class Tap : public KeySource {
    public:
        explicit Tap(KeySource* inner) : inner_(inner) {}
        bool keyState(int key) override;
        bool windowInFront() override;
        uint8_t input = replay::Input::kBackground;

    private:
        KeySource* inner_;
    };
    void noteRestart(BarGame& game);

    Tap tap_;
    bool active_ = false;
    bool playing_ = false;  // the start was taken: the level is set up
    bool firstTick_ = true;
    uint32_t nextFrame_ = 0;  // the frame number the next tick runs unless the clock restarted
    replay::Recording rec_;
    replay::StepWriter steps_;
};
