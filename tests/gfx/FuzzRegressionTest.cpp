// Image records found by fuzzing: sizes that the bytes cannot fill must be refused cheaply.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "GfxFixtures.h"
#include "gfx/Image.h"
#include "res/ByteReader.h"

using gfxtest::Bytes;

namespace {

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 13-byte record that claims 16384 x 16384 pixels once made the reader build and clear a
// 256 MB buffer before it noticed that the stream was short (65535 x 65535: 4 GB).
TEST(ImageRecordFuzz, HugeSizeWithFewBytesIsRefusedWithoutTheBuffer)
{
    Bytes bytes = gfxtest::recordHeader(16384, 16384);
    bytes.insert(bytes.end(), {0, 0, 7, 255});
    ByteReader reader;
    reader.openBytes(bytes.data(), int32_t(bytes.size()));
    Image image;
    const long before = peakRssKb();
    EXPECT_FALSE(image.readRecord(reader));
    EXPECT_LT(peakRssKb() - before, 64 * 1024) << "peak memory grew by a picture-sized buffer";
    EXPECT_EQ(reader.position(), 0);
    EXPECT_EQ(image.width, 16);
}

// The cheap refusal must not reject the densest real streams: runs of 255 from 3-byte tokens.
TEST(ImageRecordFuzz, StreamsOfFullRunsStillRead)
{
    struct Case {
        int width, height, tokens;
        bool ok;
    };
    const Case cases[] = {{255 * 4, 1, 4, true}, {255, 4, 4, true}, {255 * 4 + 1, 1, 4, false}, {1, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Bytes bytes = gfxtest::recordHeader(c.width, c.height);
        bytes.push_back(0);
        for (int i = 0; i < c.tokens; ++i) bytes.insert(bytes.end(), {0, 9, 255});
        ByteReader reader;
        reader.openBytes(bytes.data(), int32_t(bytes.size()));
        Image image;
        EXPECT_EQ(image.readRecord(reader), c.ok);
        if (c.ok) {
            EXPECT_EQ(image.pixelCount, c.width * c.height);
            EXPECT_EQ(image.pixelAt(c.width - 1, c.height - 1), 9);
            EXPECT_EQ(reader.remaining(), 0);
        }
    }
}

}  // namespace
