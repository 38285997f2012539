// Builders for the byte images the audio tests feed in: Standard MIDI Files and WAVE files.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, most significant first, as MIDI files want them: 480 in two bytes
// is 01 E0. Higher bytes are dropped without notice.
inline void putBE(Bytes& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// The WAVE counterpart with the lowest byte first: 8000 in four bytes is 40 1F 00 00.
inline void putLE(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies four characters and no terminator, so the tag needs all four; "fmt " has to keep its
// space.
inline void putTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}

// Writes the variable-length number of MIDI files: seven bits per byte, highest group first, with
// the top bit set on all but the last. The groups are collected lowest first and then written
// backwards: 480 becomes 60, 83 and goes out as 83 60.
inline void putVarLen(Bytes& b, uint32_t v)
{
    // Five groups of seven bits are enough for any 32-bit value.
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n--) b.push_back(tmp[n]);
}

// A track's raw event bytes; end() appends the end-of-track meta event.
struct Track {
    Bytes b;
    // Leaving out the status byte gives an event in running status.
    Track& ev(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        putVarLen(b, delta);
        for (uint8_t x : bytes) b.push_back(x);
        return *this;
    }
    // Appends without a delta time, for sequences that ev() would not produce.
    Track& raw(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t x : bytes) b.push_back(x);
        return *this;
    }
    Track& tempo(uint32_t delta, uint32_t usPerQuarter)
    {
        // The tempo takes three bytes, highest first: 500000 is 07 A1 20.
        return ev(delta, {0xFF, 0x51, 0x03, uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
    }
    Track& end(uint32_t delta = 0) { return ev(delta, {0xFF, 0x2F, 0x00}); }
};

inline Bytes smf(std::initializer_list<Track> tracks, uint16_t division = 480, uint16_t format = 1)
{
    Bytes b;
    putTag(b, "MThd");
    putBE(b, 6, 4);
    putBE(b, format, 2);
    putBE(b, uint32_t(tracks.size()), 2);
    putBE(b, division, 2);
    for (const Track& t : tracks) {
        putTag(b, "MTrk");
        // The real length of the track, so damaged lengths have to be made afterwards on the
        // finished bytes.
        putBE(b, uint32_t(t.b.size()), 4);
        b.insert(b.end(), t.b.begin(), t.b.end());
    }
    return b;
}

// A song of `count` note events on one track (alternating note on and off, 10 ticks apart).
inline Bytes songOfEvents(size_t count, uint16_t division = 480)
{
    Track t;
    for (size_t i = 0; i < count; ++i) {
        if (i % 2 == 0)
            t.ev(i ? 10 : 0, {0x90, 0x3C, 0x64});
        else
            t.ev(10, {0x80, 0x3C, 0x00});
    }
    t.end();
    return smf({t}, division, 0);
}

struct WaveChunk {
    std::string tag;
    Bytes body;
};

inline Bytes fmtBody(uint16_t format = 1, uint16_t channels = 1, uint32_t rate = 8000, uint16_t bits = 8)
{
    Bytes b;
    putLE(b, format, 2);
    putLE(b, channels, 2);
    putLE(b, rate, 4);
    // The byte rate and the block size below follow from the other values; the defaults give 8000
    // and 1.
    putLE(b, rate * channels * bits / 8, 4);
    putLE(b, channels * bits / 8, 2);
    putLE(b, bits, 2);
    return b;
}

// RIFF WAVE of the given chunks; `riffSizeDelta` falsifies the RIFF length.
inline Bytes wave(const std::vector<WaveChunk>& chunks, int riffSizeDelta = 0)
{
    Bytes body;
    putTag(body, "WAVE");
    for (const WaveChunk& c : chunks) {
        putTag(body, c.tag.c_str());
        // The length leaves out the padding byte, which is added after an odd body to keep the
        // next chunk on an even offset.
        putLE(body, uint32_t(c.body.size()), 4);
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) body.push_back(0);
    }
    Bytes b;
    putTag(b, "RIFF");
    // Counts "WAVE" and the chunks but not the eight bytes of tag and length in front. Adding as
    // int lets the delta be negative.
    putLE(b, uint32_t(int(body.size()) + riffSizeDelta), 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes simpleWave(const Bytes& samples, uint32_t rate = 8000)
{
    return wave({{"fmt ", fmtBody(1, 1, rate, 8)}, {"data", samples}});
}
