// The "hgf/rle" decoder, Image records, collision masks, run tables and the blitter.
#include "gfx/Image.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "res/ByteReader.h"

namespace {

// Pixel memory is cache-line aligned so that row copies start on equal footing.
constexpr std::align_val_t kPixelAlign{64};
uint8_t* allocPixels(size_t n) { return static_cast<uint8_t*>(::operator new[](n, kPixelAlign)); }
void freePixels(uint8_t* p)
{
    if (p) ::operator delete[](p, kPixelAlign);
}

constexpr uint64_t kOnes = 0x0101010101010101ull;

uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Copies a span of any length without a library call for the short spans sprites are made of.
inline void copySpan(uint8_t* d, const uint8_t* s, size_t n)
{
    if (n >= 64) {
        std::memcpy(d, s, n);
    } else if (n >= 16) {
        for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(d + i, s + i, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        store64(d, load64(s));
        store64(d + n - 8, load64(s + n - 8));
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
    }
}

// Copies every byte of s that is not 253 over d.
#if defined(__SSE2__)
inline __m128i blendBlock(const uint8_t* d, const uint8_t* s, __m128i key)
{
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i clear = _mm_cmpeq_epi8(sv, key);  // 0xFF where transparent
    return _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, sv));
}

// Branch-free: a transparent byte is written back with the value it had.
inline void copyKeyed(uint8_t* d, const uint8_t* s, size_t n)
{
    if (n < 16) {
        for (size_t i = 0; i < n; ++i) {
            if (s[i] != kTransparentIndex) d[i] = s[i];
        }
        return;
    }
    const __m128i key = _mm_set1_epi8(char(kTransparentIndex));
    if (n % 16 == 0) {  // whole blocks (a 64-pixel sprite row): no overlapping tail
        for (size_t i = 0; i < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), blendBlock(d + i, s + i, key));
        return;
    }
    // The last, overlapping block is blended from the untouched destination before the others
    // are stored: its overlapped bytes come out the same, and no load waits on a fresh store.
    const __m128i tail = blendBlock(d + n - 16, s + n - 16, key);
    for (size_t i = 0; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), blendBlock(d + i, s + i, key));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), tail);
}
#else
inline void copyKeyed(uint8_t* d, const uint8_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) d[i] = s[i] == kTransparentIndex ? d[i] : s[i];
}
#endif

}  // namespace

RleResult decodeRle(const uint8_t* bytes, size_t available, size_t pixelCount)
{
    RleResult r;
    r.pixels.resize(pixelCount);
    if (bytes == nullptr || available == 0) return r;  // not even the escape byte
    const uint8_t esc = bytes[0];
    const uint64_t escWord = esc * kOnes;
    uint8_t* out = r.pixels.data();
    size_t pos = 1;
    size_t produced = 0;
    while (produced < pixelCount) {
        // Literal pixels eight at a time until a word holds the escape byte.
        while (available - pos >= 8 && pixelCount - produced >= 8) {
            const uint64_t w = load64(bytes + pos);
            store64(out + produced, w);  // bytes past an escape are rewritten below
            const uint64_t x = w ^ escWord;
            const uint64_t zero = (x - kOnes) & ~x & (kOnes << 7);
            if (zero != 0) {
                const size_t k = size_t(__builtin_ctzll(zero)) >> 3;  // the lowest hit is exact
                produced += k;
                pos += k;
                break;
            }
            produced += 8;
            pos += 8;
        }
        if (produced >= pixelCount) break;
        if (pos >= available) break;  // truncated
        const uint8_t b = bytes[pos];
        if (b != esc) {
            out[produced++] = b;
            ++pos;
            continue;
        }
        if (available - pos < 3) {
            pos = available;  // a run token cut short
            break;
        }
        const size_t n = std::min<size_t>(bytes[pos + 2], pixelCount - produced);
        const uint8_t v = bytes[pos + 1];
        if (n <= 32 && pixelCount - produced >= 32) {
            // Short runs as four unconditional word stores; the excess is rewritten later.
            const uint64_t fill = v * kOnes;
            store64(out + produced, fill);
            store64(out + produced + 8, fill);
            store64(out + produced + 16, fill);
            store64(out + produced + 24, fill);
        } else {
            std::memset(out + produced, v, n);
        }
        produced += n;
        pos += 3;
    }
    r.complete = produced >= pixelCount;
    r.consumed = pos;
    // Unproduced pixels of a truncated stream read as 0, never as leftovers.
    std::fill(r.pixels.begin() + long(produced), r.pixels.end(), 0);
    return r;
}

