// Frame sets, the byte reader and the image node.
#include <gtest/gtest.h>

#include <cstring>

#include "GfxFixtures.h"
#include "gfx/ByteReader.h"
#include "gfx/FrameSet.h"
#include "gfx/ImageNode.h"
#include "gfx/ScreenImage.h"

using gfxtest::Bytes;

namespace {

Bytes solid(int w, int h, uint8_t v) { return gfxtest::record(w, h, Bytes(size_t(w) * h, v)); }

TEST(FrameSetLoad, FramesInOrderWithMasksAndRunTables)
{
    gfxtest::ResourceFixture res;
    Bytes sprite(8 * 8, 253);
    for (int i = 16; i < 48; ++i) sprite[size_t(i)] = 4;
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
    ASSERT_TRUE(set.load(284));
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.currentFrame(), nullptr);
}

TEST(FrameSetLoad, UnreadableRecordKeepsItsSlotAndDrawsNothing)
{
    gfxtest::ResourceFixture res;
    Bytes bad = solid(2, 2, 3);
    bad[0] = 'X';
    res.add(ResourceType::RcData, 280, gfxtest::frameSetResource(2, {solid(2, 2, 1), bad}));
    FrameSet set;
    ASSERT_TRUE(set.load(280));
    ASSERT_EQ(set.count(), 2);
    Image* broken = set.frame(1);
    EXPECT_EQ(broken->width, 16);
    Image dst;
    dst.resize(20, 20);
    std::memset(dst.pixels, 6, 400);
    dst.blit(*broken, 0, 0);
    EXPECT_EQ(Bytes(dst.pixels, dst.pixels + 400), Bytes(400, 6));
    for (const auto& m : broken->masks) EXPECT_EQ(m, Bytes(m.size(), 0));
}

TEST(FrameSetLoad, MissingResourceLeavesTheSetAsItWas)
{
    gfxtest::ResourceFixture res;
    res.add(ResourceType::RcData, 280, gfxtest::frameSetResource(2, {solid(2, 2, 1), solid(2, 2, 2)}));
    res.add(ResourceType::Bitmap, 281, gfxtest::frameSetResource(1, {solid(2, 2, 1)}));
    FrameSet set;
    ASSERT_TRUE(set.load(280));
    Image* current = set.frame(1);
    EXPECT_FALSE(set.load(999));
    EXPECT_FALSE(set.load(281));  // only RCDATA holds images
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(set.currentFrame(), current);
}

TEST(FrameSetSelect, SixteenBitIndexAndOutOfRangeToZero)
{
    FrameSet set;
    set.select(0);  // no frame array yet: nothing happens
    EXPECT_EQ(set.currentFrame(), nullptr);
    EXPECT_EQ(set.frame(1), nullptr);
    for (int i = 0; i < 2; ++i) set.append(std::make_unique<Image>());
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 0}, {65536 + 1, 1}, {65536, 0}, {-1, 0}, {-65535, 1}};
    for (auto [index, selected] : cases) {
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
    set.select(0);
    EXPECT_EQ(set.currentFrame(), nullptr);
    ScreenImage screen;
    screen.resize(4, 4);
    std::memset(screen.pixels, 1, 16);
    set.drawFrame(0, 0, 0);  // empty set: draws nothing, does not crash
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
    digits.drawFrame(1, 1, 0);
    digits.drawFrame(3, 1, 65537);
    EXPECT_EQ(digits.currentIndex(), 1);
    const Bytes expected{0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(screen.pixels, screen.pixels + 24), expected);
}

TEST(ByteReaderFile, EmptyFailsOneByteReadsOnce)
{
    gfxtest::TempCwd dir;
    dir.write("empty", {});
    dir.write("one", {0x5A});
    ByteReader r;
    EXPECT_FALSE(r.open(std::string("empty")));
    EXPECT_FALSE(r.open(std::string("missing")));
    EXPECT_FALSE(r.open(std::string(dir.path("").string())));  // a directory is no file
    ASSERT_TRUE(r.open(std::string("one")));
    EXPECT_EQ(r.size(), 1);
    EXPECT_FALSE(r.endFlag());
    EXPECT_EQ(r.readByte(), 0x5A);
    EXPECT_FALSE(r.endFlag());
    EXPECT_EQ(r.readByte(), 0);
    EXPECT_TRUE(r.endFlag());
    EXPECT_EQ(r.position(), 1);
    r.reset();
    EXPECT_FALSE(r.endFlag());
    EXPECT_EQ(r.readByte(), 0x5A);
}

