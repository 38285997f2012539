// The image resources: shapes, exact byte use and the art's placement rules, read with a plain
// decoder of the format and with the game's own loaders.
#include <algorithm>
#include <map>
#include <memory>

#include "ResourceFixture.h"
#include "gfx/FrameSet.h"
#include "gfx/Image.h"

using restest::resource;

namespace {

struct Decoded {
    int width = 0, height = 0;
    uint8_t escape = 0;
    std::vector<uint8_t> pixels;
};

// Reads one record at `pos`; on success `pos` is just past it. A run that would cross the end of
// the picture is an error here, as the shipped images never contain one.
bool readRecord(std::span<const uint8_t> b, size_t& pos, Decoded& out, std::string& why)
{
    static const char magic[8] = {'h', 'g', 'f', '/', 'r', 'l', 'e', 0};
    if (pos + 13 > b.size() || !std::equal(magic, magic + 8, b.begin() + long(pos))) {
        why = "no magic at " + std::to_string(pos);
        return false;
    }
    out.width = int(restest::be(b, pos + 8, 2));
    out.height = int(restest::be(b, pos + 10, 2));
    pos += 12;
    out.escape = b[pos++];
    const size_t want = size_t(out.width) * out.height;
    out.pixels.clear();
    while (out.pixels.size() < want) {
        if (pos >= b.size()) {
            why = "stream ends early";
            return false;
        }
        const uint8_t v = b[pos];
        if (v == out.escape) {
            if (pos + 3 > b.size()) {
                why = "run token cut off";
                return false;
            }
            const size_t n = b[pos + 2];
            if (out.pixels.size() + n > want) {
                why = "run crosses the end of the picture";
                return false;
            }
            out.pixels.insert(out.pixels.end(), n, b[pos + 1]);
            pos += 3;
        } else {
            out.pixels.push_back(v);
            ++pos;
        }
    }
    return true;
}

struct ImageCase {
    int id;
    bool frameSet;
    std::vector<std::pair<int, int>> sizes;
};

std::vector<std::pair<int, int>> repeat(int n, int w, int h) { return std::vector<std::pair<int, int>>(size_t(n), {w, h}); }

const ImageCase kImages[] = {
    {246, true, repeat(2, 424, 300)},
    {256, false, {{424, 300}}},
    {257, false, {{18, 19}}},
    {280, true, repeat(10, 12, 15)},
    {282, true, {{66, 104}, {75, 104}, {52, 104}, {71, 104}, {60, 104}, {54, 41}, {54, 41}, {54, 41}, {54, 41}}},
    {283, true, repeat(15, 64, 72)},
    {284, false, {{136, 70}}},
};

std::vector<Decoded> decodeAll(const ImageCase& c)
{
    const auto bytes = resource(ResourceType::RcData, c.id);
    std::vector<Decoded> frames;
    if (bytes.empty()) {
        ADD_FAILURE() << "resource " << c.id << " missing";
        return frames;
    }
    size_t pos = 0;
    size_t count = 1;
    if (c.frameSet) {
        count = restest::be(bytes, 0, 2);
        pos = 2;
    }
    for (size_t i = 0; i < count; ++i) {
        Decoded d;
        std::string why;
        if (!readRecord(bytes, pos, d, why)) {
            ADD_FAILURE() << "resource " << c.id << " frame " << i << ": " << why;
            return frames;
        }
        frames.push_back(std::move(d));
    }
    EXPECT_EQ(pos, bytes.size()) << "resource " << c.id << " has bytes left over";
    return frames;
}

const Decoded& frameOf(int id, int index)
{
    static std::map<int, std::vector<Decoded>> cache;
    auto it = cache.find(id);
    if (it == cache.end()) {
        for (const ImageCase& c : kImages)
            if (c.id == id) it = cache.emplace(id, decodeAll(c)).first;
    }
    return it->second.at(size_t(index));
}

}  // namespace

TEST(ImageResources, DecodeToTheirSizesAndFillTheResourceExactly)
{
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE("resource " + std::to_string(c.id));
        const auto frames = decodeAll(c);
        ASSERT_EQ(frames.size(), c.sizes.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].width, c.sizes[i].first) << "frame " << i;
            EXPECT_EQ(frames[i].height, c.sizes[i].second) << "frame " << i;
            EXPECT_LE(frames[i].escape, 2) << "frame " << i;
        }
    }
}

