// Installs the built-in resource table once and gives the tests plain readers of its bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "res/ResourceTable.h"

namespace restest {

inline void installOnce()
{
    static const bool done = [] {
        installBuiltinResources();
        return true;
    }();
    (void)done;
}

inline std::span<const uint8_t> resource(ResourceType type, int id)
{
    installOnce();
    return findResource(type, id);
}

// Big- and little-endian fields of a byte span, with bounds checked by the caller's asserts.
inline uint32_t be(std::span<const uint8_t> b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + size_t(i)];
    return v;
}
inline uint32_t le(std::span<const uint8_t> b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
    return v;
}

// The source folder res/ of the repository.
inline std::string resDir() { return std::string(KR_TEST_DATA) + "/../../res"; }

}  // namespace restest
