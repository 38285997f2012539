// The headless runner's key script: one event a line, "<frame> <down|up> <key>", '#' comments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KeyEvent {
    uint32_t frame = 0;  // applied before the frame-th Tick (counting from 0)
    bool down = false;
    int key = 0;         // a Key:: code
};

struct KeyScript {
    std::vector<KeyEvent> events;  // ordered by frame; the script's order within a frame
};

// Key names of the script: space return up down left right f1. Returns 0 for anything else.
int KeyFromName(const std::string& name);

// Parses script text. On an invalid line returns false with `error` naming the line and the fault.
bool ParseKeyScript(const std::string& text, const std::string& sourceName, KeyScript& script, std::string& error);
// Reads and parses a script file; "-" gives an empty script.
bool LoadKeyScript(const std::string& path, KeyScript& script, std::string& error);
