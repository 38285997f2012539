// Writers of the resource file formats: hgf/rle images, the palette BMP, WAVE files and PNGs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArtPalette.h"
#include "Canvas.h"

using Bytes = std::vector<uint8_t>;

// One image record: magic, big-endian size, escape byte and tokens. The escape byte is the least
// used of 0, 1 and 2 in this image.
Bytes encodeImageRecord(const Canvas& image);
// A frame-set resource: big-endian count, then the records back to back.
Bytes encodeFrameSet(const std::vector<Canvas>& frames);
// A 1 x 1 8-bit BMP whose colour table is the palette.
Bytes paletteBitmap(const ArtPalette& pal);
// RIFF WAVE, PCM mono 8-bit unsigned.
Bytes waveFile(const std::vector<uint8_t>& samples, int rate);
// An RGBA PNG of `rgba` (w * h * 4 bytes).
bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba);
// An RGBA picture of an indexed canvas; index 253 becomes fully transparent.
std::vector<uint8_t> toRgba(const Canvas& c, const ArtPalette& pal);
bool writeFile(const std::string& path, const Bytes& bytes);
