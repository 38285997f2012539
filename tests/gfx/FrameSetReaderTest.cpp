// Frame sets: loading, frame selection and drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "GfxFixtures.h"
#include "gfx/FrameSet.h"
#include "gfx/ScreenImage.h"

using gfxtest::Bytes;

namespace {

// A record of one colour. For example, solid(2, 2, 1) is the 12-byte header, the escape byte 0 and
// the single run 0, 1, 4: 16 bytes.
Bytes solid(int w, int h, uint8_t v) { return gfxtest::record(w, h, Bytes(size_t(w) * h, v)); }

TEST(FrameSetLoad, FramesInOrderWithMasksAndRunTables)
{
    gfxtest::ResourceFixture res;
    Bytes sprite(8 * 8, 253);
    // Rows 2 to 5 become opaque, the rest stays transparent. That makes 4 x 1 + 4 x 2 = 12 runs,
    // within the limit of a quarter of the 64 pixels, so a run table gets built.
    for (int i = 16; i < 48; ++i) sprite[size_t(i)] = 4;
    // The middle record uses escape byte 1 and its neighbours 0, so the escape byte has to be read
    // anew for each record.
    res.add(ResourceType::RcData, 282, gfxtest::frameSetResource(3, {solid(8, 2, 1), gfxtest::record(8, 8, sprite, 1), solid(16, 4, 2)}));
    FrameSet set;
    ASSERT_TRUE(set.load(282));
    ASSERT_EQ(set.count(), 3);
    EXPECT_EQ(set.currentIndex(), 2);  // each append selects the new frame
    EXPECT_EQ(set.frame(0)->height, 2);
    EXPECT_EQ(set.frame(1)->height, 8);
    EXPECT_EQ(set.frame(2)->pixelAt(2, 2), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(set.frame(i)->hasMasks()) << i;
        EXPECT_TRUE(set.frame(i)->hasRunTable()) << i;
    }
}

TEST(FrameSetLoad, CountBeyondTheRecordsStopsAtTheEndOfTheData)
{
    gfxtest::ResourceFixture res;
    res.add(ResourceType::RcData, 283, gfxtest::frameSetResource(15, {solid(2, 2, 1), solid(2, 2, 2)}));
    res.add(ResourceType::RcData, 284, gfxtest::frameSetResource(5, {}));
    FrameSet set;
    ASSERT_TRUE(set.load(283));
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(set.frame(1)->pixelAt(0, 0), 2);
    // Loading again replaces the frames. A resource without records still loads, and leaves
    // neither frames nor a selection.
    ASSERT_TRUE(set.load(284));
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.currentFrame(), nullptr);
}

TEST(FrameSetLoad, UnreadableRecordKeepsItsSlotAndDrawsNothing)
{
    gfxtest::ResourceFixture res;
    Bytes bad = solid(2, 2, 3);
    // Breaks the first byte of the magic, so the second record cannot be read.
    bad[0] = 'X';
    res.add(ResourceType::RcData, 280, gfxtest::frameSetResource(2, {solid(2, 2, 1), bad}));
    FrameSet set;
    ASSERT_TRUE(set.load(280));
    ASSERT_EQ(set.count(), 2);
    Image* broken = set.frame(1);
    // 16 is the width of a default-constructed Image, which stands in the slot so that frame
    // numbers still match the resource.
    EXPECT_EQ(broken->width, 16);
    Image dst;
    dst.resize(20, 20);
    std::memset(dst.pixels, 6, 400);
    dst.blit(*broken, 0, 0);
    EXPECT_EQ(Bytes(dst.pixels, dst.pixels + 400), Bytes(400, 6));
    // The masks are all zero too, so the placeholder has no opaque pixel to collide with.
    for (const auto& m : broken->masks) EXPECT_EQ(m, Bytes(m.size(), 0));
}

TEST(FrameSetLoad, MissingResourceLeavesTheSetAsItWas)
{
    gfxtest::ResourceFixture res;
    res.add(ResourceType::RcData, 280, gfxtest::frameSetResource(2, {solid(2, 2, 1), solid(2, 2, 2)}));
    // The bytes are a valid frame set, so the resource type is the only reason to refuse it.
    res.add(ResourceType::Bitmap, 281, gfxtest::frameSetResource(1, {solid(2, 2, 1)}));
    FrameSet set;
    ASSERT_TRUE(set.load(280));
    Image* current = set.frame(1);
    EXPECT_FALSE(set.load(999));
    EXPECT_FALSE(set.load(281));  // only RCDATA holds images
    EXPECT_EQ(set.count(), 2);
    // The same pointer as before, so the frames were neither replaced nor reselected.
    EXPECT_EQ(set.currentFrame(), current);
}

TEST(FrameSetSelect, SixteenBitIndexAndOutOfRangeToZero)
{
    FrameSet set;
    set.select(0);  // no frame array yet: nothing happens
    EXPECT_EQ(set.currentFrame(), nullptr);
    EXPECT_EQ(set.frame(1), nullptr);
    for (int i = 0; i < 2; ++i) set.append(std::make_unique<Image>());
    // Only the low 16 bits count, read as unsigned: 65537 and -65535 both give 1, while -1 gives
    // 65535, which is out of range and falls back to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 0}, {65536 + 1, 1}, {65536, 0}, {-1, 0}, {-65535, 1}};
    for (auto [index, selected] : cases) {
        // Selects the other frame first, so a select() that did nothing would show.
        set.select(1 - selected);
        set.select(index);
        EXPECT_EQ(set.currentIndex(), selected) << index;
        EXPECT_EQ(set.currentFrame(), set.frame(selected)) << index;
    }
}

TEST(FrameSetSelect, NothingAfterLoadClearedTheFrames)
{
    gfxtest::ResourceFixture res;
    res.add(ResourceType::RcData, 290, gfxtest::frameSetResource(0, {}));
    FrameSet set;
    set.append(std::make_unique<Image>());
    ASSERT_TRUE(set.load(290));
    // Out-of-range indices fall back to 0, but in an empty set 0 is out of range as well.
    set.select(0);
    EXPECT_EQ(set.currentFrame(), nullptr);
    ScreenImage screen;
    screen.resize(4, 4);
    std::memset(screen.pixels, 1, 16);
    set.drawFrame(screen, 0, 0, 0);  // empty set: draws nothing, does not crash
    EXPECT_EQ(Bytes(screen.pixels, screen.pixels + 16), Bytes(16, 1));
}

TEST(FrameSetDraw, DrawsTheSelectedFrameOnTheScreen)
{
    gfxtest::ResourceFixture res;
    res.add(ResourceType::RcData, 280, gfxtest::frameSetResource(2, {solid(2, 2, 1), solid(2, 2, 2)}));
    FrameSet digits;
    ASSERT_TRUE(digits.load(280));
    ScreenImage screen;
    screen.resize(6, 4);
    std::memset(screen.pixels, 0, 24);
    digits.drawFrame(screen, 1, 1, 0);
    // 65537 wraps to frame 1. Drawing also selects the frame, as the next check shows.
    digits.drawFrame(screen, 3, 1, 65537);
    EXPECT_EQ(digits.currentIndex(), 1);
    // Six pixels a row: row 1 is 0, 1, 1, 2, 2, 0, with frame 0 at x = 1 and frame 1 right beside
    // it at x = 3.
    const Bytes expected{0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(screen.pixels, screen.pixels + 24), expected);
}

}  // namespace
