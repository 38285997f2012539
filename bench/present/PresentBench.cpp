// The scaled present path (colour words, changed-rectangle search, nearest scaling at 1x-4x, the
// sharp-bilinear fill) beside memcpy of the bytes it writes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/FramePixels.h"

namespace {

constexpr int kWidth = 420, kHeight = 300;

// A frame with spans of colour and scattered texture, like drawn art.
std::vector<uint8_t> makeFrame(uint32_t seed)
{
    std::vector<uint8_t> f(size_t(kWidth) * kHeight);
    uint32_t s = seed;
    auto next = [&] { return (s = s * 1664525u + 1013904223u) >> 8; };
    uint8_t colour = 10;
    for (size_t i = 0; i < f.size(); ++i) {
        if (next() % 12 == 0) colour = uint8_t(10 + next() % 230);
        f[i] = next() % 6 == 0 ? uint8_t(10 + next() % 230) : colour;
    }
    return f;
}

std::array<uint8_t, 256 * 3> makeColours()
{
    std::array<uint8_t, 256 * 3> rgb{};
    for (int i = 0; i < 256 * 3; ++i) rgb[size_t(i)] = uint8_t(i * 89 + 7);
    return rgb;
}

// The whole frame converted and scaled, as after a palette change or on the first frame.
void BM_PresentNearest(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const std::vector<uint8_t> frame = makeFrame(1);
    const auto rgb = makeColours();
    const size_t stride = size_t(kWidth * scale);
    std::vector<uint32_t> out(stride * size_t(kHeight * scale));
    std::array<uint32_t, 256> words{};
    for (auto _ : state) {
        framepixels::colourWords(rgb.data(), words.data());
        framepixels::scaleNearest(frame.data(), kWidth, {0, 0, kWidth, kHeight}, words.data(), scale, out.data(),
                                  stride);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_PresentNearest)->DenseRange(1, 4);

// The bound of a present: copying the bytes its output occupies.
void copyBytes(benchmark::State& state, size_t bytes)
{
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_MemcpyOutput(benchmark::State& state)
{
    const int scale = int(state.range(0));
    copyBytes(state, size_t(kWidth * scale) * size_t(kHeight * scale) * sizeof(uint32_t));
}
BENCHMARK(BM_MemcpyOutput)->DenseRange(1, 4);

// Finding what changed between two play frames that differ in a few sprites.
void BM_ChangedRect(benchmark::State& state)
{
    const std::vector<uint8_t> a = makeFrame(1);
    std::vector<uint8_t> b = a;
    for (int y = 60; y < 250; ++y) b[size_t(y * kWidth + 120)] ^= 1;
    for (auto _ : state) benchmark::DoNotOptimize(framepixels::changed(a.data(), b.data(), kWidth, kHeight));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()));
}
BENCHMARK(BM_ChangedRect);

// The fill of a 1920 x 1080 full screen with the picture's share of it (3.43x).
void BM_PresentSharpBilinearFill(benchmark::State& state)
{
    const std::vector<uint8_t> frame = makeFrame(1);
    const auto rgb = makeColours();
    std::array<uint32_t, 256> words{};
    framepixels::colourWords(rgb.data(), words.data());
    constexpr int outW = 1440, outH = 1028;
    std::vector<uint32_t> out(size_t(outW) * outH);
    for (auto _ : state) {
        framepixels::scaleSharpBilinear(frame.data(), kWidth, kHeight, words.data(), outW, outH, {0, 0, outW, outH},
                                        out.data(), outW);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(uint32_t)));
}
BENCHMARK(BM_PresentSharpBilinearFill);

void BM_MemcpyFillOutput(benchmark::State& state) { copyBytes(state, size_t(1440) * 1028 * sizeof(uint32_t)); }
BENCHMARK(BM_MemcpyFillOutput);

}  // namespace

BENCHMARK_MAIN();
