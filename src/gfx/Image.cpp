// The "hgf/rle" decoder, Image records, collision masks, run tables and the blitter.
#include "gfx/Image.h"

#include <algorithm>
#include <cstring>

#include "gfx/ByteReader.h"
#include "gfx/ScreenImage.h"

RleResult decodeRle(const uint8_t* bytes, size_t available, size_t pixelCount)
{
    RleResult r;
    r.pixels.assign(pixelCount, 0);
    if (bytes == nullptr || available == 0) return r;  // not even the escape byte
    const uint8_t esc = bytes[0];
    uint8_t* out = r.pixels.data();
    size_t pos = 1;
    size_t produced = 0;
    while (produced < pixelCount) {
        if (pos >= available) {
            r.consumed = available;  // truncated: stop at the end of the bytes
            return r;
        }
        // Literal pixels up to the next escape byte are copied as one span.
        const size_t span = std::min(available - pos, pixelCount - produced);
        const void* hit = std::memchr(bytes + pos, esc, span);
        const size_t literal = hit ? static_cast<const uint8_t*>(hit) - (bytes + pos) : span;
        std::memcpy(out + produced, bytes + pos, literal);
        produced += literal;
        pos += literal;
        if (!hit) continue;
        if (available - pos < 3) {
            r.consumed = available;
            return r;
        }
        const size_t n = std::min<size_t>(bytes[pos + 2], pixelCount - produced);
        std::memset(out + produced, bytes[pos + 1], n);
        produced += n;
        pos += 3;
    }
    r.consumed = pos;
    r.complete = true;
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
    if (owned) delete[] pixels;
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
    RleResult rle = decodeRle(p + header, size_t(left) - header, size_t(w) * size_t(h));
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
    if (owned) delete[] pixels;
    for (auto& m : masks) std::vector<uint8_t>().swap(m);
    std::vector<int32_t>().swap(runTable);
    maskRowBytes = 0;
    width = w;
    height = h;
    pixelCount = w * h;
    pixels = pixelCount > 0 ? new uint8_t[size_t(pixelCount)]() : nullptr;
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
    if (owned) delete[] pixels;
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
    if (pixelCount <= 0) return;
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
        for (int r = topSkip; r < rowEnd; ++r) {
            std::memmove(pixels + size_t(y + r) * dw + (x + leftSkip),
                         src.pixels + size_t(r) * sw + leftSkip, span);
        }
        return;
    }

    if (!src.runTable.empty() && x >= 0 && x + sw <= dw && y >= 0) {
        const int32_t* run = src.runTable.data();
        const int32_t* runEnd = run + src.runTable.size();
        for (int r = 0; r < rowEnd && run < runEnd; ++r) {
            const uint8_t* s = src.pixels + size_t(r) * sw;
            uint8_t* d = pixels + size_t(y + r) * dw + x;
            int col = 0;
            while (col < sw && run < runEnd) {
                col += *run++;  // transparent run
                if (col >= sw || run == runEnd) break;
                const int n = std::min(*run++, sw - col);
                std::memcpy(d + col, s + col, size_t(n));
                col += n;
            }
        }
        return;
    }

    for (int r = topSkip; r < rowEnd; ++r) {
        const uint8_t* s = src.pixels + size_t(r) * sw + leftSkip;
        uint8_t* d = pixels + size_t(y + r) * dw + (x + leftSkip);
        // Unconditional select instead of a branch so that the loop vectorises.
        for (size_t i = 0; i < span; ++i) d[i] = s[i] == kTransparentIndex ? d[i] : s[i];
    }
}

void Image::drawOnScreen(int x, int y) const
{
    ScreenImage* screen = ScreenImage::active();
    if (screen != nullptr && screen != this) screen->blit(*this, x, y);
}
