// Run-time lettering from a glyph frame set.
#include "gfx/SignText.h"

// width(), wrap() and draw() look characters up through glyph(), so a code without a frame takes
// no room either measured or drawn.
SignText::SignText(int resourceId, int firstCode) : firstCode_(firstCode) { glyphs_.load(resourceId); }

Image* SignText::glyph(unsigned char code)
{
    // With firstCode_ 32, 'A' (65) is frame 33; codes below firstCode_ give a negative index and
    // no glyph.
    const int index = int(code) - firstCode_;
    if (index < 0 || index >= glyphs_.count()) return nullptr;
    return glyphs_.frame(index);
}

int SignText::height()
{
    Image* g = glyph(' ');
    // Without a glyph for the space, the first frame sets the line height; an empty set gives 0.
    if (!g && ok()) g = glyphs_.frame(0);
    return g ? g->height : 0;
}

int SignText::width(std::string_view latin1)
{
    int w = 0;
    for (char c : latin1)
        if (Image* g = glyph(static_cast<unsigned char>(c))) w += g->width;
    return w;
}

std::vector<std::string> SignText::wrap(std::string_view latin1, int maxWidth)
{
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < latin1.size()) {
        const size_t space = latin1.find(' ', at);
        const std::string_view word = latin1.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
        at = space == std::string_view::npos ? latin1.size() : space + 1;
        // Leading, trailing and repeated spaces yield empty words, so a run of them shrinks to
        // one.
        if (word.empty()) continue;
        const std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
        // Words of 30 and 20 pixels with a 5-pixel space make 55, which breaks at maxWidth 50.
        if (!line.empty() && width(longer) > maxWidth) {
            lines.push_back(line);
            line = std::string(word);
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void SignText::draw(Image& target, std::string_view latin1, int x, int y)
{
    for (char c : latin1) {
        Image* g = glyph(static_cast<unsigned char>(c));
        if (!g) continue;
        target.blit(*g, x, y);
        x += g->width;
    }
}
