// The rules-only replay of a recording: a fresh game fed the recorded inputs and events tick by
// tick, with no clock, window, music or effects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "game/Recording.h"
#include "platform/KeySource.h"

class BarGame;

namespace replay {

struct Outcome {
    bool gameOver = false;  // the last recorded frame ended the game, and no frame came after it
    int32_t score = 0;
    int32_t level = 0;
    uint32_t frames = 0;  // frames run
    uint32_t playMs = 0;  // the play time the recording program measured, as the rules count it
    std::string error;    // empty when the replay agrees with the recording's own figures
};

struct Hooks {
    // After every recorded frame, with its number.
    std::function<void(BarGame& game, uint32_t frame)> afterTick;
    // The state after every frame from the first one of play on (TraceState's bytes): what a
    // digest of the game's play is taken over. Keys the rules ignore do not change it.
    std::function<void(const uint8_t* state, size_t size)> playState;
};

// The keys of one recorded frame's input, as the keyboard polls them.
class RecordedKeys : public KeySource {
public:
    bool keyState(int key) override;
    bool windowInFront() override { return input != Input::kBackground; }
    uint8_t input = Input::kBackground;
};

// Replays `recording` (as Decode returned it) and compares the end with the score, level and
// frame count it claims; `error` names the first disagreement.
Outcome Replay(const Recording& recording, const Hooks& hooks = {});

}  // namespace replay