Image::Image()
{
    resize(16, 16);
    // The pixels have no defined content; showing them as transparent keeps a frame that never
    // received a record invisible instead of a coloured square.
    std::memset(pixels, kTransparentIndex, size_t(pixelCount));
    hasTransparency = true;
}

Image::Image(int resourceId)
{
    ByteReader reader;
    if (reader.open(resourceId)) readRecord(reader);
}

Image::~Image()
{
    if (owned) freePixels(pixels);
}

bool Image::readRecord(ByteReader& reader)
{
    // Everything is checked on the bytes before the reader moves, so that a truncated record
    // leaves both the image and the reader as they were.
    static constexpr char kMagic[] = "hgf/rle";
    const uint8_t* p = reader.current();
    const int32_t left = reader.remaining();
    if (p == nullptr || left < int32_t(sizeof kMagic) + 4) return false;
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
    const int w = p[8] << 8 | p[9];
    const int h = p[10] << 8 | p[11];
    const size_t header = sizeof kMagic + 4;
    // A run token (3 bytes) yields at most 255 pixels, so a size the bytes cannot fill is refused
    // before a buffer of up to 4 GB is made for it; the count must also fit pixelCount.
    const size_t count = size_t(w) * size_t(h);
    if (count > (size_t(left) - header) * 85 || count > size_t(INT32_MAX)) return false;
    RleResult rle = decodeRle(p + header, size_t(left) - header, count);
    if (!rle.complete) return false;

    reader.matchString(kMagic);
    reader.readU16BE();
    reader.readU16BE();
    reader.skip(int32_t(rle.consumed));

    resize(w, h);
    if (pixelCount > 0) std::memcpy(pixels, rle.pixels.data(), size_t(pixelCount));
    updateTransparency();
    return true;
}

void Image::resize(int w, int h)
{
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (owned) freePixels(pixels);
    for (auto& m : masks) std::vector<uint8_t>().swap(m);
    std::vector<int32_t>().swap(runTable);
    maskRowBytes = 0;
    width = w;
    height = h;
    pixelCount = w * h;
    pixels = nullptr;
    if (pixelCount > 0) {
        pixels = allocPixels(size_t(pixelCount));
        std::memset(pixels, 0, size_t(pixelCount));
    }
    owned = true;
    hotX = w / 2;
    hotY = h / 2;
    boxLeft = 0;
    boxTop = 0;
    boxRight = w - 1;
    boxBottom = h - 1;
    hasTransparency = false;
}

void Image::borrowPixels(uint8_t* memory)
{
    if (owned) freePixels(pixels);
    pixels = memory;
    owned = false;
}

void Image::updateTransparency()
{
    hasTransparency = pixelCount > 0 && std::memchr(pixels, kTransparentIndex, size_t(pixelCount)) != nullptr;
}

void Image::buildMasks()
{
    for (auto& m : masks) std::vector<uint8_t>().swap(m);
    maskRowBytes = 0;
    if (pixelCount <= 0) return;
    const int rowBytes = (width + 7) / 8 + 1;
    maskRowBytes = rowBytes;
    for (int s = 0; s < 8; ++s) {
        std::vector<uint8_t>& mask = masks[s];
        mask.assign(size_t(rowBytes) * size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels + size_t(y) * width;
            uint8_t* out = mask.data() + size_t(y) * rowBytes;
            for (int x = s; x < width; ++x) {
                if (row[x] != kTransparentIndex) out[(x - s) >> 3] |= uint8_t(1u << ((x - s) & 7));
            }
        }
    }
}

