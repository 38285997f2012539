// The headless runner's command line:
// kruglauf-headless [--frames N] [--trace] [--png DIR [--every K]] [--timedemo] SCRIPT
#pragma once
#include <cstdint>
#include <string>

struct RunnerOptions {
    uint32_t frames = 3000;  // passes of the main loop to run
    bool trace = false;
    std::string pngDir;      // empty: no pictures
    uint32_t every = 1;      // with pngDir: a picture of every K-th pass
    bool timedemo = false;
    std::string script = "-";  // "-" or absent: no keys
    bool help = false;         // --help or -h: print the usage and stop
};

// False, with `error` saying what is wrong, for an unknown option, a missing or malformed value,
// --every without --png, or more than one script.
bool ParseRunnerOptions(int argc, const char* const* argv, RunnerOptions& options, std::string& error);
const char* RunnerUsage();
