// Reader for the effect sounds: RIFF WAVE files of 8-bit unsigned mono PCM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct WaveSound {
    const uint8_t* samples = nullptr;  // points into the file bytes
    size_t count = 0;
    uint32_t sampleRate = 0;
};

// Finds the one "fmt " and the one "data" chunk inside `file` and checks that the format is PCM,
// one channel, 8 bits. False for anything else or anything that does not fit inside the bytes;
// `out` is then untouched.
bool parseWave(std::span<const uint8_t> file, WaveSound& out);
