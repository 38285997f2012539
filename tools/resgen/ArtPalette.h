// The game palette: the twenty system colours plus the named art colours read from res/art/palette.txt.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

class ArtPalette {
public:
    // Indices 10..245 are filled in file order; 0..9 and 246..255 are the fixed system colours.
    bool load(const std::string& path, std::string& error);
    // The index of a named colour; aborts the generator with a message for an unknown name.
    uint8_t operator[](const std::string& name) const;
    bool has(const std::string& name) const { return names_.count(name) != 0; }
    const std::array<Colour, 256>& colours() const { return colours_; }
    int artCount() const { return next_ - 10; }

private:
    std::array<Colour, 256> colours_{};
    std::map<std::string, uint8_t> names_;
    int next_ = 10;
};

constexpr uint8_t kClear = 253;  // the transparent index