TEST(ByteReaderFile, ResourceWinsOverAFileOfTheSameName)
{
    gfxtest::TempCwd dir;
    gfxtest::ResourceFixture res;
    const uint8_t* resBytes = res.add(ResourceType::RcData, 239, Bytes{'M', 'T', 'h', 'd'}).data();
    res.add(ResourceType::Wave, 240, Bytes{'R', 'I'});
    dir.write("239", {'F', 'I', 'L', 'E'});
    dir.write("240", {'F'});
    ByteReader r;
    ASSERT_TRUE(r.open(std::string("239")));
    EXPECT_EQ(r.current(), resBytes);  // borrowed, not copied
    ASSERT_TRUE(r.open(std::string("240")));  // no RCDATA 240: the file
    EXPECT_EQ(r.readByte(), 'F');
    ASSERT_TRUE(r.open(239));
    EXPECT_EQ(r.current(), resBytes);
    EXPECT_FALSE(r.open(240));  // a numeric id never names a file
    EXPECT_EQ(r.current(), resBytes);  // a failed open keeps what the reader held
}

TEST(ByteReaderFile, ReopenReplacesOwnedBytesAndFailedOpenKeepsThem)
{
    gfxtest::TempCwd dir;
    dir.write("a", {1, 2, 3});
    dir.write("b", {9});
    ByteReader r;
    ASSERT_TRUE(r.open(std::string("a")));
    r.readByte();
    EXPECT_FALSE(r.open(std::string("nope")));
    EXPECT_EQ(r.size(), 3);
    EXPECT_EQ(r.readByte(), 2);
    ASSERT_TRUE(r.open(std::string("b")));
    EXPECT_EQ(r.position(), 0);
    EXPECT_EQ(r.size(), 1);
    EXPECT_EQ(r.readByte(), 9);
}

TEST(ByteReaderBytes, MatchStringIncludesTheTerminator)
{
    const uint8_t magic[] = {0x68, 0x67, 0x66, 0x2F, 0x72, 0x6C, 0x65, 0x00, 0x01};
    const uint8_t noTerminator[] = {0x68, 0x67, 0x66, 0x2F, 0x72, 0x6C, 0x65, 0x58, 0x00};
    const uint8_t tooShort[] = {0x68, 0x67, 0x66, 0x2F, 0x72, 0x6C, 0x65};
    ByteReader r;
    r.openBytes(magic, sizeof magic);
    EXPECT_TRUE(r.matchString("hgf/rle"));
    EXPECT_EQ(r.position(), 8);
    EXPECT_EQ(r.current(), magic + 8);
    EXPECT_FALSE(r.matchString("hgf/rle"));
    EXPECT_EQ(r.position(), 8);
    r.openBytes(noTerminator, sizeof noTerminator);
    EXPECT_FALSE(r.matchString("hgf/rle"));
    EXPECT_EQ(r.position(), 0);
    r.openBytes(tooShort, sizeof tooShort);
    EXPECT_FALSE(r.matchString("hgf/rle"));
    EXPECT_EQ(r.position(), 0);
    EXPECT_FALSE(r.endFlag());
}

TEST(ByteReaderBytes, BigEndianAndSafePastTheEnd)
{
    const uint8_t bytes[] = {0x01, 0x02, 0xAB};
    ByteReader r;
    r.openBytes(bytes, sizeof bytes);
    EXPECT_EQ(r.readU16BE(), 0x0102);
    EXPECT_FALSE(r.endFlag());
    EXPECT_EQ(r.readU16BE(), 0xAB00);  // the missing low byte reads as 0
    EXPECT_TRUE(r.endFlag());
    EXPECT_EQ(r.position(), 3);
    EXPECT_EQ(r.readU16BE(), 0);

    ByteReader empty;
    EXPECT_EQ(empty.current(), nullptr);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_TRUE(empty.endFlag());
    EXPECT_EQ(empty.readByte(), 0);
    EXPECT_FALSE(empty.matchString(""));
    empty.reset();
    EXPECT_TRUE(empty.endFlag());
}

TEST(ImageNodeTest, KindPositionAndDrawIntoTarget)
{
    Image sprite;
    sprite.resize(2, 1);
    sprite.pixels[0] = 5;
    sprite.pixels[1] = 253;
    sprite.updateTransparency();
    Image target;
    target.resize(4, 3);
    std::memset(target.pixels, 0, 12);

    ImageNode node(&sprite);
    EXPECT_EQ(node.kind, SceneNode::KindImage);
    EXPECT_EQ(node.x, 0.0f);
    EXPECT_EQ(node.y, 0.0f);
    EXPECT_EQ(node.z, 200.0f);
    EXPECT_EQ(node.image, &sprite);
    node.target = &target;
    node.SetXY(2.7f, 1.2f);  // drawn at the truncated (ix, iy), top-left anchored
    node.Draw();
    EXPECT_EQ(Bytes(target.pixels, target.pixels + 12), (Bytes{0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
}

}  // namespace
