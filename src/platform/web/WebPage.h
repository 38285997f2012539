// What the entry point asks of the page itself: its test hook and its start and end.
#pragma once
#include <cstdint>

namespace webpage {
// The page was opened for a repeatable test run (its test hook is set).
bool testRun();
// The page asked for the shell's trace on the console.
bool debug();
// After each frame of a test run: the hook feeds the next frame's keys and takes its pictures.
void afterTick(uint32_t frame);
// The title screen is up; and the program has ended.
void started();
void ended();
}  // namespace webpage
