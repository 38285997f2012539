// The three WAVE effects and the song, read with plain readers written here (not the game's).
#include "ResourceFixture.h"

using restest::be;
using restest::le;
using restest::resource;

// Walks the raw bytes of the sound effects and the song with readers independent of the game's
// code. The effects are checked chunk by chunk for format, length and a quiet start and end. The
// song goes through one parser that gathers facts in a struct, and two tests then judge them: one
// its exact shape, the other whether it can loop without stuck notes. Both check the error text
// first, since the other facts are incomplete when parsing stopped early.
TEST(WaveResources, HaveOneFormatAndOneDataChunkOfTheirLength)
{
    const struct {
        int id;
        uint32_t samples;
    } cases[] = {{228, 4072}, {229, 2304}, {230, 956}};
    for (const auto& c : cases) {
        SCOPED_TRACE("wave " + std::to_string(c.id));
        const auto b = resource(ResourceType::Wave, c.id);
        ASSERT_GE(b.size(), 44u);
        ASSERT_TRUE(std::equal(b.begin(), b.begin() + 4, "RIFF"));
        ASSERT_TRUE(std::equal(b.begin() + 8, b.begin() + 12, "WAVE"));
        // The RIFF length leaves out its own eight-byte header.
        EXPECT_EQ(le(b, 4, 4), b.size() - 8);
        int fmtChunks = 0, dataChunks = 0;
        size_t pos = 12, dataAt = 0;
        uint32_t dataLen = 0;
        while (pos + 8 <= b.size()) {
            const std::string id(b.begin() + long(pos), b.begin() + long(pos) + 4);
            const uint32_t len = le(b, pos + 4, 4);
            ASSERT_LE(pos + 8 + len, b.size()) << "chunk " << id << " runs past the end";
            if (id == "fmt ") {
                ++fmtChunks;
                ASSERT_EQ(len, 16u);
                EXPECT_EQ(le(b, pos + 8, 2), 1u) << "PCM";
                EXPECT_EQ(le(b, pos + 10, 2), 1u) << "mono";
                EXPECT_EQ(le(b, pos + 12, 4), 8000u) << "rate";
                EXPECT_EQ(le(b, pos + 16, 4), 8000u) << "bytes per second";
                EXPECT_EQ(le(b, pos + 20, 2), 1u) << "block align";
                EXPECT_EQ(le(b, pos + 22, 2), 8u) << "bits";
            } else if (id == "data") {
                ++dataChunks;
                dataAt = pos + 8;
                dataLen = len;
            }
            // RIFF chunks start on even offsets, so a chunk of odd length is followed by one pad
            // byte that its length does not count.
            pos += 8 + len + (len & 1);
        }
        EXPECT_EQ(pos, b.size());
        EXPECT_EQ(fmtChunks, 1);
        ASSERT_EQ(dataChunks, 1);
        // At one channel of 8 bits a sample is one byte, so the chunk length is the sample count.
        EXPECT_EQ(dataLen, c.samples);
        // Starts and ends on the centre line (no click), and is not silence.
        EXPECT_NEAR(int(b[dataAt]), 128, 2);
        EXPECT_NEAR(int(b[dataAt + dataLen - 1]), 128, 2);
        int loudest = 0;
        // 8-bit PCM is unsigned with silence at 128, so loudness is the distance from 128 either
        // way; passing needs a sample of at least 159 or at most 97.
        for (uint32_t i = 0; i < dataLen; ++i) loudest = std::max(loudest, std::abs(int(b[dataAt + i]) - 128));
        EXPECT_GT(loudest, 30);
    }
}

