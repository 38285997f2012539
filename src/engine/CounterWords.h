// How a checked counter stores its value and check word; the score server reads the same words
// from a score report, so both sides share this one definition.
#pragma once
#include <cstdint>

namespace counter_words {
constexpr uint32_t kValueKey = 0x6D2B79F5u;
constexpr uint32_t kCheckKey = 0x9E3779B9u;

constexpr uint32_t Encode(int32_t v) { return static_cast<uint32_t>(v) ^ kValueKey; }
constexpr int32_t Decode(uint32_t word) { return static_cast<int32_t>(word ^ kValueKey); }

// A bijective avalanche mix: every bit of the value word changes about half the check bits.
constexpr uint32_t CheckOf(uint32_t word)
{
    uint32_t h = word ^ kCheckKey;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}
}  // namespace counter_words
