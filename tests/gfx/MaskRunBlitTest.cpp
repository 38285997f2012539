// Collision masks, run tables and the three paths of the blitter with every clipped edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/Image.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t T = kTransparentIndex;

// An image of the given size whose pixels come from f(x, y).
template <typename F>
std::unique_ptr<Image> makeImage(int w, int h, F f)
{
    auto img = std::make_unique<Image>();
    img->resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->pixels[size_t(y) * w + x] = uint8_t(f(x, y));
    img->updateTransparency();
    return img;
}

bool maskBit(const Image& img, int s, int y, int m, int k)
{
    return (img.masks[s][size_t(y) * img.maskRowBytes + m] >> k) & 1;
}

TEST(Masks, TenWideImage)
{
    auto img = makeImage(10, 2, [](int x, int y) { return y == 0 && (x == 1 || x == 9) ? 5 : T; });
    img->buildMasks();
    ASSERT_EQ(img->maskRowBytes, 3);
    for (int s = 0; s < 8; ++s) ASSERT_EQ(img->masks[s].size(), 6u);
    EXPECT_EQ(img->masks[1][0], 0x01);  // pixel 1 in bit 0 of byte 0
    EXPECT_EQ(img->masks[1][1], 0x01);  // pixel 9 in bit 0 of byte 1
    EXPECT_EQ(img->masks[1][2], 0x00);
    EXPECT_EQ(img->masks[0][0], 0x02);
    EXPECT_EQ(img->masks[0][1], 0x02);
    for (int s = 0; s < 8; ++s)
        for (int m = 0; m < 3; ++m) EXPECT_EQ(img->masks[s][3 + m], 0) << "row 1 is transparent";
}

TEST(Masks, EveryShiftHoldsTheOpaquePixelsMovedLeft)
{
    for (int w : {1, 7, 8, 9, 16, 17, 64}) {
        SCOPED_TRACE(w);
        auto img = makeImage(w, 3, [](int x, int y) { return (x * 7 + y * 3) % 4 == 0 ? T : 1; });
        img->buildMasks();
        const int rowBytes = (w + 7) / 8 + 1;
        ASSERT_EQ(img->maskRowBytes, rowBytes);
        for (int s = 0; s < 8; ++s)
            for (int y = 0; y < 3; ++y)
                for (int m = 0; m < rowBytes; ++m)
                    for (int k = 0; k < 8; ++k) {
                        const int x = s + 8 * m + k;
                        const bool opaque = x < w && img->pixelAt(x, y) != T;
                        ASSERT_EQ(maskBit(*img, s, y, m, k), opaque) << "s=" << s << " y=" << y << " x=" << x;
                    }
    }
}

TEST(RunTable, RowsAlternateStartingTransparent)
{
    // One image, one row per case, so that the rows' tables follow each other.
    constexpr int W = 45;
    auto row = [](std::initializer_list<std::pair<uint8_t, int>> spans) {
        Bytes r;
        for (auto [v, n] : spans) r.insert(r.end(), size_t(n), v);
        return r;
    };
    const std::pair<Bytes, std::vector<int32_t>> rows[] = {
        {row({{T, 2}, {7, 2}, {T, 41}}), {2, 2, 41}},
        {row({{7, 3}, {T, 42}}), {0, 3, 42}},
        {row({{T, W}}), {W}},
        {row({{7, W}}), {0, W}},
        {row({{T, 44}, {7, 1}}), {44, 1}},
        {row({{7, 1}, {T, 1}, {8, 43}}), {0, 1, 1, 43}},
    };
    auto img = makeImage(W, int(std::size(rows)), [&](int x, int y) { return rows[y].first[size_t(x)]; });
    img->buildRunTable();
    std::vector<int32_t> expected;
    for (const auto& r : rows) expected.insert(expected.end(), r.second.begin(), r.second.end());
    EXPECT_EQ(img->runTable, expected);
}

TEST(RunTable, BuiltOnlyWithinAQuarterOfThePixelCount)
{
    // 8 pixels: at most 2 runs.
    auto two = makeImage(8, 1, [](int x, int) { return x < 4 ? T : 7; });
    two->buildRunTable();
    EXPECT_EQ(two->runTable, (std::vector<int32_t>{4, 4}));
    auto three = makeImage(8, 1, [](int x, int) { return x == 7 ? T : 7; });
    three->buildRunTable();
    EXPECT_FALSE(three->hasRunTable());
    // 12 pixels: at most 3 runs.
    auto atBound = makeImage(12, 1, [](int x, int) { return x / 4 == 1 ? 7 : T; });
    atBound->buildRunTable();
    EXPECT_EQ(atBound->runTable, (std::vector<int32_t>{4, 4, 4}));
    auto overBound = makeImage(12, 1, [](int x, int) { return (x / 3) % 2 ? 7 : T; });
    overBound->buildRunTable();
    EXPECT_FALSE(overBound->hasRunTable());
    // Rebuilding after the pixels changed replaces the old table.
    two->pixels[7] = T;
    two->buildRunTable();
    EXPECT_FALSE(two->hasRunTable());
}