namespace {

// A minimal Standard MIDI File reader: counts what a stream player keeps (channel messages and
// tempo events) and checks that every note that starts also stops.
struct SongFacts {
    uint32_t format = 0, tracks = 0, division = 0;
    int kept = 0, tempoEvents = 0, programChanges = 0, drumNotes = 0, hangingNotes = 0;
    // All ones marks that no tempo has been seen yet, since tick 0 is a valid place for one.
    uint32_t firstTempo = 0, firstTempoTick = ~0u, lastKeptTick = 0, endOfTrackTick = 0;
    bool endOfTrack = false, trackFillsChunk = false;
    std::string error;
};

// Reads a single track in one pass. Malformed input throws a string that is caught here and
// returned in the error field, along with whatever was gathered up to that point.
SongFacts readSong(std::span<const uint8_t> b)
{
    SongFacts f;
    auto need = [&](size_t at, size_t n) {
        if (at + n > b.size()) throw std::string("truncated at ") + std::to_string(at);
    };
    try {
        // 14 bytes of file header plus the 8-byte header of the first track chunk; events begin at
        // 22.
        need(0, 22);
        if (!std::equal(b.begin(), b.begin() + 4, "MThd") || be(b, 4, 4) != 6) throw std::string("no header");
        f.format = be(b, 8, 2);
        f.tracks = be(b, 10, 2);
        f.division = be(b, 12, 2);
        if (!std::equal(b.begin() + 14, b.begin() + 18, "MTrk")) throw std::string("no track");
        const size_t end = 22 + be(b, 18, 4);
        need(0, end);
        size_t pos = 22;
        uint32_t tick = 0;
        uint8_t status = 0;
        // A count per channel and key, not a flag, so a key struck twice needs two stops.
        int sounding[16][128] = {};
        // Each byte gives seven bits, highest first, and a clear top bit ends the number. The
        // bytes 0x83 0x60 give 3, then 3 x 128 + 96 = 480. Four bytes without an end are an error.
        auto varlen = [&]() {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                need(pos, 1);
                const uint8_t c = b[pos++];
                v = (v << 7) | (c & 0x7F);
                if (c < 0x80) return v;
            }
            throw std::string("variable-length number too long");
        };
        while (pos < end && !f.endOfTrack) {
            tick += varlen();
            need(pos, 1);
            // Running status: a byte below 0x80 is already data, so the previous status stays in
            // force and the position does not move.
            if (b[pos] >= 0x80) status = b[pos++];
            if (status == 0xFF) {
                need(pos, 1);
                const uint8_t type = b[pos++];
                const uint32_t len = varlen();
                need(pos, len);
                if (type == 0x2F) {
                    f.endOfTrack = true;
                    f.endOfTrackTick = tick;
                } else if (type == 0x51) {
                    ++f.kept;
                    ++f.tempoEvents;
                    f.lastKeptTick = tick;
                    if (f.firstTempoTick == ~0u) {
                        f.firstTempoTick = tick;
                        // Three big-endian bytes of microseconds per quarter note; 500000 is 120
                        // beats a minute.
                        f.firstTempo = be(b, pos, 3);
                    }
                }
                pos += len;
            } else if (status == 0xF0 || status == 0xF7) {
                const uint32_t len = varlen();
                pos += len;
            } else if (status >= 0x80 && status < 0xF0) {
                const int kind = status & 0xF0, ch = status & 0x0F;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two.
                const int data = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                need(pos, size_t(data));
                const uint8_t d1 = b[pos], d2 = data == 2 ? b[pos + 1] : 0;
                pos += size_t(data);
                ++f.kept;
                f.lastKeptTick = tick;
                if (kind == 0xC0) ++f.programChanges;
                if (kind == 0x90 && d2 > 0) {
                    // A note-on with velocity 0 is a stop by MIDI convention, so it falls to the
                    // branch below.
                    ++sounding[ch][d1];
                    if (ch == 9) ++f.drumNotes;
                } else if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
                    // A stop with no matching start is ignored; a negative count would cancel out
                    // a hanging note elsewhere in the sum.
                    if (sounding[ch][d1] > 0) --sounding[ch][d1];
                }
            } else {
                throw std::string("unexpected status byte");
            }
        }
        // Fails if the end-of-track event comes before the chunk's end, or if bytes follow the
        // chunk.
        f.trackFillsChunk = pos == end && end == b.size();
        for (auto& ch : sounding)
            for (int n : ch) f.hangingNotes += n;
    } catch (const std::string& e) {
        f.error = e;
    }
    return f;
}

}  // namespace

TEST(SongResource, HasTheShapeThePlayerExpects)
{
    const auto bytes = resource(ResourceType::RcData, 239);
    ASSERT_FALSE(bytes.empty());
    const SongFacts f = readSong(bytes);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.format, 0u);
    EXPECT_EQ(f.tracks, 1u);
    EXPECT_EQ(f.division, 480u);
    EXPECT_EQ(f.tempoEvents, 1);
    EXPECT_EQ(f.firstTempoTick, 0u);
    EXPECT_EQ(f.firstTempo, 500000u);
    // One of these is the tempo event, so 3946 are channel messages.
    EXPECT_EQ(f.kept, 3947);
    EXPECT_EQ(f.lastKeptTick, 96753u);
    EXPECT_TRUE(f.endOfTrack);
    EXPECT_GE(f.endOfTrackTick, f.lastKeptTick);
    EXPECT_TRUE(f.trackFillsChunk) << "the track chunk must end the file exactly";
}

TEST(SongResource, IsATuneThatLoopsCleanly)
{
    const SongFacts f = readSong(resource(ResourceType::RcData, 239));
    ASSERT_EQ(f.error, "");
    // A note left sounding at the loop point would drone on into the next round.
    EXPECT_EQ(f.hangingNotes, 0);
    EXPECT_GE(f.programChanges, 3) << "instruments are chosen by General MIDI program changes";
    EXPECT_GT(f.drumNotes, 100) << "percussion plays on channel 10";
}
