// Hand-editable text pixel maps: a legend of characters to colour names, then named maps.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "ArtPalette.h"
#include "Canvas.h"

// File layout:
//   legend            then lines "<char> <colour name>" ('.' and ' ' are always clear)
//   map <name>        then the rows of the map, ended by "end"
// Lines starting with '#' outside a map are comments. Rows may differ in length; short rows are
// padded with clear pixels.
class PixelMaps {
public:
    bool load(const std::string& path, const ArtPalette& pal, std::string& error);
    // The named map; aborts the generator with a message when it is missing.
    const Canvas& operator[](const std::string& name) const;
    bool has(const std::string& name) const { return maps_.count(name) != 0; }

private:
    std::map<std::string, Canvas> maps_;
};

// A bitmap font: "glyph <c>" blocks of '#' rows ended by "end"; <c> is one UTF-8 character.
class BitmapFont {
public:
    bool load(const std::string& path, std::string& error);
    // Rows of one glyph ('#' set), or nullptr. Codes are Latin-1.
    const std::vector<std::string>* glyph(unsigned char code) const;
    // Rows of a capital letter; taller glyphs (with marks above) rise above it.
    int height() const { return capHeight_; }
    // Width in font pixels of a Latin-1 text with `gap` columns between glyphs.
    int textWidth(const std::string& latin1, int gap = 1) const;

private:
    std::map<unsigned char, std::vector<std::string>> glyphs_;
    int capHeight_ = 0;
};

// UTF-8 to Latin-1 for the art's own texts (characters outside Latin-1 become '?').
std::string toLatin1(const std::string& utf8);
