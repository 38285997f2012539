// The byte reader over resources and files: opening, ownership and the big-endian reads.
#include <gtest/gtest.h>

#include "res/ByteReader.h"
#include "res/ResFixtures.h"

using restest::Bytes;

namespace {

// These tests pin down how the byte reader opens its data, who holds the bytes, and what reads do
// at the edges. Files come from a temporary working directory, resources from a table installed by
// the fixture, and the remaining cases hand in arrays directly. After each step the tests look at
// position, size and end flag, because a failed open or match must leave the reader as it was.
TEST(ByteReaderFile, EmptyFailsOneByteReadsOnce)
{
    restest::TempCwd dir;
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
    // The end flag rises on the first read that finds no byte, not on the read that takes the last
    // one. That failed read yields 0 and leaves the position at 1.
    EXPECT_EQ(r.readByte(), 0);
    EXPECT_TRUE(r.endFlag());
    EXPECT_EQ(r.position(), 1);
    r.reset();
    EXPECT_FALSE(r.endFlag());
    EXPECT_EQ(r.readByte(), 0x5A);
}

TEST(ByteReaderFile, ResourceWinsOverAFileOfTheSameName)
{
    restest::TempCwd dir;
    restest::ResourceFixture res;
    // The pointer is taken before the second add, which may reallocate the fixture's list. It
    // stays valid because moving a vector keeps its heap buffer at the same address.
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
    restest::TempCwd dir;
    dir.write("a", {1, 2, 3});
    dir.write("b", {9});
    ByteReader r;
    ASSERT_TRUE(r.open(std::string("a")));
    r.readByte();
    EXPECT_FALSE(r.open(std::string("nope")));
    EXPECT_EQ(r.size(), 3);
    // The second byte comes next, so the failed open kept the position as well as the bytes.
    EXPECT_EQ(r.readByte(), 2);
    ASSERT_TRUE(r.open(std::string("b")));
    EXPECT_EQ(r.position(), 0);
    EXPECT_EQ(r.size(), 1);
    EXPECT_EQ(r.readByte(), 9);
}

TEST(ByteReaderBytes, MatchStringIncludesTheTerminator)
{
    const uint8_t magic[] = {0x68, 0x67, 0x66, 0x2F, 0x72, 0x6C, 0x65, 0x00, 0x01};
    // The seven letters match but 0x58 stands where the terminator should be; the later zero must
    // not count.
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
    // Running out of bytes inside a match does not raise the end flag, unlike a plain read past
    // the end.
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
    // With nothing opened, a reset cannot clear the end flag as it does for a reader that holds
    // bytes.
    empty.reset();
    EXPECT_TRUE(empty.endFlag());
}

}  // namespace
