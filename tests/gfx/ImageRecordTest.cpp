// The pixel-stream decoder, image records and the Image constructors.
#include <gtest/gtest.h>

#include "GfxFixtures.h"
#include "gfx/FrameSet.h"
#include "gfx/Image.h"
#include "res/ByteReader.h"

using gfxtest::Bytes;

namespace {

// One input for decodeRle and all three parts of its result. The first stream byte names the
// escape value E; after it, a byte other than E is one pixel, and E, V, N stands for N pixels of
// value V.
struct DecodeCase {
    const char* name;
    Bytes stream;
    size_t pixelCount;
    // Always pixelCount long: what a truncated stream could not supply is 0.
    Bytes pixels;
    // Stream bytes used, counting the escape byte and also the bytes of a token that was cut
    // short.
    size_t consumed;
    // False when the stream ends too early. A stream without even an escape byte is incomplete
    // although no pixels were asked for.
    bool complete;
};

TEST(DecodeRle, TokensRunsAndTruncation)
{
    // In "run crossing the end", the run 0, 9, 5 is cut to the 3 pixels still wanted, and 77 is
    // left unread: 1 + 3 = 4 bytes consumed. In "truncated run token", the pixel 5 is kept and the
    // half token adds nothing, yet its 2 bytes count as consumed.
    const DecodeCase cases[] = {
        {"literals", {0, 5, 6, 7}, 3, {5, 6, 7}, 4, true},
        {"run", {0, 0, 9, 3}, 3, {9, 9, 9}, 4, true},
        {"run of count 0 produces nothing", {0, 0, 9, 0, 4}, 1, {4}, 5, true},
        {"escape pixel written as E,E,1", {1, 1, 1, 1, 2}, 2, {1, 2}, 5, true},
        {"run crossing the end stops there", {0, 0, 9, 5, 77}, 3, {9, 9, 9}, 4, true},
        {"run crosses row ends freely", {2, 2, 4, 5, 8}, 6, {4, 4, 4, 4, 4, 8}, 5, true},
        {"pixel count 0 consumes the escape byte", {7, 1, 2}, 0, {}, 1, true},
        {"stops after the last pixel", {0, 1, 2, 3, 4}, 2, {1, 2}, 3, true},
        {"truncated literals", {0, 5}, 3, {5, 0, 0}, 2, false},
        {"truncated run token", {0, 5, 0, 9}, 3, {5, 0, 0}, 4, false},
        {"no escape byte", {}, 0, {}, 0, false},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RleResult r = decodeRle(c.stream.data(), c.stream.size(), c.pixelCount);
        EXPECT_EQ(r.pixels, c.pixels);
        EXPECT_EQ(r.consumed, c.consumed);
        EXPECT_EQ(r.complete, c.complete);
    }
}

TEST(DecodeRle, RoundTripsALargeImageWithEveryEscapeChoice)
{
    Bytes pixels(424 * 300);
    // In every 35 pixels, 7 are 253 and encode as runs; the others keep changing and go through as
    // literals. They also take the values 0, 1 and 2, so each escape choice meets pixels equal to
    // itself, which must be written as tokens.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 7) % 5 == 0 ? 253 : (i * 31 / 17) & 0xFF);
    for (uint8_t esc : {0, 1, 2}) {
        const Bytes stream = gfxtest::encodeRle(pixels, esc);
        const RleResult r = decodeRle(stream.data(), stream.size(), pixels.size());
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.consumed, stream.size());
        EXPECT_EQ(r.pixels, pixels);
    }
}

TEST(DecodeRle, TruncatedLargeStreamKeepsADecodedPrefixAndZeroesTheRest)
{
    Bytes pixels(64 * 48);
    // No pixel here is 0, so a 0 in the result can only be filler.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 13 < 6 ? 40 + i % 3 : 1 + (i * 7) % 200);
    const Bytes stream = gfxtest::encodeRle(pixels, 0);
    // The shortest cut keeps the escape byte and one literal, the longest loses only the last
    // byte.
    for (size_t cut : {size_t(2), size_t(9), stream.size() / 3, stream.size() / 2 + 1, stream.size() - 1}) {
        SCOPED_TRACE(cut);
        const RleResult r = decodeRle(stream.data(), cut, pixels.size());
        EXPECT_FALSE(r.complete);
        EXPECT_LE(r.consumed, cut);
        ASSERT_EQ(r.pixels.size(), pixels.size());
        size_t k = 0;
        while (k < pixels.size() && r.pixels[k] == pixels[k]) ++k;
        // k is the length of the correct prefix. From there on everything must be 0, so a wrong
        // pixel in the middle fails as well.
        for (size_t i = k; i < pixels.size(); ++i) ASSERT_EQ(r.pixels[i], 0) << "pixel " << i;
    }
}

