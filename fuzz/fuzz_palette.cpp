// The palette bitmap reader on hostile BMP bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/Palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Palette palette;
    const Palette before = palette;
    const bool ok = palette.loadFromBmpBytes(data, size);
    // A refused file must leave the colours as they were.
    if (!ok && std::memcmp(palette.entries.data(), before.entries.data(), sizeof palette.entries) != 0) __builtin_trap();
    volatile uint8_t sink = palette.colourTable()[255 * 3 + 2];
    (void)sink;
    return 0;
}
