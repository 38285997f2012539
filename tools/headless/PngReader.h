// Reads a PNG file into 8-bit RGB (libpng), whatever its colour type and depth.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Fills `rgb` with width x height x 3 bytes, rows top first. False, with `error`, when the file
// cannot be read or is not a PNG.
bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height, std::string& error);
