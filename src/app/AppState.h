// The shell's flags, switches and play-time totals; the shell owns them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/CheckedCounter.h"

struct AppState {
    bool musicOn = true;
    bool effectsOn = true;
    uint32_t musicVolume = 100;    // percent, one of Volume::Levels; heard while musicOn
    uint32_t effectsVolume = 100;  // the same for the effects
    bool muted = false;            // M: everything silent, switches and levels untouched
    bool infoRequested = false;
    std::optional<std::string> infoTitle;
    std::optional<std::string> infoBody;
    bool registrationRequested = false;
    bool scoreQueryPending = false;
    CheckedCounter bestOffered;  // storage bound to the score report at start-up
    uint32_t bestGamePlayTime = 0;
    int32_t bestScore = 0;        // the top of the best-score table, shown on the title screen
    uint32_t storedPlayTime = 0;  // "time" as read at start-up; the game counts this run's play
};