TEST(ImageResources, TheGameLoadersSeeTheSameShapes)
{
    restest::installOnce();
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE("resource " + std::to_string(c.id));
        if (!c.frameSet) {
            Image img(c.id);
            EXPECT_EQ(img.width, c.sizes[0].first);
            EXPECT_EQ(img.height, c.sizes[0].second);
            continue;
        }
        FrameSet set;
        ASSERT_TRUE(set.load(c.id));
        ASSERT_EQ(set.count(), int(c.sizes.size()));
        for (int i = 0; i < set.count(); ++i) {
            const Image* f = set.frame(i);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->width, c.sizes[size_t(i)].first);
            EXPECT_EQ(f->height, c.sizes[size_t(i)].second);
            // Every frame pays for its run table (the blitter's fast path).
            EXPECT_TRUE(f->hasRunTable()) << "frame " << i;
        }
    }
}

TEST(ImageResources, OpaqueWhereTheGameNeedsIt)
{
    const auto count = [](const Decoded& d) { return std::count(d.pixels.begin(), d.pixels.end(), kTransparentIndex); };
    EXPECT_EQ(count(frameOf(256, 0)), 0) << "the background is drawn with the opaque path";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(count(frameOf(280, i)), 0) << "digit " << i;
    // Captions and sprites have a clear field around the drawing, and something drawn on it.
    for (auto [id, n] : {std::pair{246, 2}, {282, 9}, {283, 15}})
        for (int i = 0; i < n; ++i) {
            const Decoded& d = frameOf(id, i);
            const auto clear = count(d);
            EXPECT_GT(clear, 0) << id << ":" << i;
            EXPECT_LT(size_t(clear), d.pixels.size()) << id << ":" << i << " is empty";
        }
}

TEST(ImageResources, GuestsAreClearBelowTheCounterEdge)
{
    // Guests stand behind their counters: from row 62 of a frame on (the counter's back edge on
    // every lane) the background must show through.
    for (int i = 0; i < 15; ++i) {
        const Decoded& d = frameOf(283, i);
        for (int y = 62; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                ASSERT_EQ(d.pixels[size_t(y) * d.width + x], kTransparentIndex) << "frame " << i << " at " << x << "," << y;
    }
}

TEST(ImageResources, DigitsMatchTheSlateBehindThem)
{
    // Digits are opaque; their backdrop must be the colour of the picture where they stand, and
    // the strip they may cover (up to five digits of score, three of a level) a plain field, so
    // any digit fits at any place.
    struct Strip {
        int image, x0, x1, y0;
        const char* what;
    };
    const Strip strips[] = {
        {256, 350, 420, 284, "score on the board"},
        {256, 254, 293, 284, "level on the board"},
        {284, 87, 126, 35, "level on the sign"},
    };
    for (const Strip& s : strips) {
        const Decoded& pic = frameOf(s.image, 0);
        const uint8_t slate = pic.pixels[size_t(s.y0) * pic.width + s.x0];
        for (int i = 0; i < 10; ++i) {
            const Decoded& d = frameOf(280, i);
            EXPECT_EQ(d.pixels[0], slate) << s.what << ", digit " << i;
            EXPECT_EQ(d.pixels.back(), slate) << s.what << ", digit " << i;
        }
        for (int y = s.y0; y < s.y0 + 15; ++y)
            for (int x = s.x0; x < s.x1; ++x)
                ASSERT_EQ(pic.pixels[size_t(y) * pic.width + x], slate) << s.what << " at " << x << "," << y;
    }
}

TEST(ImageResources, BrokenFullMugStaysOnItsCounter)
{
    // A full mug breaks at x = 64, 49, 38, 27 (lanes 0-3); the counters' left ends lie at frame
    // column 20-23 there, so the shards and the puddle keep right of column 26.
    const Decoded& d = frameOf(282, 7);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ(d.pixels[size_t(y) * d.width + x], kTransparentIndex) << "at " << x << "," << y;
}
