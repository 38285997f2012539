// Writes an 8-bit RGB picture as a PNG file (libpng).
#pragma once
#include <cstdint>
#include <string>

// `rgb` holds width x height x 3 bytes, rows top first. False, with `error`, when writing fails.
bool WritePng(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error);
