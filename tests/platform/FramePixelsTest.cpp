// The frame's conversion to screen pixels: colour words, changed rectangles, the nearest scaler
// against a plain reference, and the sharp-bilinear scaler's sharpness and changed-area footprint.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/FramePixels.h"

namespace {

using framepixels::Rect;

// Builds the colour table through colourWords() itself. Red equals the index, so no two indices
// share a word and a wrong lookup cannot go unnoticed; index 10, for example, gives red 10, green
// 245 and blue 70.
std::array<uint32_t, 256> greyWords()
{
    // Index i shows a distinct colour per channel, so mix-ups of channels or indices show.
    std::array<uint8_t, 256 * 3> rgb{};
    for (int i = 0; i < 256; ++i) {
        rgb[3 * i] = uint8_t(i);
        // Blue wraps modulo 256: index 40 gives 280, stored as 24.
        rgb[3 * i + 1] = uint8_t(255 - i);
        rgb[3 * i + 2] = uint8_t(i * 7);
    }
    std::array<uint32_t, 256> words{};
    framepixels::colourWords(rgb.data(), words.data());
    return words;
}

// A 7 x 5 frame of distinct indices: odd sizes catch unrolled loops that miss a tail.
std::vector<uint8_t> smallFrame(int w = 7, int h = 5, int seed = 3)
{
    std::vector<uint8_t> f(size_t(w * h));
    // 37 is odd, so the values modulo 256 do not repeat within 256 pixels. With seed 3 the first
    // row starts 3, 40, 77, and pixel 7 wraps from 262 to 6.
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(seed + i * 37);
    return f;
}

TEST(ColourWords, RedGreenBlueFromHighToLow)
{
    // Just the first and last entries are filled. Word 1 must stay 0, which fails if the table is
    // not read in steps of three bytes, and the top byte of each word checked is 0.
    std::array<uint8_t, 256 * 3> rgb{};
    rgb[0] = 0x12, rgb[1] = 0x34, rgb[2] = 0x56;
    rgb[255 * 3] = 0xFF, rgb[255 * 3 + 1] = 0x00, rgb[255 * 3 + 2] = 0x80;
    std::array<uint32_t, 256> words{};
    framepixels::colourWords(rgb.data(), words.data());
    EXPECT_EQ(words[0], 0x00123456u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[255], 0x00FF0080u);
}

TEST(ChangedRect, BoundsEveryDifference)
{
    // The expected box is the smallest one around all touched pixels. For (5,1) and (1,3), x runs
    // from 1 to 5 and y from 1 to 3, hence {1, 1, 5, 3}: neither pixel alone is its top left
    // corner.
    struct Case {
        std::vector<std::pair<int, int>> touched;  // (x, y) pixels that differ
        Rect expected;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{{0, 0}}, {0, 0, 1, 1}},
        {{{6, 4}}, {6, 4, 1, 1}},                  // the last pixel
        {{{5, 1}, {1, 3}}, {1, 1, 5, 3}},          // corners of a box on different rows
        {{{3, 0}, {3, 4}}, {3, 0, 1, 5}},          // first and last row, same column
        {{{0, 2}, {6, 2}}, {0, 2, 7, 1}},          // first and last column, one row
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> a = smallFrame();
        std::vector<uint8_t> b = a;
        // XOR with a nonzero value changes the byte whatever it held, so each listed pixel really
        // differs.
        for (auto [x, y] : c.touched) b[size_t(y * 7 + x)] ^= 0x40;
        const Rect r = framepixels::changed(a.data(), b.data(), 7, 5);
        // For equal frames the rectangle only has to be empty; its position is left open.
        if (c.touched.empty()) {
            EXPECT_TRUE(r.empty());
            continue;
        }
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(ScaleNearest, MatchesBlockReferenceAndLeavesTheRestAlone)
{
    const auto words = greyWords();
    const std::vector<uint8_t> frame = smallFrame();
    const Rect areas[] = {{0, 0, 7, 5}, {2, 1, 4, 3}, {6, 4, 1, 1}, {0, 3, 7, 2}};
    // Colour words have a top byte of 0, so this filler cannot be mistaken for a written pixel.
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    for (int scale = 1; scale <= 4; ++scale) {
        for (const Rect& area : areas) {
            const size_t stride = size_t(7 * scale + 3);  // wider than the picture, as bitmap rows may be
            std::vector<uint32_t> out(stride * size_t(5 * scale), kUntouched);
            // The area is in source pixels, while the output pointer is the start of the whole
            // picture: the area's pixels land at their place in the full image, not at the start
            // of the buffer.
            framepixels::scaleNearest(frame.data(), 7, area, words.data(), scale, out.data(), stride);
            for (int y = 0; y < 5 * scale; ++y) {
                // Runs over the whole stride, so the three spare words at the end of each row are
                // checked to be untouched as well.
                for (int x = 0; x < int(stride); ++x) {
                    // The plain reference: integer division finds the source pixel of each output
                    // pixel. At scale 3, output (8, 4) comes from source (2, 1), which is frame
                    // index 1 * 7 + 2 = 9.
                    const int sx = x / scale, sy = y / scale;
                    const bool inside = x < 7 * scale && sx >= area.x && sx < area.x + area.width && sy >= area.y &&
                                        sy < area.y + area.height;
                    const uint32_t want = inside ? words[frame[size_t(sy * 7 + sx)]] : kUntouched;
                    ASSERT_EQ(out[size_t(y) * stride + size_t(x)], want)
                        << "scale " << scale << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(SharpBilinear, AnIntegerFactorIsNearestNeighbour)
{
    const auto words = greyWords();
    const std::vector<uint8_t> frame = smallFrame();
    for (int scale = 1; scale <= 3; ++scale) {
        // Both pictures use their width as stride, so the buffers hold no spare words and can be
        // compared as a whole.
        const int ow = 7 * scale, oh = 5 * scale;
        std::vector<uint32_t> nearest(size_t(ow * oh)), sharp(size_t(ow * oh));
        framepixels::scaleNearest(frame.data(), 7, {0, 0, 7, 5}, words.data(), scale, nearest.data(), size_t(ow));
        framepixels::scaleSharpBilinear(frame.data(), 7, 5, words.data(), ow, oh, {0, 0, ow, oh}, sharp.data(),
                                        size_t(ow));
        EXPECT_EQ(sharp, nearest) << "scale " << scale;
    }
}

TEST(SharpBilinear, BlendsOnlyAtTheSeamsBetweenSourcePixels)
{
    // Two flat halves scaled by 3.5: inside each half every pixel keeps its colour exactly; only
    // the columns where the halves meet are mixed, and no mixed colour leaves their range.
    constexpr int w = 8, h = 2, ow = 28, oh = 7;
    std::vector<uint8_t> frame(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frame[size_t(y * w + x)] = x < 4 ? 10 : 200;
    std::array<uint32_t, 256> words{};
    // Black and a grey with three equal channels: every correct blend of them is grey too, which
    // the channel comparison below relies on.
    words[10] = 0x000000;
    words[200] = 0xC8C8C8;
    std::vector<uint32_t> out(size_t(ow * oh));
    framepixels::scaleSharpBilinear(frame.data(), w, h, words.data(), ow, oh, {0, 0, ow, oh}, out.data(), size_t(ow));
    int mixedColumns = 0;
    for (int x = 0; x < ow; ++x) {
        const uint32_t c = out[size_t(x)];
        // All source rows are alike, so the output rows must be too; once that holds, checking the
        // colours of the first row is enough.
        for (int y = 1; y < oh; ++y) ASSERT_EQ(out[size_t(y * ow + x)], c) << "rows of one colour differ";
        // The halves meet at source column 4, which is output 4 * 3.5 = 14. Columns 12 to 15
        // around it may mix, and the others must keep their exact colour.
        if (x < 12) {
            EXPECT_EQ(c, 0x000000u) << x;
        }
        if (x > 15) {
            EXPECT_EQ(c, 0xC8C8C8u) << x;
        }
        if (c != 0 && c != 0xC8C8C8u) {
            ++mixedColumns;
            EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);  // grey stays grey: no channel overflowed
        }
    }
    // At least one mixed column shows that the seam is blended at all. The band of 3.5 / 3, about
    // 1.17 pixels, centred on 14 holds the pixel centres 13.5 and 14.5, hence two at most.
    EXPECT_GE(mixedColumns, 1);
    EXPECT_LE(mixedColumns, 2);  // a seam one prescaled texel wide: 3.5 / 3 output pixels
}

TEST(SharpBilinear, FootprintHoldsEveryOutputPixelAChangeAffects)
{
    const auto words = greyWords();
    const int sizes[][2] = {{29, 17}, {30, 23}, {44, 31}, {60, 21}};  // 2.x, 3.x, 4.x, mixed factors
    const Rect changes[] = {{0, 0, 1, 1}, {6, 4, 1, 1}, {3, 2, 2, 2}, {0, 4, 7, 1}};
    const std::vector<uint8_t> before = smallFrame();
    for (const auto& size : sizes) {
        const int ow = size[0], oh = size[1];
        std::vector<uint32_t> a(size_t(ow * oh)), b(size_t(ow * oh));
        // The unchanged frame is drawn once per size. Buffer b can be reused for every change
        // because each drawing covers the whole output.
        framepixels::scaleSharpBilinear(before.data(), 7, 5, words.data(), ow, oh, {0, 0, ow, oh}, a.data(), size_t(ow));
        for (const Rect& change : changes) {
            std::vector<uint8_t> after = before;
            // The XOR gives every pixel of the change another index, and in this table another
            // index means another colour.
            for (int y = change.y; y < change.y + change.height; ++y)
                for (int x = change.x; x < change.x + change.width; ++x) after[size_t(y * 7 + x)] ^= 0x55;
            framepixels::scaleSharpBilinear(after.data(), 7, 5, words.data(), ow, oh, {0, 0, ow, oh}, b.data(),
                                            size_t(ow));
            const Rect f = framepixels::sharpBilinearFootprint(change, 7, 5, ow, oh);
            for (int y = 0; y < oh; ++y) {
                for (int x = 0; x < ow; ++x) {
                    // The check goes one way: a footprint larger than needed passes, one too small
                    // fails. Redrawing just a footprint that is too small would leave old colours
                    // on screen outside it.
                    if (a[size_t(y * ow + x)] == b[size_t(y * ow + x)]) continue;
                    ASSERT_TRUE(x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height)
                        << ow << "x" << oh << ": " << x << "," << y << " outside the footprint";
                }
            }
        }
    }
}

TEST(SharpBilinear, WritesOnlyTheRowsAskedFor)
{
    const auto words = greyWords();
    const std::vector<uint8_t> frame = smallFrame();
    constexpr int ow = 25, oh = 18;
    std::vector<uint32_t> all(size_t(ow * oh)), some(size_t(ow * oh), 0xDEADBEEF);
    framepixels::scaleSharpBilinear(frame.data(), 7, 5, words.data(), ow, oh, {0, 0, ow, oh}, all.data(), size_t(ow));
    // Here the area is in output pixels, unlike in scaleNearest(): rows 5 to 10 of 18. The output
    // pointer is again the start of the whole picture.
    framepixels::scaleSharpBilinear(frame.data(), 7, 5, words.data(), ow, oh, {0, 5, ow, 6}, some.data(), size_t(ow));
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            // The rows asked for must equal those of the full drawing, including the first and
            // last of them, so the blending there may not depend on where the area was cut.
            const uint32_t want = y >= 5 && y < 11 ? all[size_t(y * ow + x)] : 0xDEADBEEF;
            ASSERT_EQ(some[size_t(y * ow + x)], want) << x << "," << y;
        }
    }
}

}  // namespace
