// The default ramp, gradients and colour tables read from 8-bit BMP bytes.
#include <gtest/gtest.h>

#include "GfxFixtures.h"
#include "gfx/Palette.h"

using gfxtest::Bytes;

namespace {

// Builds small 8-bit BMP images in memory and checks how a Palette gets its 256 entries: from its
// constructor, from gradient, from BMP bytes and from a numbered bitmap. The little-endian helpers
// write the header fields of bmpFile, whose colours follow from the entry index, so a test can
// compute what it expects after loading. A successful change must raise revision() and keep the
// packed colour table in step with the entries. A refused load must leave both the revision and
// the colours as they were, which is why the tests note the revision first.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A 1 x 1 8-bit BMP file with `colours` table entries: entry i is (red i, green 255 - i, blue i / 2).
Bytes bmpFile(uint32_t colours = 256, bool withFileHeader = true)
{
    const size_t fileHeader = withFileHeader ? 14 : 0;
    // With the file header the table starts at 54 and the pixels at 54 + 1024 = 1078; without it
    // at 40 and 1064.
    const size_t table = fileHeader + 40;
    // A colour count of 0 stands for the full 256 in an 8-bit BMP, so the table is written in full
    // while the header field stays 0.
    const size_t entries = colours == 0 ? 256 : colours;
    const size_t pixels = table + entries * 4;
    // The four extra bytes are the one pixel row, padded to a multiple of four. Zero filling also
    // sets the compression field to "uncompressed".
    Bytes b(pixels + 4, 0);
    if (withFileHeader) {
        b[0] = 'B';
        b[1] = 'M';
        put32(b, 2, uint32_t(b.size()));
        put32(b, 10, uint32_t(pixels));
    }
    // These offsets count from the info header, so the same writes serve both forms.
    put32(b, fileHeader, 40);
    put32(b, fileHeader + 4, 1);
    put32(b, fileHeader + 8, 1);
    put16(b, fileHeader + 12, 1);
    put16(b, fileHeader + 14, 8);
    put32(b, fileHeader + 32, colours);
    for (size_t i = 0; i < entries; ++i) {
        // BMP stores blue first and a fourth unused byte last: entry 200 is 100, 55, 200, 0.
        b[table + i * 4] = uint8_t(i / 2);        // blue
        b[table + i * 4 + 1] = uint8_t(255 - i);  // green
        b[table + i * 4 + 2] = uint8_t(i);        // red
    }
    return b;
}

// The colour table packs three bytes per entry, red first and without the flags. A failed ASSERT
// leaves just this helper, and the calling test goes on.
void expectTableMatchesEntries(const Palette& p)
{
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(p.colourTable()[i * 3], p.entries[i].red) << i;
        ASSERT_EQ(p.colourTable()[i * 3 + 1], p.entries[i].green) << i;
        ASSERT_EQ(p.colourTable()[i * 3 + 2], p.entries[i].blue) << i;
    }
}

TEST(PaletteDefault, WhiteToBlackRampOver236Entries)
{
    Palette p;
    EXPECT_EQ(p.version, 0x300);
    EXPECT_EQ(p.entryCount, 256);
    EXPECT_EQ(p.entries[0].red, 255);
    EXPECT_EQ(p.entries[1].red, 254);
    EXPECT_EQ(p.entries[2].red, 253);
    EXPECT_EQ(p.entries[235].red, 2);
    // The ramp falls from 255 to 2, that is 253 levels in 235 steps, so 18 of the steps must be 2
    // and the rest 1.
    for (int i = 0; i < 236; ++i) {
        const auto& e = p.entries[size_t(i)];
        ASSERT_TRUE(e.red == e.green && e.green == e.blue) << i;
        ASSERT_EQ(e.flags, Palette::kNoCollapse) << i;
        if (i > 0) {
            // The subtraction is done in int, so a ramp that rose would give a negative step and
            // fail.
            const int step = p.entries[size_t(i - 1)].red - e.red;
            ASSERT_TRUE(step == 1 || step == 2) << i;
        }
    }
    for (int i = 236; i < 256; ++i) {
        const auto& e = p.entries[size_t(i)];
        EXPECT_EQ(e.red | e.green | e.blue | e.flags, 0) << i;
    }
    expectTableMatchesEntries(p);
}

