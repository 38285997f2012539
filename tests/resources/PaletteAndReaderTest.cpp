// The palette bitmap's fixed colours, and finding resources and files by id and name.
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "ResourceFixture.h"
#include "gfx/FrameSet.h"
#include "gfx/Palette.h"
#include "res/ByteReader.h"

using restest::le;
using restest::resource;

namespace {
// Checks the palette bitmap twice, first byte by byte from the raw resource and then through the
// game's palette loader, against one table of expected colours. A last test covers lookup: unknown
// ids fail, a decimal name reaches the embedded resource, and another name is opened as a file.
// Code that calls the game's lookup directly must install the resource table first.
struct Fixed {
    int index;
    uint8_t r, g, b;
};
// The fixed colours sit at both ends of the palette, 0 to 9 and 246 to 255, which leaves 10 to 245
// for the art.
const Fixed kSystem[] = {
    {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},
    {4, 0, 0, 128},       {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192},
    {8, 192, 220, 192},   {9, 166, 202, 240},   {246, 255, 251, 240}, {247, 160, 160, 164},
    {248, 128, 128, 128}, {249, 255, 0, 0},     {250, 0, 255, 0},     {251, 255, 255, 0},
    {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255},   {255, 255, 255, 255},
};
}  // namespace

TEST(PaletteBitmap, IsAOnePixelEightBitBitmapWithTheSystemColours)
{
    const auto b = resource(ResourceType::Bitmap, 139);
    // File header, info header, 256 colours of four bytes, and one pixel row: a single one-byte
    // pixel padded to four bytes.
    ASSERT_GE(b.size(), 14u + 40u + 1024u + 4u);
    ASSERT_EQ(b[0], 'B');
    ASSERT_EQ(b[1], 'M');
    EXPECT_EQ(le(b, 2, 4), b.size());
    EXPECT_EQ(le(b, 14, 4), 40u);
    EXPECT_EQ(int32_t(le(b, 18, 4)), 1);
    EXPECT_EQ(int32_t(le(b, 22, 4)), 1);
    EXPECT_EQ(le(b, 28, 2), 8u);
    EXPECT_EQ(le(b, 30, 4), 0u) << "uncompressed";
    EXPECT_EQ(le(b, 46, 4), 256u) << "colours used";
    const size_t table = 14 + 40;
    EXPECT_EQ(le(b, 10, 4), table + 1024) << "pixels follow the colour table";
    for (const Fixed& f : kSystem) {
        // Each entry is stored as blue, green, red and a spare byte. Entry 249 starts at 54 + 996
        // = 1050, so its red is byte 1052.
        const size_t at = table + size_t(f.index) * 4;
        EXPECT_EQ(b[at + 2], f.r) << "entry " << f.index;
        EXPECT_EQ(b[at + 1], f.g) << "entry " << f.index;
        EXPECT_EQ(b[at], f.b) << "entry " << f.index;
    }
    // No art colour is the transparent magenta, so 253 is the only way to be see-through.
    for (int i = 10; i < 246; ++i) {
        const size_t at = table + size_t(i) * 4;
        EXPECT_FALSE(b[at + 2] == 255 && b[at + 1] == 0 && b[at] == 255) << "entry " << i;
    }
}

TEST(PaletteBitmap, LoadsIntoTheGamePalette)
{
    restest::installOnce();
    Palette pal;
    ASSERT_TRUE(pal.loadFromBitmap(139));
    for (const Fixed& f : kSystem) {
        EXPECT_EQ(pal.entries[size_t(f.index)].red, f.r) << f.index;
        EXPECT_EQ(pal.entries[size_t(f.index)].green, f.g) << f.index;
        EXPECT_EQ(pal.entries[size_t(f.index)].blue, f.b) << f.index;
    }
}

TEST(ResourceLookup, UnknownIdsFailAndNamesFallBackToFiles)
{
    restest::installOnce();
    EXPECT_TRUE(findResource(ResourceType::RcData, 9999).empty());
    EXPECT_TRUE(findResource(ResourceType::Wave, 231).empty());
    // Id 228 exists as a WAVE, so asking for it as RCDATA must find nothing.
    EXPECT_TRUE(findResource(ResourceType::RcData, 228).empty()) << "types are kept apart";
    ByteReader missing;
    EXPECT_FALSE(missing.open(9999));
    FrameSet set;
    EXPECT_FALSE(set.load(9999));
    EXPECT_EQ(set.count(), 0);

    // A decimal name is the embedded resource.
    ByteReader byName;
    ASSERT_TRUE(byName.open(std::string("257")));
    EXPECT_EQ(size_t(byName.size()), findResource(ResourceType::RcData, 257).size());
    EXPECT_TRUE(byName.matchString("hgf/rle"));

    // Any other name is a file.
    char path[] = "/tmp/kr-res-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // A complete image record: the magic with its terminator, width 1 and height 1 as big-endian
    // pairs, escape 0, then one pixel. As 42 is not the escape value, it stands for itself and not
    // for the start of a run.
    const uint8_t content[] = {'h', 'g', 'f', '/', 'r', 'l', 'e', 0, 0, 1, 0, 1, 0, 42};
    ASSERT_EQ(write(fd, content, sizeof content), ssize_t(sizeof content));
    close(fd);
    ByteReader file;
    ASSERT_TRUE(file.open(std::string(path)));
    EXPECT_EQ(file.size(), int32_t(sizeof content));
    Image img;
    EXPECT_TRUE(img.readRecord(file));
    EXPECT_EQ(img.width, 1);
    EXPECT_EQ(img.pixelAt(0, 0), 42);
    // With the file removed, the same name must fail in a new reader.
    unlink(path);
    ByteReader gone;
    EXPECT_FALSE(gone.open(std::string(path)));
}
