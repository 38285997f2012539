// Colour words, the changed rectangle, and the nearest and sharp-bilinear scalers.
#include "platform/FramePixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace framepixels {

void colourWords(const uint8_t* rgb, uint32_t* words)
{
    for (int i = 0; i < 256; ++i)
        words[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | uint32_t(rgb[3 * i + 2]);
}

namespace {

uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// First and last differing byte of a row, eight bytes at a time; false when the rows are equal.
bool rowDifference(const uint8_t* a, const uint8_t* b, int width, int& first, int& last)
{
    int i = 0;
    for (; i + 8 <= width; i += 8) {
        if (const uint64_t d = load64(a + i) ^ load64(b + i)) {
            first = i + std::countr_zero(d) / 8;
            break;
        }
    }
    if (i + 8 > width) {
        for (; i < width && a[i] == b[i]; ++i) {
        }
        if (i == width) return false;
        first = i;
    }
    int j = width;
    for (; j - 8 >= first; j -= 8) {
        if (const uint64_t d = load64(a + j - 8) ^ load64(b + j - 8)) {
            last = j - 1 - std::countl_zero(d) / 8;
            return true;
        }
    }
    for (--j; a[j] == b[j]; --j) {
    }
    last = j;
    return true;
}

}  // namespace

Rect changed(const uint8_t* a, const uint8_t* b, int width, int height)
{
    const size_t w = size_t(width);
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        int first = 0, last = 0;
        if (!rowDifference(a + y * w, b + y * w, width, first, last)) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

namespace {

// One source row into `scale` copies per pixel; the scale is a template argument so that the
// copies are plain stores.
template <int S>
void expandRow(const uint8_t* src, int count, const uint32_t* words, uint32_t* out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4, out += 4 * S) {
        const uint32_t c0 = words[src[i]], c1 = words[src[i + 1]], c2 = words[src[i + 2]], c3 = words[src[i + 3]];
        for (int k = 0; k < S; ++k) out[k] = c0;
        for (int k = 0; k < S; ++k) out[S + k] = c1;
        for (int k = 0; k < S; ++k) out[2 * S + k] = c2;
        for (int k = 0; k < S; ++k) out[3 * S + k] = c3;
    }
    for (; i < count; ++i, out += S) {
        const uint32_t c = words[src[i]];
        for (int k = 0; k < S; ++k) out[k] = c;
    }
}

// At 1x the lookups are the whole cost: eight indices come in with one load. (A gather
// instruction and paired 64-bit stores were both slower on the reference machine.)
void lookupRow(const uint8_t* src, int count, const uint32_t* words, uint32_t* out)
{
    int i = 0;
    for (; std::endian::native == std::endian::little && i + 8 <= count; i += 8) {
        const uint64_t v = load64(src + i);
        out[i] = words[v & 0xFF];
        out[i + 1] = words[(v >> 8) & 0xFF];
        out[i + 2] = words[(v >> 16) & 0xFF];
        out[i + 3] = words[(v >> 24) & 0xFF];
        out[i + 4] = words[(v >> 32) & 0xFF];
        out[i + 5] = words[(v >> 40) & 0xFF];
        out[i + 6] = words[(v >> 48) & 0xFF];
        out[i + 7] = words[v >> 56];
    }
    for (; i < count; ++i) out[i] = words[src[i]];
}

void expandRowAny(const uint8_t* src, int count, const uint32_t* words, int scale, uint32_t* out)
{
    switch (scale) {
    case 1: lookupRow(src, count, words, out); break;
    case 2: expandRow<2>(src, count, words, out); break;
    case 3: expandRow<3>(src, count, words, out); break;
    case 4: expandRow<4>(src, count, words, out); break;
    case 5: expandRow<5>(src, count, words, out); break;
    case 6: expandRow<6>(src, count, words, out); break;
    case 7: expandRow<7>(src, count, words, out); break;
    default: expandRow<8>(src, count, words, out); break;
    }
}

}  // namespace

void scaleNearest(const uint8_t* indices, size_t stride, Rect area, const uint32_t* words, int scale, uint32_t* dst,
                  size_t dstStride)
{
    if (area.empty() || scale < 1 || scale > 8) return;
    const size_t rowBytes = size_t(area.width) * size_t(scale) * sizeof(uint32_t);
    for (int y = area.y; y < area.y + area.height; ++y) {
        uint32_t* first = dst + size_t(y) * size_t(scale) * dstStride + size_t(area.x) * size_t(scale);
        expandRowAny(indices + size_t(y) * stride + size_t(area.x), area.width, words, scale, first);
        // The other rows of the block are copies of the first, which is still in the cache.
        for (int k = 1; k < scale; ++k) std::memcpy(first + size_t(k) * dstStride, first, rowBytes);
    }
}

// ---- sharp bilinear ----

namespace {

// For every output coordinate: the two source pixels it lies between and the weight of the
// second (0..256). The source is first thought scaled by the whole factor `whole`; output pixel
// centres are mapped into that prescaled picture and blended linearly between its texels, so a
// blend happens only where two texels of different source pixels meet.
struct Tap {
    int first, second;
    int weight;
};

std::vector<Tap> taps(int source, int output)
{
    std::vector<Tap> out(size_t(std::max(0, output)));
    if (source <= 0 || output <= 0) return out;
    const int whole = std::max(1, output / source);
    const int64_t prescaled = int64_t(source) * whole;
    for (int o = 0; o < output; ++o) {
        // Texel position of the output pixel's centre, in 1/256 texels: (o + 0.5) * P / O - 0.5.
        const int64_t pos = ((2 * int64_t(o) + 1) * prescaled * 256) / (2 * int64_t(output)) - 128;
        int64_t texel = pos >= 0 ? pos / 256 : -1;
        int weight = int(pos - texel * 256);
        int64_t next = texel + 1;
        if (texel < 0) texel = 0, weight = 0;
        if (next >= prescaled) next = prescaled - 1, weight = 0;
        Tap& t = out[size_t(o)];
        t.first = int(texel / whole);
        t.second = int(next / whole);
        t.weight = t.first == t.second ? 0 : weight;
    }
    return out;
}

inline uint32_t blend(uint32_t a, uint32_t b, int w)
{
    // Red and blue together, then green, each channel with 8 bits of headroom.
    const uint32_t rbA = a & 0xFF00FF, rbB = b & 0xFF00FF;
    const uint32_t gA = a & 0x00FF00, gB = b & 0x00FF00;
    const uint32_t rb = (rbA * uint32_t(256 - w) + rbB * uint32_t(w)) >> 8;
    const uint32_t g = (gA * uint32_t(256 - w) + gB * uint32_t(w)) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

void scaleSharpBilinear(const uint8_t* indices, int width, int height, const uint32_t* words, int outWidth,
                        int outHeight, Rect rows, uint32_t* dst, size_t dstStride)
{
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return;
    const int rowFrom = std::clamp(rows.y, 0, outHeight);
    const int rowTo = std::clamp(rows.y + rows.height, rowFrom, outHeight);
    if (rowFrom == rowTo) return;
    const std::vector<Tap> across = taps(width, outWidth);
    const std::vector<Tap> down = taps(height, outHeight);

    // Each needed source row once, expanded across; two rows are live at a time.
    std::vector<uint32_t> rowA(static_cast<size_t>(outWidth)), rowB(static_cast<size_t>(outWidth));
    int rowAIs = -1, rowBIs = -1;
    auto expand = [&](int sy, std::vector<uint32_t>& out) {
        const uint8_t* src = indices + size_t(sy) * size_t(width);
        for (int o = 0; o < outWidth; ++o) {
            const Tap& t = across[size_t(o)];
            const uint32_t c = words[src[t.first]];
            out[size_t(o)] = t.weight ? blend(c, words[src[t.second]], t.weight) : c;
        }
    };
    for (int oy = rowFrom; oy < rowTo; ++oy) {
        const Tap& t = down[size_t(oy)];
        if (rowAIs != t.first) {
            if (rowBIs == t.first) {
                std::swap(rowA, rowB);
                std::swap(rowAIs, rowBIs);
            } else {
                expand(t.first, rowA);
                rowAIs = t.first;
            }
        }
        uint32_t* out = dst + size_t(oy) * dstStride;
        if (!t.weight) {
            std::memcpy(out, rowA.data(), size_t(outWidth) * sizeof(uint32_t));
            continue;
        }
        if (rowBIs != t.second) {
            expand(t.second, rowB);
            rowBIs = t.second;
        }
        for (int o = 0; o < outWidth; ++o) out[o] = blend(rowA[size_t(o)], rowB[size_t(o)], t.weight);
    }
}

Rect sharpBilinearFootprint(Rect changed, int width, int height, int outWidth, int outHeight)
{
    if (changed.empty() || width <= 0 || height <= 0) return {};
    // Every output pixel whose taps reach into the changed source span; a one-pixel margin on
    // each side covers the blended seams.
    auto span = [](int from, int count, int source, int output, int& outFrom, int& outCount) {
        const int64_t lo = std::max<int64_t>(0, int64_t(from) * output / source - 1);
        const int64_t hi = std::min<int64_t>(output, (int64_t(from) + count) * output / source + 2);
        outFrom = int(lo);
        outCount = int(hi - lo);
    };
    Rect r;
    span(changed.x, changed.width, width, outWidth, r.x, r.width);
    span(changed.y, changed.height, height, outHeight, r.y, r.height);
    return r;
}

}  // namespace framepixels