void Image::buildRunTable()
{
    std::vector<int32_t>().swap(runTable);
    std::vector<uint16_t>().swap(rowSpans);
    rowSpanCost = 0;
    if (pixelCount <= 0) return;
    if (width <= 0xFFFF) {
        rowSpans.resize(size_t(height) * 3);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels + size_t(y) * width;
            int first = 0, end = width;
            while (first < width && row[first] == kTransparentIndex) ++first;
            while (end > first && row[end - 1] == kTransparentIndex) --end;
            const bool solid = std::find(row + first, row + end, kTransparentIndex) == row + end;
            rowSpans[size_t(y) * 3] = uint16_t(first);
            rowSpans[size_t(y) * 3 + 1] = uint16_t(end);
            rowSpans[size_t(y) * 3 + 2] = solid ? 1 : 0;
            if (first < end) rowSpanCost += solid ? 1 : (end - first + 15) / 16;
        }
    }
    // Walks every row as alternating transparent/opaque runs; `emit` sees each run length.
    auto walk = [this](auto&& emit) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixels + size_t(y) * width;
            int x = 0;
            bool transparent = true;
            while (x < width) {
                int n = 0;
                while (x + n < width && (row[x + n] == kTransparentIndex) == transparent) ++n;
                emit(n);
                x += n;
                transparent = !transparent;
            }
        }
    };
    size_t runs = 0;
    walk([&](int) { ++runs; });
    // Only worth it with at least four pixels per run on average.
    if (runs > size_t(pixelCount / 4)) return;
    runTable.reserve(runs);
    walk([&](int n) { runTable.push_back(n); });
}

void Image::blit(const Image& src, int x, int y)
{
    if (pixels == nullptr || src.pixels == nullptr) return;
    const int dw = width, dh = height, sw = src.width, sh = src.height;
    if (y >= dh || x >= dw || y + sh < 0 || x + sw < 0) return;

    const int leftSkip = x < 0 ? -x : 0;
    const int colEnd = x + sw > dw ? dw - x : sw;
    const int topSkip = y < 0 ? -y : 0;
    const int rowEnd = y + sh > dh ? dh - y : sh;
    if (leftSkip >= colEnd || topSkip >= rowEnd) return;
    const size_t span = size_t(colEnd - leftSkip);

    if (!src.hasTransparency) {
        uint8_t* d = pixels + size_t(y + topSkip) * dw + (x + leftSkip);
        const uint8_t* s = src.pixels + size_t(topSkip) * sw + leftSkip;
        // memmove: an image drawn onto itself may overlap.
        for (int r = topSkip; r < rowEnd; ++r, d += dw, s += sw) std::memmove(d, s, span);
        return;
    }

    // The run table skips transparent stretches without reading them, but each run costs a
    // branch and a short copy; the keyed copy takes 16 pixels a step whatever they are, and the
    // row spans leave out the clear ends of rows and copy solid rows plainly. Runs pay only where
    // there are fewer of them than the steps of the other ways (large clear fields inside rows).
    const bool spans = src.rowSpans.size() == size_t(sh) * 3;
    const size_t keyedCost = spans ? size_t(src.rowSpanCost) : size_t(sh) * ((size_t(sw) + 15) / 16);
    if (!src.runTable.empty() && src.runTable.size() < keyedCost && x >= 0 && x + sw <= dw && y >= 0) {
        const int32_t* run = src.runTable.data();
        const int32_t* runEnd = run + src.runTable.size();
        const uint8_t* s = src.pixels;
        uint8_t* d = pixels + size_t(y) * dw + x;
        for (int r = 0; r < rowEnd && run < runEnd; ++r, s += sw, d += dw) {
            int col = 0;
            while (col < sw && run < runEnd) {
                col += *run++;  // transparent run
                if (col >= sw || run == runEnd) break;
                const int n = std::min(*run++, sw - col);
                copySpan(d + col, s + col, size_t(n));
                col += n;
            }
        }
        return;
    }

    if (spans) {
        const uint8_t* s = src.pixels + size_t(topSkip) * sw;
        uint8_t* d = pixels + size_t(y + topSkip) * dw + x;
        const uint16_t* spans = src.rowSpans.data() + size_t(topSkip) * 3;
        for (int r = topSkip; r < rowEnd; ++r, s += sw, d += dw, spans += 3) {
            const int from = std::max<int>(spans[0], leftSkip);
            const int to = std::min<int>(spans[1], colEnd);
            if (from >= to) continue;
            if (spans[2])
                copySpan(d + from, s + from, size_t(to - from));
            else
                copyKeyed(d + from, s + from, size_t(to - from));
        }
        return;
    }
    const uint8_t* s = src.pixels + size_t(topSkip) * sw + leftSkip;
    uint8_t* d = pixels + size_t(y + topSkip) * dw + (x + leftSkip);
    for (int r = topSkip; r < rowEnd; ++r, s += sw, d += dw) copyKeyed(d, s, span);
}