TEST(PaletteGradient, TruncatedFloatStepsPerChannel)
{
    Palette p;
    const uint32_t rev = p.revision();
    p.gradient(10, 4, Rgb{0, 0, 0}, Rgb{10, 255, 3});
    // The step is (end - start) / count, so the end colour itself is not reached: green moves by
    // 255 / 4 = 63.75 and gives 0, 63, 127, 191.
    const uint8_t expected[4][3] = {{0, 0, 0}, {2, 63, 0}, {5, 127, 1}, {7, 191, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.entries[size_t(10 + i)].red, expected[i][0]) << i;
        EXPECT_EQ(p.entries[size_t(10 + i)].green, expected[i][1]) << i;
        EXPECT_EQ(p.entries[size_t(10 + i)].blue, expected[i][2]) << i;
    }
    EXPECT_EQ(p.entries[14].red, 240);  // beyond the gradient: the default ramp
    EXPECT_GT(p.revision(), rev);
    expectTableMatchesEntries(p);

    // The step is a 32-bit float: 7 x (62 / 14) truncates to 30 (exactly 31 in real numbers, and
    // also 31 with a double step), while 7 x (122 / 14) truncates to 61 (60 with a double).
    p.gradient(30, 14, Rgb{0, 0, 0}, Rgb{62, 122, 124});
    EXPECT_EQ(p.entries[37].red, 30);
    EXPECT_EQ(p.entries[37].green, 61);
    // Blue is 7 x (124 / 14), 62 in real numbers, and also truncates one lower.
    EXPECT_EQ(p.entries[37].blue, 61);

    // A negative count runs over |count| entries.
    p.gradient(20, -2, Rgb{100, 100, 100}, Rgb{0, 0, 0});
    // The step is divided by |count| too: -100 / 2 = -50, hence 100 and then 50.
    EXPECT_EQ(p.entries[20].red, 100);
    EXPECT_EQ(p.entries[21].red, 50);
}

TEST(PaletteGradient, EntriesOutsideThePaletteAreIgnored)
{
    Palette p;
    const auto before = p.entries;
    // Asks for entries 250 to 549, of which 250 to 255 exist. Equal end colours make the value
    // independent of the position in the gradient.
    p.gradient(250, 300, Rgb{9, 9, 9}, Rgb{9, 9, 9});
    for (size_t i = 0; i < 250; ++i) ASSERT_EQ(p.entries[i].red, before[i].red) << i;
    for (size_t i = 250; i < 256; ++i) EXPECT_EQ(p.entries[i].red, 9) << i;
    // Covers indices -3 to 1; the part below 0 is dropped and entries 0 and 1 are still set.
    p.gradient(-3, 5, Rgb{7, 7, 7}, Rgb{7, 7, 7});
    EXPECT_EQ(p.entries[0].red, 7);
    EXPECT_EQ(p.entries[1].red, 7);
    EXPECT_EQ(p.entries[2].red, before[2].red);
}

TEST(PaletteBmp, ColourTableFromFileAndBareHeaderForms)
{
    for (bool fileHeader : {true, false}) {
        SCOPED_TRACE(fileHeader);
        Palette p;
        const uint32_t rev = p.revision();
        const Bytes bmp = bmpFile(256, fileHeader);
        ASSERT_TRUE(p.loadFromBmpBytes(bmp.data(), bmp.size()));
        for (size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(p.entries[i].red, i);
            ASSERT_EQ(p.entries[i].green, 255 - i);
            ASSERT_EQ(p.entries[i].blue, i / 2);
            ASSERT_EQ(p.entries[i].flags, Palette::kNoCollapse);
        }
        EXPECT_GT(p.revision(), rev);
        expectTableMatchesEntries(p);
    }
}

