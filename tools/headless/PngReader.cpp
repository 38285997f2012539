// PNG input through libpng's simplified reader, with its errors turned into a return value.
#include "headless/PngReader.h"

#include <png.h>

#include <cstring>

// Reads in the two steps of libpng's simplified reader: the first takes in the header and so the
// size, the second converts the pixels into a buffer that is sized between them.
bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read '" + path + "': " + image.message;
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which takes the bytes per pixel from it.
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = "cannot decode '" + path + "': " + image.message;
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}
