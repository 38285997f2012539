// The state that stays process-wide, each item named as global. Everything else is owned by the
// object that uses it (the shell's AppState and score record, the game's BarWorld, ...).
#pragma once
#include <cstdint>

namespace global {
// Set by any integrity-checked counter whose check fails, wherever that counter lives; cleared
// when a new game starts and sent with a registration. Process-wide because a tampered value may
// be noticed by any counter of the run.
extern uint8_t tamperFlag;
}  // namespace global