// The expected destination: every source pixel that lands inside and is not 253 is copied.
Bytes reference(const Image& dst, const Image& src, int x, int y)
{
    Bytes out(dst.pixels, dst.pixels + dst.pixelCount);
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            const int dx = x + sx, dy = y + sy;
            const uint8_t p = src.pixelAt(sx, sy);
            if (dx >= 0 && dy >= 0 && dx < dst.width && dy < dst.height && (p != T || !src.hasTransparency))
                out[size_t(dy) * dst.width + dx] = p;
        }
    return out;
}

enum class Kind { Opaque, RunTable, PerPixel };

std::unique_ptr<Image> sprite(Kind kind, int w, int h)
{
    auto img = makeImage(w, h, [&](int x, int y) {
        const bool hole = x < 2 || x >= w - 2 || y == 1 || (x == 5 && y > h - 4);
        if (kind != Kind::Opaque && hole) return int(T);
        return 10 + (x * 3 + y * 11) % 200;
    });
    if (kind == Kind::RunTable) {
        img->buildRunTable();
        EXPECT_TRUE(img->hasRunTable());
    }
    return img;
}

TEST(Blit, EveryPathAtEveryEdgeMatchesTheDefinition)
{
    // Widths on both sides of the blitter's 16-byte blocks.
    for (int SW : {16, 37, 70}) {
        constexpr int W = 80, H = 30, SH = 12;
        const std::pair<const char*, std::pair<int, int>> places[] = {
            {"inside", {5, 6}},
            {"left edge", {-5, 3}},
            {"right overhang", {W - SW + 4, 3}},
            {"top edge", {6, -4}},
            {"bottom edge", {6, H - 3}},
            {"corner top-left", {-3, -2}},
            {"corner bottom-right", {W - 2, H - 2}},
            {"flush right and bottom", {W - SW, H - SH}},
            {"above by one", {3, -SH - 1}},
            {"touching above", {3, -SH}},
            {"left of", {-SW - 1, 3}},
            {"touching left", {-SW, 3}},
            {"right of", {W, 3}},
            {"below", {3, H}},
        };
        for (Kind kind : {Kind::Opaque, Kind::RunTable, Kind::PerPixel}) {
            auto src = sprite(kind, SW, SH);
            for (const auto& [name, pos] : places) {
                SCOPED_TRACE(std::string(name) + " kind " + std::to_string(int(kind)));
                auto dst = makeImage(W, H, [](int x, int y) { return 200 + (x + y) % 3; });
                const Bytes expected = reference(*dst, *src, pos.first, pos.second);
                dst->blit(*src, pos.first, pos.second);
                EXPECT_EQ(Bytes(dst->pixels, dst->pixels + dst->pixelCount), expected) << "width " << SW;
            }
        }
    }
}

TEST(Blit, NothingDrawnOutside)
{
    auto src = sprite(Kind::Opaque, 6, 5);
    for (auto [x, y] : {std::pair{0, -6}, std::pair{0, -5}, std::pair{-6, 0}, std::pair{20, 0}, std::pair{0, 10}}) {
        auto dst = makeImage(20, 10, [](int, int) { return 1; });
        dst->blit(*src, x, y);
        EXPECT_EQ(Bytes(dst->pixels, dst->pixels + 200), Bytes(200, 1)) << x << "," << y;
    }
}

TEST(Blit, WideBackgroundIntoFrameBuffer)
{
    auto background = makeImage(424, 300, [](int x, int y) { return (x * 5 + y) % 253; });
    ASSERT_FALSE(background->hasTransparency);
    auto screen = makeImage(420, 300, [](int, int) { return T; });
    screen->blit(*background, 0, 0);
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(std::memcmp(screen->pixels + y * 420, background->pixels + y * 424, 420), 0) << y;
}

