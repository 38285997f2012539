// Where the main loop's time goes, for finding a stall: with KRUGLAUF_SLOW_PASS_MS set, every pass
// whose own work (its sleeps and dialogs left out) took longer than that many ms is written to
// stderr with the wall and CPU time of each phase, and the page faults and context switches of
// the pass. A pass that took long on the clock but little CPU waited (a lock, the X server, the
// disk) or was kept off the core; one that took the CPU did the work itself.
// Off, each mark is a test of one flag.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace passTimes {

extern bool on;

// Turns the log on for passes over `thresholdMs`; each slow pass is one line to `out`.
void enable(double thresholdMs, std::function<void(const std::string&)> out);
// Reads KRUGLAUF_SLOW_PASS_MS (a number of ms) and turns the log on to stderr when it is set.
void enableFromEnvironment();
void disable();

void beginPassSlow();
void markSlow(const char* phase, bool wait);
void endPassSlow(uint32_t frame);

// A pass of the main loop starts.
inline void beginPass()
{
    if (on) beginPassSlow();
}
// The time since the previous mark was spent in `phase` (a string literal); marks of the same
// phase in one pass add up.
inline void mark(const char* phase)
{
    if (on) markSlow(phase, false);
}
// The same for a phase that waits by design (the frame sleep, a modal dialog): not counted as work.
inline void markWait(const char* phase)
{
    if (on) markSlow(phase, true);
}
// The pass that ran frame `frame` ends; it is logged when its work took too long.
inline void endPass(uint32_t frame)
{
    if (on) endPassSlow(frame);
}

}  // namespace passTimes
