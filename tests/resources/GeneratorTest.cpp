// The generator's own encoders: image records that the game decodes back exactly, and a song
// build that refuses to produce a song of the wrong shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "Formats.h"
#include "Song.h"
#include "gfx/Image.h"

namespace {

Canvas pattern(int w, int h, const std::vector<uint8_t>& values)
{
    Canvas c(w, h);
    for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = values[i % values.size()];
    return c;
}

}  // namespace

TEST(ImageEncoder, RoundTripsThroughTheGameDecoder)
{
    struct Case {
        const char* name;
        Canvas image;
        uint8_t escape;
    };
    Canvas longRuns(300, 3, 253);  // rows of 300 equal pixels: runs longer than 255 split
    longRuns.rect(0, 1, 299, 1, 7);
    Canvas escapes = pattern(9, 4, {0, 1, 2, 0, 0, 0, 0, 1, 1, 2});  // 2 least used: escape 2
    Canvas noLowValues = pattern(16, 16, {10, 11, 11, 11, 11, 12});
    Case cases[] = {
        {"long runs", longRuns, 0},
        {"pixels equal to escape candidates", escapes, 2},
        {"no low values", noLowValues, 0},
        {"empty", Canvas(0, 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes rec = encodeImageRecord(c.image);
        ASSERT_GE(rec.size(), 13u);
        EXPECT_EQ(std::string(rec.begin(), rec.begin() + 7), "hgf/rle");
        EXPECT_EQ(rec[7], 0);
        EXPECT_EQ((rec[8] << 8) | rec[9], c.image.w);
        EXPECT_EQ((rec[10] << 8) | rec[11], c.image.h);
        EXPECT_EQ(rec[12], c.escape);
        const RleResult r = decodeRle(rec.data() + 12, rec.size() - 12, c.image.px.size());
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.consumed, rec.size() - 12) << "the record ends where its pixels end";
        EXPECT_EQ(r.pixels, c.image.px);
    }
}

TEST(SongBuilder, MeetsTheRequestedShapeOrFails)
{
    auto build = [](const std::string& text, SongStats& stats, std::string& err) {
        char path[] = "/tmp/kr-song-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        std::vector<uint8_t> midi;
        const bool ok = buildSong(path, midi, stats, err);
        unlink(path);
        return ok;
    };
    const std::string body =
        "division 480\ntempo 500000\nmeter 2/4\n"
        "voice lead channel=1 program=22\nvoice drums channel=10\n"
        "section A\nharmony: C | G7\nlead: c5/4 e5/4 | d5/2\ndrums: kick/8 hat/8 snare/8 hat/8\n"
        "form: A A\n";
    SongStats stats;
    std::string err;
    // 1 tempo + 1 program + 4 volume/pan + 6 lead notes x 2 + 16 drum notes x 2 = 50 events.
    EXPECT_TRUE(build(body + "end-tick 1900\nevents 50\n", stats, err)) << err;
    EXPECT_EQ(stats.keptEvents, 50);
    EXPECT_EQ(stats.lastTick, 1900u);
    EXPECT_EQ(stats.padded, 0);
    // Odd and even shortfalls are filled up.
    EXPECT_TRUE(build(body + "end-tick 1900\nevents 55\n", stats, err)) << err;
    EXPECT_EQ(stats.keptEvents, 55);
    EXPECT_EQ(stats.padded, 5);
    // More events written than allowed is an error, as is a bar of the wrong length.
    EXPECT_FALSE(build(body + "end-tick 1900\nevents 20\n", stats, err));
    EXPECT_NE(err.find("more than"), std::string::npos) << err;
    std::string bad = body;
    bad.replace(bad.find("d5/2"), 4, "d5/4");
    EXPECT_FALSE(build(bad + "end-tick 1900\nevents 50\n", stats, err));
    EXPECT_NE(err.find("lasts"), std::string::npos) << err;
}
