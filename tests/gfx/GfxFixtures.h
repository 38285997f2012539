// Small builders for image records, frame-set resources, BMP files and resource tables in tests.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "res/ResFixtures.h"

namespace gfxtest {

using Bytes = std::vector<uint8_t>;

// Encodes pixels as a stream with escape byte `esc`: runs of four or more and every pixel equal
// to the escape byte become E, V, N tokens.
inline Bytes encodeRle(const Bytes& pixels, uint8_t esc)
{
    Bytes out{esc};
    size_t i = 0;
    while (i < pixels.size()) {
        size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 255) ++n;
        if (n >= 4 || pixels[i] == esc) {
            out.insert(out.end(), {esc, pixels[i], uint8_t(n)});
        } else {
            out.insert(out.end(), pixels.begin() + long(i), pixels.begin() + long(i + n));
        }
        i += n;
    }
    return out;
}

inline Bytes recordHeader(int w, int h)
{
    Bytes b{'h', 'g', 'f', '/', 'r', 'l', 'e', 0};
    b.insert(b.end(), {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)});
    return b;
}

inline Bytes record(int w, int h, const Bytes& pixels, uint8_t esc = 0)
{
    Bytes b = recordHeader(w, h);
    const Bytes s = encodeRle(pixels, esc);
    b.insert(b.end(), s.begin(), s.end());
    return b;
}

inline Bytes frameSetResource(int count, const std::vector<Bytes>& records)
{
    Bytes b{uint8_t(count >> 8), uint8_t(count)};
    for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
    return b;
}

using restest::ResourceFixture;
using restest::TempCwd;

}  // namespace gfxtest
