// The recording reader on hostile bytes: a file it takes is whole, walks to its end and encodes
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const auto recording = replay::Decode(data, size, error);
    if (!recording) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    replay::StepReader steps(recording->steps);
    replay::Step step;
    uint32_t ticks = 0;
    while (steps.next(step))
        if (step.kind == replay::Step::Tick) ++ticks;
    if (!steps.error().empty() || ticks != recording->frames) __builtin_trap();
    const auto bytes = replay::Encode(*recording);
    if (bytes.size() != size || !std::equal(bytes.begin(), bytes.end(), data)) {
        // Only a needlessly long varint could differ, and Decode refuses those.
        __builtin_trap();
    }
    return 0;
}
