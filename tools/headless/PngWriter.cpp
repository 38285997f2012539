// PNG output through libpng, with its errors turned into a return value.
#include "headless/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

// Writes the header and then the rows from the top through libpng's row interface, whose errors
// jump back to the setjmp branch. Each way out after the open closes the file.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write '" + path + "'";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        error = "cannot start PNG output for '" + path + "'";
        return false;
    }
    // libpng reports a failure by jumping here, so this has to be set before the first call that
    // writes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "writing '" + path + "' failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The offset is worked out in size_t; at width 420 the rows lie 1260 bytes apart.
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can show up this late.
    if (std::fclose(file) != 0) {
        error = "writing '" + path + "' failed";
        return false;
    }
    return true;
}
