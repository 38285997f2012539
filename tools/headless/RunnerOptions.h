// The headless runner's command line:
// kruglauf-headless [--frames N] [--trace] [--png DIR [--every K]] [--timedemo]
//                   [--record FILE [--member NAME]] SCRIPT
// kruglauf-headless [--trace] --replay FILE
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
    std::string recordFile;    // the recording of the run's best game goes here
    std::string member;        // the member name the recording is written with
    std::string replayFile;    // a recording to replay instead of a script
};

// False, with `error` saying what is wrong, for an unknown option, a missing or malformed value,
// --every without --png, --member without --record, more than one script, or --replay with a
// script, pictures or --record.
bool ParseRunnerOptions(int argc, const char* const* argv, RunnerOptions& options, std::string& error);
const char* RunnerUsage();
