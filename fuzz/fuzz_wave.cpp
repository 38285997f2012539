// The WAVE reader on hostile bytes; every sample it reports is read back.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveSound sound;
    if (!parseWave(std::span<const uint8_t>(data, size), sound)) return 0;
    // The samples must lie inside the input.
    if (sound.count > 0 && (sound.samples < data || sound.samples + sound.count > data + size)) __builtin_trap();
    unsigned sum = 0;
    for (size_t i = 0; i < sound.count; ++i) sum += sound.samples[i];
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
