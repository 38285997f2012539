// The headless runner's key-script parser on hostile text: accepted scripts are ordered by frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "headless/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeyScript script;
    std::string error;
    if (!ParseKeyScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz", script, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    for (size_t i = 1; i < script.events.size(); ++i)
        if (script.events[i].frame < script.events[i - 1].frame) __builtin_trap();
    for (const KeyEvent& e : script.events)
        if (e.key == 0) __builtin_trap();
    return 0;
}
