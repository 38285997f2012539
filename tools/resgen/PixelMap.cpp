// Parsers of the text pixel maps and bitmap fonts.
#include "PixelMap.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SourceFile.h"

// Reads line-based text sources into canvases and glyph rows, and converts UTF-8 to the Latin-1
// codes that key the glyphs. Both loaders are small state machines: inside a block each line is
// raw data until a line that is exactly "end". Maps go through the legend to palette indices,
// whereas glyphs keep their text rows. Text has to pass through toLatin1 before it is measured
// with textWidth.
std::string toLatin1(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // Two-byte sequence: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Codes from 256 up do not fit
            // and become '?'.
            unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            out += code < 256 ? char(code) : '?';
            i += 2;
        } else {
            // One '?' stands for the whole longer sequence, as its continuation bytes are skipped.
            out += '?';
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

bool PixelMaps::load(const std::string& path, const ArtPalette& pal, std::string& error)
{
    std::ifstream in;
    if (!openSource(path, in, error)) return false;
    // The legend lives for one load call and grows as the file is read. A map is translated when
    // its "end" is reached, so its characters must be defined before it.
    std::map<char, uint8_t> legend{{'.', kClear}, {' ', kClear}};
    std::string line, current;
    std::vector<std::string> rows;
    bool inLegend = false, inMap = false;
    int lineNo = 0;
    auto finish = [&]() {
        // The widest row sets the width; a map of the same name is replaced.
        size_t w = 0;
        for (const std::string& r : rows) w = std::max(w, r.size());
        Canvas c(int(w), int(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x) {
                auto it = legend.find(rows[y][x]);
                if (it == legend.end()) {
                    error = path + ": map '" + current + "' uses '" + rows[y][x] +
                            "', which is not in the legend";
                    return false;
                }
                c.set(int(x), int(y), it->second);
            }
        maps_[current] = std::move(c);
        rows.clear();
        return true;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // Without this, files with CRLF line ends would never match "end".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inMap) {
            if (line == "end") {
                inMap = false;
                if (!finish()) return false;
            } else {
                // Taken before the comment test, so blank lines and lines starting with '#' are
                // rows here.
                rows.push_back(line);
            }
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "legend") {
            inLegend = true;
        } else if (word == "map") {
            inLegend = false;
            if (!(ls >> current)) {
                error = path + ":" + std::to_string(lineNo) + ": map without a name";
                return false;
            }
            inMap = true;
        } else if (inLegend && word.size() == 1) {
            std::string colour;
            if (!(ls >> colour) || !pal.has(colour)) {
                error = path + ":" + std::to_string(lineNo) + ": unknown colour in legend";
                return false;
            }
            // A later entry for the same character replaces the earlier one for the maps that
            // follow.
            legend[word[0]] = pal[colour];
        } else {
            error = path + ":" + std::to_string(lineNo) + ": unexpected '" + line + "'";
            return false;
        }
    }
    // Maps completed before an error stay stored even though load returns false.
    if (inMap) {
        error = path + ": map '" + current + "' has no end";
        return false;
    }
    return true;
}

const Canvas& PixelMaps::operator[](const std::string& name) const
{
    auto it = maps_.find(name);
    if (it == maps_.end()) {
        // Ending the process here means a caller always gets a valid reference; has tests for a
        // name without that risk.
        std::fprintf(stderr, "resgen: missing pixel map '%s'\n", name.c_str());
        std::exit(1);
    }
    return it->second;
}

bool BitmapFont::load(const std::string& path, std::string& error)
{
    std::ifstream in;
    if (!openSource(path, in, error)) return false;
    std::string line;
    // Doubles as the state flag: non-null while inside a glyph block. It points into the map,
    // whose elements do not move on insertion.
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (current) {
            if (line == "end") {
                current = nullptr;
            } else {
                current->push_back(line);
            }
            continue;
        }
        if (line.rfind("glyph ", 0) == 0) {
            std::string ch = toLatin1(line.substr(6));
            // Nothing after "glyph " stands for the space character.
            if (ch.empty()) ch = " ";
            current = &glyphs_[static_cast<unsigned char>(ch[0])];
            // A repeated glyph replaces the earlier rows instead of adding to them.
            current->clear();
        }
    }
    // Without an 'A' the height keeps its previous value.
    if (const auto* a = glyph('A')) capHeight_ = int(a->size());
    return true;
}

const std::vector<std::string>* BitmapFont::glyph(unsigned char code) const
{
    auto it = glyphs_.find(code);
    return it == glyphs_.end() ? nullptr : &it->second;
}

int BitmapFont::textWidth(const std::string& text, int gap) const
{
    int w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto* g = glyph(static_cast<unsigned char>(text[i]));
        // A code without a glyph has width 0 but still gets its gap. Widths 5 and 3 with a gap of
        // 1 make 9, since no gap follows the last character.
        int gw = 0;
        if (g)
            for (const std::string& r : *g) gw = std::max(gw, int(r.size()));
        w += gw + (i + 1 < text.size() ? gap : 0);
    }
    return w;
}