TEST(ReadRecord, DecodesSizePixelsHotSpotBoxAndStopsAtTheRecordEnd)
{
    // The five zeros start at the end of row 1 and run on into row 2, so one run crosses a row
    // end. The 253 is the transparent index and makes hasTransparency true.
    const Bytes pixels{1, 2, 253, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 1};
    Bytes data = gfxtest::record(5, 3, pixels, 3);
    const size_t recordSize = data.size();
    data.push_back(0xEE);  // whatever follows the record
    ByteReader reader;
    reader.openBytes(data.data(), int32_t(data.size()));
    Image img;
    ASSERT_TRUE(img.readRecord(reader));
    EXPECT_EQ(reader.position(), int32_t(recordSize));
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.pixelCount, 15);
    EXPECT_EQ(Bytes(img.pixels, img.pixels + 15), pixels);
    // The hot spot is the size halved and rounded down: 5 / 2 = 2 and 3 / 2 = 1.
    EXPECT_EQ(img.hotX, 2);
    EXPECT_EQ(img.hotY, 1);
    EXPECT_EQ(img.boxLeft, 0);
    EXPECT_EQ(img.boxTop, 0);
    // The right and bottom edges of the box are inclusive, so they are the width and height less
    // one.
    EXPECT_EQ(img.boxRight, 4);
    EXPECT_EQ(img.boxBottom, 2);
    EXPECT_TRUE(img.hasTransparency);
    EXPECT_TRUE(img.owned);
    EXPECT_FALSE(reader.endFlag());
}

TEST(ReadRecord, OnePixelImageAndOpaqueImage)
{
    const Bytes data = gfxtest::record(1, 1, {7});
    ByteReader reader;
    reader.openBytes(data.data(), int32_t(data.size()));
    Image img;
    ASSERT_TRUE(img.readRecord(reader));
    EXPECT_EQ(img.hotX, 0);
    EXPECT_EQ(img.hotY, 0);
    EXPECT_EQ(img.boxRight, 0);
    EXPECT_EQ(img.boxBottom, 0);
    // 7 is not the transparent index 253, and no other pixel could set the flag.
    EXPECT_FALSE(img.hasTransparency);
}

TEST(ReadRecord, ZeroWidthOrHeightConsumesOneStreamByte)
{
    for (auto [w, h] : {std::pair{0, 5}, std::pair{7, 0}}) {
        Bytes data = gfxtest::recordHeader(w, h);
        data.push_back(0x00);  // the escape byte
        data.push_back(0x42);  // not part of the record
        ByteReader reader;
        reader.openBytes(data.data(), int32_t(data.size()));
        Image img;
        ASSERT_TRUE(img.readRecord(reader));
        // The 12-byte header plus the escape byte. A reader that skipped the escape byte for an
        // empty image would start the next record one byte too early.
        EXPECT_EQ(reader.position(), 13);
        EXPECT_EQ(img.width, w);
        EXPECT_EQ(img.height, h);
        EXPECT_EQ(img.pixelCount, 0);
    }
}