TEST(PaletteBmp, ShortColourTableLeavesTheRestBlack)
{
    Palette p;
    const Bytes bmp = bmpFile(2);
    ASSERT_TRUE(p.loadFromBmpBytes(bmp.data(), bmp.size()));
    EXPECT_EQ(p.entries[1].red, 1);
    EXPECT_EQ(p.entries[1].green, 254);
    // The default ramp had 253 here, so a load also clears the entries that the file's table does
    // not reach.
    EXPECT_EQ(p.entries[2].red | p.entries[2].green | p.entries[2].blue, 0);
    // Filled-up entries carry the flag too, unlike the last 20 of a default palette.
    EXPECT_EQ(p.entries[255].flags, Palette::kNoCollapse);
}

TEST(PaletteBmp, DamagedBitmapsLeaveThePaletteUnchanged)
{
    const Bytes good = bmpFile();
    auto edited = [&](auto f) {
        Bytes b = good;
        f(b);
        return b;
    };
    // Each case spoils one thing in a valid 1082-byte file. The edits hit file offsets: 10 pixel
    // offset, 14 header size, 18 width, 22 height, 26 planes, 28 bits, 30 compression, 46 colour
    // count. The cut table keeps 250 of 256 entries, and the huge height times a 4-byte row
    // exceeds 32 bits.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"file header only", Bytes(good.begin(), good.begin() + 14)},
        {"cut in the info header", Bytes(good.begin(), good.begin() + 40)},
        {"cut in the colour table", Bytes(good.begin(), good.begin() + 54 + 1000)},
        {"no pixel row", Bytes(good.begin(), good.end() - 4)},
        {"24 bits", edited([](Bytes& b) { put16(b, 28, 24); })},
        {"no planes", edited([](Bytes& b) { put16(b, 26, 0); })},
        {"core header size", edited([](Bytes& b) { put32(b, 14, 12); })},
        {"header larger than the data", edited([](Bytes& b) { put32(b, 14, 0x7FFFFFF0); })},
        {"too many colours", edited([](Bytes& b) { put32(b, 46, 257); })},
        {"zero width", edited([](Bytes& b) { put32(b, 18, 0); })},
        {"zero height", edited([](Bytes& b) { put32(b, 22, 0); })},
        {"huge height", edited([](Bytes& b) { put32(b, 22, 0x7FFFFFFF); })},
        {"pixels before the table", edited([](Bytes& b) { put32(b, 10, 20); })},
        {"pixels beyond the end", edited([](Bytes& b) { put32(b, 10, 0xFFFFFFF0); })},
        {"bit fields", edited([](Bytes& b) { put32(b, 30, 3); })},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Palette p;
        const auto before = p.entries;
        const uint32_t rev = p.revision();
        // For the empty case the size is 0 and data() may be null.
        EXPECT_FALSE(p.loadFromBmpBytes(bytes.data(), bytes.size()));
        EXPECT_EQ(p.revision(), rev);
        for (size_t i = 0; i < 256; ++i) ASSERT_EQ(p.entries[i].red, before[i].red) << i;
    }
}

TEST(PaletteBmp, LoadFromBitmapResourceThenFileByDecimalName)
{
    gfxtest::TempCwd dir;
    gfxtest::ResourceFixture res;
    res.add(ResourceType::Bitmap, 139, bmpFile());
    res.add(ResourceType::RcData, 140, bmpFile());  // not a bitmap resource
    dir.write("141", bmpFile(1));

    Palette fromResource;
    ASSERT_TRUE(fromResource.loadFromBitmap(139));
    // The default ramp drops at least 1 per entry and would be at most 55 here.
    EXPECT_EQ(fromResource.entries[200].red, 200);

    Palette fromFile;
    ASSERT_TRUE(fromFile.loadFromBitmap(141));
    EXPECT_EQ(fromFile.entries[0].green, 255);
    // The file holds one colour, so entry 1 is black; a full table would give 254.
    EXPECT_EQ(fromFile.entries[1].green, 0);

    // 140 exists but under another resource type, and 142 is neither a resource nor a file.
    for (int id : {140, 142}) {
        Palette none;
        const uint32_t rev = none.revision();
        EXPECT_FALSE(none.loadFromBitmap(id)) << id;
        EXPECT_EQ(none.revision(), rev);
        EXPECT_EQ(none.entries[0].red, 255);
    }
}

}  // namespace
