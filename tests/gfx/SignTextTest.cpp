// Sign lettering: widths from the glyph frames, breaking at spaces, and drawing with the glyphs'
// clear pixels left as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GfxFixtures.h"
#include "gfx/SignText.h"

using gfxtest::Bytes;

namespace {

// Glyphs up to 'B': a clear 2-wide space, 'A' 3 wide in colour 1 with a clear gap column, 'B' 4
// wide in colour 2; 'C' and beyond have none.
class SignTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bytes a(3 * 2, 1);
        a[2] = a[5] = kTransparentIndex;
        // Frame i is code ' ' + i; the codes between the space and 'A' are one clear pixel wide.
        std::vector<Bytes> frames{gfxtest::record(2, 2, Bytes(4, kTransparentIndex))};
        for (int code = '!'; code < 'A'; ++code) frames.push_back(gfxtest::record(1, 2, Bytes(2, kTransparentIndex)));
        frames.push_back(gfxtest::record(3, 2, a));
        frames.push_back(gfxtest::record(4, 2, Bytes(8, 2)));
        res.add(ResourceType::RcData, 288, gfxtest::frameSetResource(int(frames.size()), frames));
    }
    gfxtest::ResourceFixture res;
};

TEST_F(SignTextTest, WidthCountsEveryGlyphAndSkipsCodesWithout)
{
    SignText text(288, ' ');
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.height(), 2);
    EXPECT_EQ(text.width("AB"), 7);
    EXPECT_EQ(text.width("A B"), 9);
    EXPECT_EQ(text.width("ACB\xC4"), 7);  // no glyph, no room
    EXPECT_EQ(text.width(""), 0);
}

TEST_F(SignTextTest, WrapBreaksAtSpacesWithinTheWidth)
{
    SignText text(288, ' ');
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"AB AB", 16, {"AB AB"}},           // 7 + 2 + 7 fits
        {"AB AB", 15, {"AB", "AB"}},
        {"A  B", 20, {"A B"}},               // runs of spaces count once
        {"BBBB A", 6, {"BBBB", "A"}},         // a word wider than the line stands alone
        {" A ", 10, {"A"}},
        {"", 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(text.wrap(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST_F(SignTextTest, DrawPutsGlyphsSideBySideKeepingWhatTheirClearPixelsCover)
{
    SignText text(288, ' ');
    Image target;
    target.resize(10, 3);
    for (int i = 0; i < target.pixelCount; ++i) target.pixels[i] = 9;
    text.draw(target, "AB", 1, 1);
    const std::vector<uint8_t> row1(target.pixels + 10, target.pixels + 20);
    EXPECT_EQ(row1, (std::vector<uint8_t>{9, 1, 1, 9, 2, 2, 2, 2, 9, 9}));
    EXPECT_EQ(target.pixels[1], 9);  // row 0 untouched
    text.draw(target, "BBB", 6, 0);  // clipped at the right edge
    EXPECT_EQ(target.pixels[9], 2);
}

}  // namespace