TEST(ReadRecord, DamagedRecordsLeaveImageAndReaderUnchanged)
{
    const Bytes good = gfxtest::record(3, 2, {1, 2, 3, 4, 5, 6});
    Bytes wrongMagic = good;
    wrongMagic[3] = 'X';
    Bytes noTerminator = good;
    noTerminator[7] = 'Z';
    const Bytes shortHeader(good.begin(), good.begin() + 10);
    const Bytes shortStream(good.begin(), good.end() - 1);
    const Bytes cutRun = [] {
        Bytes b = gfxtest::recordHeader(4, 1);
        b.insert(b.end(), {0, 0, 9});  // run token without its count
        return b;
    }();
    const std::pair<const char*, const Bytes*> cases[] = {
        {"wrong magic", &wrongMagic}, {"terminator", &noTerminator}, {"short header", &shortHeader},
        {"short stream", &shortStream}, {"cut run", &cutRun},
    };
    for (auto [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Image img;
        // A known size and a marked pixel, so that any change to the image shows.
        img.resize(2, 2);
        img.pixels[0] = 42;
        ByteReader reader;
        reader.openBytes(bytes->data(), int32_t(bytes->size()));
        reader.readByte();  // the position must come back where it was, not to 0
        const int32_t before = reader.position();
        const uint8_t* pixelsBefore = img.pixels;
        EXPECT_FALSE(img.readRecord(reader));
        EXPECT_EQ(reader.position(), before);
        EXPECT_FALSE(reader.endFlag());
        EXPECT_EQ(img.width, 2);
        EXPECT_EQ(img.height, 2);
        // The same address: a refused record must not even swap the pixel buffer for an equal one.
        EXPECT_EQ(img.pixels, pixelsBefore);
        EXPECT_EQ(img.pixels[0], 42);
    }
}

TEST(ReadRecord, ReplacesMasksAndRunTable)
{
    FrameSet set;
    auto frame = std::make_unique<Image>();
    frame->resize(8, 8);
    frame->pixels[0] = 253;
    frame->updateTransparency();
    // Ownership moves into the set on the next line; the plain pointer stays valid while the set
    // keeps the frame.
    Image* raw = frame.get();
    set.append(std::move(frame));
    // append() is what built the masks and the run table, as nothing above asked for them.
    ASSERT_TRUE(raw->hasMasks());
    ASSERT_TRUE(raw->hasRunTable());
    const Bytes data = gfxtest::record(8, 8, Bytes(64, 253));
    ByteReader reader;
    reader.openBytes(data.data(), int32_t(data.size()));
    ASSERT_TRUE(raw->readRecord(reader));
    // Both described the old pixels, so readRecord drops them. It does not rebuild them: whoever
    // needs them must do so afterwards.
    EXPECT_FALSE(raw->hasMasks());
    EXPECT_FALSE(raw->hasRunTable());
}

TEST(ImageConstruct, DefaultIsSixteenSquareWithoutDerivedData)
{
    Image img;
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 16);
    EXPECT_EQ(img.pixelCount, 256);
    EXPECT_NE(img.pixels, nullptr);
    EXPECT_FALSE(img.hasMasks());
    EXPECT_FALSE(img.hasRunTable());
    EXPECT_EQ(img.hotX, 8);
}

TEST(ImageConstruct, FromResourceOrEmpty)
{
    gfxtest::ResourceFixture res;
    res.add(ResourceType::RcData, 257, gfxtest::record(18, 19, Bytes(18 * 19, 9)));
    // Long enough for a header and an escape byte, but without the magic.
    res.add(ResourceType::RcData, 300, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    // A valid record under the wrong resource type.
    res.add(ResourceType::Bitmap, 301, gfxtest::record(2, 2, Bytes(4, 9)));

    Image mug(257);
    EXPECT_EQ(mug.width, 18);
    EXPECT_EQ(mug.height, 19);
    EXPECT_EQ(mug.pixelAt(17, 18), 9);
    EXPECT_FALSE(mug.hasMasks());
    EXPECT_FALSE(mug.hasRunTable());

    // A missing id, an unreadable record and a wrong type all end the same way: 0 x 0 with null
    // pixels, unlike the 16 x 16 of a default Image.
    for (int id : {999, 300, 301}) {
        SCOPED_TRACE(id);
        Image none(id);
        EXPECT_EQ(none.width, 0);
        EXPECT_EQ(none.height, 0);
        EXPECT_EQ(none.pixels, nullptr);
    }
}

TEST(ImageResize, FreshBufferAndGeometry)
{
    Image img;
    // Sets up state that resize() has to throw away; without this the checks for false below would
    // prove nothing.
    img.hasTransparency = true;
    img.buildMasks();
    img.buildRunTable();
    img.resize(10, 4);
    EXPECT_EQ(img.pixelCount, 40);
    EXPECT_EQ(img.hotX, 5);
    EXPECT_EQ(img.hotY, 2);
    EXPECT_EQ(img.boxRight, 9);
    EXPECT_EQ(img.boxBottom, 3);
    EXPECT_FALSE(img.hasTransparency);
    EXPECT_FALSE(img.hasMasks());
    EXPECT_FALSE(img.hasRunTable());
    EXPECT_TRUE(img.owned);

    // 10 x 4 = 40 bytes: borrowPixels takes just a pointer and keeps the size, so the memory has
    // to match the image's current pixel count.
    uint8_t memory[40] = {};
    img.borrowPixels(memory);
    EXPECT_EQ(img.pixels, memory);
    EXPECT_FALSE(img.owned);
    EXPECT_EQ(img.width, 10);
    img.resize(2, 2);  // must not free the borrowed memory
    EXPECT_TRUE(img.owned);
    EXPECT_NE(img.pixels, memory);
}

}  // namespace
