// Turning the 8-bit frame into 32-bit screen pixels: the colour words, the rectangle that changed
// since the last frame, and the nearest-neighbour and sharp-bilinear scalers that window backends
// write straight into their pixel memory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace framepixels {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// 256 R, G, B triples as 0x00RRGGBB words: the 32-bit pixel of the usual 24-bit visuals (and of
// the toolkit's RGB24 image surfaces) in the machine's byte order.
void colourWords(const uint8_t* rgb, uint32_t* words);

// The smallest rectangle that holds every index in which the two width x height frames differ;
// empty when they are equal.
Rect changed(const uint8_t* a, const uint8_t* b, int width, int height);

// `area` of the indices (row stride `stride`) through `words`, each index drawn as a
// scale x scale block: index (x, y) lands at dst + y * scale * dstStride + x * scale.
// `dstStride` counts 32-bit pixels. Scales 1 to 8.
void scaleNearest(const uint8_t* indices, size_t stride, Rect area, const uint32_t* words, int scale,
                  uint32_t* dst, size_t dstStride);

// The whole width x height frame scaled to outWidth x outHeight: first by the largest integer
// factor that fits (nearest neighbour, so pixels stay square and sharp), then linearly to the
// final size, so only the one-pixel seams between blocks are blended. `rows` is the area of output
// rows to write (the rows whose sources changed); pass {0, 0, outWidth, outHeight} for all.
void scaleSharpBilinear(const uint8_t* indices, int width, int height, const uint32_t* words, int outWidth,
                        int outHeight, Rect rows, uint32_t* dst, size_t dstStride);

// The output rectangle that a changed source rectangle touches under scaleSharpBilinear.
Rect sharpBilinearFootprint(Rect changed, int width, int height, int outWidth, int outHeight);

}  // namespace framepixels
