// Palette colours: the default ramp, gradients and the colour table of an 8-bit BMP.
#include "gfx/Palette.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "res/ByteReader.h"
#include "res/ResourceTable.h"

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// (from + truncate(i * step)) mod 256 with the step as a 32-bit float, as the ramp is defined.
uint8_t ramp(int from, int to, int i, int n)
{
    const float step = float(to - from) / float(n);
    const int v = from + int(float(i) * step);
    return uint8_t(((v % 256) + 256) % 256);
}

}  // namespace

Palette::Palette() { gradient(0, 236, Rgb{255, 255, 255}, Rgb{0, 0, 0}); }

void Palette::gradient(int first, int count, Rgb from, Rgb to)
{
    const int n = std::min(std::abs(count), 256);
    for (int i = 0; i < n; ++i) {
        const int e = first + i;
        if (e < 0 || e > 255) continue;  // entries outside the palette do not exist
        entries[size_t(e)] = Entry{ramp(from.r, to.r, i, n), ramp(from.g, to.g, i, n), ramp(from.b, to.b, i, n), kNoCollapse};
    }
    rebuild();
}

bool Palette::loadFromBitmap(int bitmapId)
{
    const std::span<const uint8_t> res = findResource(ResourceType::Bitmap, bitmapId);
    if (res.data() != nullptr) return loadFromBmpBytes(res.data(), res.size());
    ByteReader file;
    if (!file.openFile(std::to_string(bitmapId))) return false;
    return loadFromBmpBytes(file.current(), size_t(file.size()));
}

bool Palette::loadFromBmpBytes(const uint8_t* data, size_t size)
{
    if (data == nullptr) return false;
    // A BMP file starts with the 14-byte file header; a bitmap resource may carry the info
    // header alone, with the colour table and pixels following it.
    size_t info = 0;
    size_t pixelOffset = 0;
    const bool fileForm = size >= 2 && data[0] == 'B' && data[1] == 'M';
    if (fileForm) {
        if (size < 14) return false;
        info = 14;
        pixelOffset = le32(data + 10);
    }
    if (size - info < 40) return false;
    const uint8_t* h = data + info;
    const uint32_t headerSize = le32(h);
    const int32_t width = int32_t(le32(h + 4));
    const int32_t height = int32_t(le32(h + 8));
    const uint16_t planes = le16(h + 12);
    const uint16_t bits = le16(h + 14);
    const uint32_t compression = le32(h + 16);
    const uint32_t used = le32(h + 32);
    if (headerSize < 40 || headerSize > size - info) return false;
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1 || bits != 8) return false;
    if (compression != 0 && compression != 1) return false;  // uncompressed or 8-bit RLE
    const uint32_t colours = used == 0 ? 256 : used;
    if (colours > 256) return false;
    const size_t table = info + headerSize;
    if (size - table < size_t(colours) * 4) return false;
    const size_t tableEnd = table + size_t(colours) * 4;
    if (!fileForm) pixelOffset = tableEnd;
    if (pixelOffset < tableEnd || pixelOffset > size) return false;
    if (compression == 0) {
        const uint64_t rowBytes = (uint64_t(width) + 3) & ~uint64_t(3);
        const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : int64_t(height));
        if (rowBytes * rows > size - pixelOffset) return false;
    }

    // Entries the table does not list read as black.
    for (size_t i = 0; i < 256; ++i) {
        if (i < colours) {
            const uint8_t* c = data + table + i * 4;  // blue, green, red, reserved
            entries[i] = Entry{c[2], c[1], c[0], kNoCollapse};
        } else {
            entries[i] = Entry{0, 0, 0, kNoCollapse};
        }
    }
    rebuild();
    return true;
}

void Palette::rebuild()
{
    for (size_t i = 0; i < 256; ++i) {
        table_[i * 3] = entries[i].red;
        table_[i * 3 + 1] = entries[i].green;
        table_[i * 3 + 2] = entries[i].blue;
    }
    ++revision_;
}
