// An 8-bit palette-indexed picture in the program's "hgf/rle" format, with its derived
// collision masks and run table, and the blitter that draws one Image into another.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteReader;

constexpr uint8_t kTransparentIndex = 253;

struct RleResult {
    std::vector<uint8_t> pixels;  // always pixelCount bytes; unproduced pixels are 0
    size_t consumed = 0;          // bytes read, escape byte included
    bool complete = false;        // false when the bytes ran out before pixelCount pixels
};
// Decodes a pixel stream from at most `available` bytes.
RleResult decodeRle(const uint8_t* bytes, size_t available, size_t pixelCount);

class Image {
public:
    Image();                          // 16 x 16, pixels allocated but not set
    explicit Image(int resourceId);   // a single-image resource; 0 x 0 when it cannot be read
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool readRecord(ByteReader& reader);
    void resize(int width, int height);
    // Makes `pixels` the image's memory without owning it (the frame buffer); size unchanged.
    void borrowPixels(uint8_t* pixels);
    void buildMasks();
    void buildRunTable();
    // Sets hasTransparency from the pixels (after drawing into an image by hand).
    void updateTransparency();

    // Draws `source` with its top-left corner at (x, y), clipped, 253 transparent.
    void blit(const Image& source, int x, int y);

    bool hasMasks() const { return !masks[0].empty(); }
    bool hasRunTable() const { return !runTable.empty(); }
    uint8_t pixelAt(int x, int y) const { return pixels[size_t(y) * width + x]; }

    uint8_t* pixels = nullptr;
    int32_t pixelCount = 0;
    bool owned = true;
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0;
    int32_t boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;
    bool hasTransparency = false;
    // Mask s: rowBytes per row; bit k of byte m of row y is pixel (s + 8m + k, y) opaque.
    int32_t maskRowBytes = 0;
    std::vector<uint8_t> masks[8];
    // Alternating transparent/opaque run lengths, row after row, each row starting transparent.
    std::vector<int32_t> runTable;
    // Per row: the first opaque column, one past the last (equal when the row is clear), and 1
    // when every pixel between them is opaque. The blitter skips the clear ends of a sprite's rows
    // and copies a solid span plainly. Built with the run table.
    std::vector<uint16_t> rowSpans;
    // What a blit along rowSpans costs: one step for a solid row, one per 16 pixels of a row
    // with clear pixels inside; the run table is used only when it has fewer runs.
    int32_t rowSpanCost = 0;
};
