// Reads the art colours and places them between the fixed system colours.
#include "ArtPalette.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SourceFile.h"

namespace {
// Builds a 256-entry colour table and a name-to-index map from a text file with one colour per
// line. Loading puts the fixed entries in first, then gives each accepted line the next free index
// from 10 upwards. Drawing code then looks indices up by name, so a load has to succeed first. A
// failed load returns false with a message and keeps the entries stored up to that point.
struct Fixed {
    int index;
    const char* name;
    Colour c;
};
// The static colours every 256-colour display reserves; 253 is the transparent magenta.
const Fixed kSystem[] = {
    {0, "black", {0, 0, 0}},           {1, "sys_dark_red", {128, 0, 0}},
    {2, "sys_dark_green", {0, 128, 0}}, {3, "sys_dark_yellow", {128, 128, 0}},
    {4, "sys_dark_blue", {0, 0, 128}},  {5, "sys_dark_magenta", {128, 0, 128}},
    {6, "sys_dark_cyan", {0, 128, 128}}, {7, "sys_light_grey", {192, 192, 192}},
    {8, "sys_money_green", {192, 220, 192}}, {9, "sys_sky_blue", {166, 202, 240}},
    {246, "sys_cream", {255, 251, 240}}, {247, "sys_medium_grey", {160, 160, 164}},
    {248, "sys_dark_grey", {128, 128, 128}}, {249, "sys_red", {255, 0, 0}},
    {250, "sys_green", {0, 255, 0}},     {251, "sys_yellow", {255, 255, 0}},
    {252, "sys_blue", {0, 0, 255}},      {253, "clear", {255, 0, 255}},
    {254, "sys_cyan", {0, 255, 255}},    {255, "white", {255, 255, 255}},
};
}  // namespace

bool ArtPalette::load(const std::string& path, std::string& error)
{
    for (const Fixed& f : kSystem) {
        colours_[f.index] = f.c;
        names_[f.name] = uint8_t(f.index);
    }
    std::ifstream in;
    if (!openSource(path, in, error)) return false;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A line holding only a comment becomes blank here and is skipped below like an empty one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string name;
        int r, g, b;
        if (!(ls >> name)) continue;
        // The range is checked while the values are still ints; 256 would wrap to 0 once narrowed
        // to uint8_t. Text after the third number is ignored.
        if (!(ls >> r >> g >> b) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
            error = path + ":" + std::to_string(lineNo) + ": expected <name> <r> <g> <b>";
            return false;
        }
        // The system names are already in the map, so a file line named "white" is rejected too.
        if (names_.count(name)) {
            error = path + ":" + std::to_string(lineNo) + ": colour '" + name + "' defined twice";
            return false;
        }
        // After 236 colours next_ is 246, the slot of sys_cream, so a 237th must stop here before
        // it overwrites that entry.
        if (next_ > 245) {
            error = path + ": more than 236 art colours";
            return false;
        }
        colours_[next_] = Colour{uint8_t(r), uint8_t(g), uint8_t(b)};
        // Indices follow file order, so inserting a line shifts every later art colour by one.
        names_[name] = uint8_t(next_++);
    }
    return true;
}

uint8_t ArtPalette::operator[](const std::string& name) const
{
    auto it = names_.find(name);
    if (it == names_.end()) {
        std::fprintf(stderr, "resgen: unknown colour '%s'\n", name.c_str());
        std::exit(1);
    }
    return it->second;
}
