// Lettering written into the picture from a frame set that holds one glyph a Latin-1 code: the
// texts the game puts on its signs at run time, in whatever language the player chose.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "gfx/FrameSet.h"

class SignText {
public:
    // Frame i of `resourceId` is the glyph of code firstCode + i, its gap after it included.
    SignText(int resourceId, int firstCode);
    bool ok() const { return glyphs_.count() > 0; }
    int height();
    // Width of a line in pixels; codes without a glyph take none.
    int width(std::string_view latin1);
    // Lines no wider than maxWidth, broken at spaces; a word wider than that stands alone.
    std::vector<std::string> wrap(std::string_view latin1, int maxWidth);
    // Draws the line with its top-left corner at (x, y), clipped by the target.
    void draw(Image& target, std::string_view latin1, int x, int y);

private:
    Image* glyph(unsigned char code);
    FrameSet glyphs_;
    int firstCode_;
};