// A run table that claims every row is opaque tells which path drew: the run-table path copies the
// 253 pixels, the per-pixel path skips them. The run table is used only unclipped at left, right
// and top, and only when it has fewer runs than the keyed copy has 16-pixel blocks.
TEST(Blit, RunTablePathOnlyWithoutClippingAtLeftRightOrTopAndWhenItSavesWork)
{
    constexpr int W = 60, H = 20, SW = 40, SH = 6;  // 3 blocks a row
    struct Case {
        int x, y;
        int runsPerRow;  // the claimed row: one transparent run of 0, then opaque runs of 1 or all
        bool runPath;
    };
    const Case cases[] = {
        {4, 4, 2, true},           {W - SW, H - SH, 2, true}, {4, H - 2, 2, true},  // bottom clip keeps it
        {-1, 4, 2, false},         {W - SW + 1, 4, 2, false}, {4, -1, 2, false},
        {4, 4, 4, false},  // four runs a row against three blocks: the keyed copy is cheaper
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " runs " + std::to_string(c.runsPerRow));
        auto src = makeImage(SW, SH, [](int x, int) { return x % 2 ? T : 9; });
        src->runTable.clear();
        for (int r = 0; r < SH; ++r) {
            if (c.runsPerRow == 2) {
                src->runTable.insert(src->runTable.end(), {0, SW});
            } else {
                src->runTable.insert(src->runTable.end(), {0, SW / 2, 0, SW - SW / 2});
            }
        }
        auto dst = makeImage(W, H, [](int, int) { return 1; });
        dst->blit(*src, c.x, c.y);
        // Source column 3 is transparent; look at it in the first visible row.
        const int dx = c.x + 3, dy = std::max(c.y, 0);
        ASSERT_TRUE(dx >= 0 && dx < W && dy >= 0 && dy < H);
        EXPECT_EQ(dst->pixelAt(dx, dy), c.runPath ? T : 1);
        // Bottom-clipped rows are never visited.
        if (c.y + SH > H) {
            EXPECT_EQ(dst->pixels[size_t(H - 1) * W + c.x], 9);
        }
    }
}

// Every way through the blitter draws the same: the derived tables change the speed, not the picture.
TEST(Blit, RowSpansRunsAndThePlainKeyedCopyAgree)
{
    // Clear rows, solid rows, rows with clear pixels inside and rows clear at both ends; 37 wide so
    // that no row is a whole number of 16-pixel blocks.
    auto pattern = [](int x, int y) {
        switch (y % 4) {
        case 0: return int(T);
        case 1: return x >= 3 && x < 30 ? 20 + x : int(T);
        case 2: return (x / 5) % 2 ? 40 + y : int(T);
        default: return 60 + x % 7;
        }
    };
    auto plain = makeImage(37, 12, pattern);
    auto derived = makeImage(37, 12, pattern);
    derived->buildRunTable();
    ASSERT_FALSE(derived->rowSpans.empty());
    for (auto [x, y] : {std::pair{5, 4}, std::pair{-4, 3}, std::pair{40, 2}, std::pair{6, -5}, std::pair{3, 30},
                        std::pair{-10, -3}, std::pair{50, 33}}) {
        auto a = makeImage(80, 40, [](int x, int y) { return (x + y) % 9; });
        auto b = makeImage(80, 40, [](int x, int y) { return (x + y) % 9; });
        a->blit(*plain, x, y);
        b->blit(*derived, x, y);
        EXPECT_EQ(Bytes(a->pixels, a->pixels + 3200), Bytes(b->pixels, b->pixels + 3200)) << x << "," << y;
    }
}

TEST(Blit, CaptionOverhangingTheRightEdgeSkipsTransparentPixels)
{
    auto caption = makeImage(424, 300, [](int x, int y) { return (x / 10 + y / 10) % 2 ? 40 : T; });
    caption->buildRunTable();
    ASSERT_TRUE(caption->hasRunTable());
    auto screen = makeImage(420, 300, [](int, int) { return 7; });
    const Bytes expected = reference(*screen, *caption, 0, 0);
    screen->blit(*caption, 0, 0);
    EXPECT_EQ(Bytes(screen->pixels, screen->pixels + screen->pixelCount), expected);
}

TEST(Blit, IntoAndFromEmptyImages)
{
    Image empty(12345);  // no such resource: 0 x 0, no pixels
    auto dst = makeImage(4, 4, [](int, int) { return 1; });
    dst->blit(empty, 0, 0);
    empty.blit(*dst, 0, 0);
    EXPECT_EQ(Bytes(dst->pixels, dst->pixels + 16), Bytes(16, 1));
}

}  // namespace
