// Byte-exact writers of the resource formats.
#include "Formats.h"

#include <png.h>

#include <cstdio>
#include <fstream>

namespace {
// Serialises canvases, palettes and samples into byte vectors or files. The put helpers append
// integers by shifting, so the output does not depend on the byte order of the host. Frame sets
// concatenate image records, while PNG output takes the RGBA bytes that toRgba produces.
void putBE16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void putLE16(Bytes& b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void putLE32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void putText(Bytes& b, const char* s, size_t n)
{
    // Byte by byte: GCC 12 takes a range insert into an empty vector for an overflow (-Wstringop-overflow).
    for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(s[i]));
}
}  // namespace

Bytes encodeImageRecord(const Canvas& image)
{
    Bytes out;
    putText(out, "hgf/rle", 8);
    putBE16(out, unsigned(image.w));
    putBE16(out, unsigned(image.h));
    // Only 0, 1 and 2 compete for the escape; on a tie the lower value wins because the comparison
    // is strict.
    size_t uses[3] = {0, 0, 0};
    for (uint8_t v : image.px)
        if (v < 3) ++uses[v];
    uint8_t esc = 0;
    for (uint8_t e = 1; e < 3; ++e)
        if (uses[e] < uses[esc]) esc = e;
    out.push_back(esc);
    const std::vector<uint8_t>& p = image.px;
    size_t i = 0;
    // Runs may cross row ends, as the pixels are one flat array, and stop at 255 to fit the count
    // byte: 300 equal pixels split into 255 and 45.
    while (i < p.size()) {
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == p[i] && n < 255) ++n;
        // A run token costs three bytes, so shorter runs stay literal unless the value is the escape.
        if (n >= 4 || p[i] == esc) {
            // Token order is escape, value, count. With escape 1, five 7s become 1 7 5, and a lone
            // 1 becomes 1 1 1, so an escape byte where a token starts always means a run.
            out.push_back(esc);
            out.push_back(p[i]);
            out.push_back(uint8_t(n));
        } else {
            out.insert(out.end(), p.begin() + long(i), p.begin() + long(i + n));
        }
        i += n;
    }
    return out;
}

Bytes encodeFrameSet(const std::vector<Canvas>& frames)
{
    Bytes out;
    putBE16(out, unsigned(frames.size()));
    for (const Canvas& f : frames) {
        Bytes r = encodeImageRecord(f);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

Bytes paletteBitmap(const ArtPalette& pal)
{
    // The pixel offset is 54 + 1024 = 1078 and the file size 1082. Both assume that the palette
    // yields exactly 256 colours.
    const uint32_t headers = 14 + 40, table = 256 * 4, pixels = 4;
    Bytes b;
    putText(b, "BM", 2);
    putLE32(b, headers + table + pixels);
    putLE32(b, 0);
    putLE32(b, headers + table);
    putLE32(b, 40);   // BITMAPINFOHEADER
    putLE32(b, 1);    // width
    putLE32(b, 1);    // height (bottom-up)
    putLE16(b, 1);    // planes
    putLE16(b, 8);    // bits per pixel
    putLE32(b, 0);    // BI_RGB
    putLE32(b, pixels);
    putLE32(b, 2835); // 72 dpi
    putLE32(b, 2835);
    putLE32(b, 256);  // colours used
    putLE32(b, 256);  // colours important
    // BMP colour entries run blue, green, red, then a reserved zero.
    for (const Colour& c : pal.colours()) {
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        b.push_back(0);
    }
    putLE32(b, 0);  // the one pixel, index 0, padded to four bytes
    return b;
}

Bytes waveFile(const std::vector<uint8_t>& samples, int rate)
{
    Bytes b;
    const uint32_t data = uint32_t(samples.size());
    // RIFF chunks are padded to even length. The pad counts in the RIFF size but not in the data
    // size: 5 samples give 42 and 5.
    const uint32_t pad = data & 1;
    putText(b, "RIFF", 4);
    putLE32(b, 4 + 8 + 16 + 8 + data + pad);
    putText(b, "WAVE", 4);
    putText(b, "fmt ", 4);
    putLE32(b, 16);
    putLE16(b, 1);              // PCM
    putLE16(b, 1);              // mono
    putLE32(b, uint32_t(rate));
    putLE32(b, uint32_t(rate)); // bytes per second
    putLE16(b, 1);              // block align
    putLE16(b, 8);              // bits per sample
    putText(b, "data", 4);
    putLE32(b, data);
    b.insert(b.end(), samples.begin(), samples.end());
    // 0x80 is the mid level of unsigned 8-bit audio, so the pad byte is silent.
    if (pad) b.push_back(0x80);
    return b;
}

std::vector<uint8_t> toRgba(const Canvas& c, const ArtPalette& pal)
{
    std::vector<uint8_t> out(size_t(c.w) * c.h * 4);
    for (size_t i = 0; i < c.px.size(); ++i) {
        // Each index in the canvas must have an entry in the palette's colour list. Alpha depends
        // on the index, not on the colour found there.
        const Colour& col = pal.colours()[c.px[i]];
        out[i * 4] = col.r;
        out[i * 4 + 1] = col.g;
        out[i * 4 + 2] = col.b;
        out[i * 4 + 3] = c.px[i] == kClear ? 0 : 255;
    }
    return out;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any later png call
    // lands in this cleanup branch.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * w * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a late write error shows up only here.
    return std::fclose(f) == 0;
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    // A failed open puts the stream in a failed state; the write then does nothing and the final
    // test returns false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}
