// Bounded RIFF WAVE chunk walk.
#include "audio/WaveFile.h"

#include <cstring>

namespace {
// Built byte by byte, so host byte order and alignment don't matter; the caller must ensure four
// readable bytes.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
bool is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }
}  // namespace

bool parseWave(std::span<const uint8_t> file, WaveSound& out)
{
    const uint8_t* b = file.data();
    const size_t size = file.size();
    if (size < 12 || !is(b, "RIFF") || !is(b + 8, "WAVE")) return false;
    const uint32_t riffSize = le32(b + 4);
    // The RIFF size leaves out the first 8 bytes but counts the "WAVE" tag, hence the minimum of
    // 4. This keeps `end` at 12 or more, so `end - pos` cannot wrap; bytes past `end` are ignored.
    if (riffSize < 4 || riffSize > size - 8) return false;
    const size_t end = size_t(riffSize) + 8;

    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    size_t pos = 12;
    while (end - pos >= 8) {
        const uint8_t* chunk = b + pos;
        const uint32_t chunkSize = le32(chunk + 4);
        // Compared by subtraction, so a huge chunk size cannot overflow a sum.
        if (chunkSize > end - pos - 8) return false;
        if (is(chunk, "fmt ")) {
            if (fmt) return false;
            fmt = chunk + 8;
            fmtSize = chunkSize;
        } else if (is(chunk, "data")) {
            if (data) return false;
            data = chunk + 8;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        pos += 8 + size_t(chunkSize);
        // A 5-byte chunk at 12 ends at 25, so the next starts at 26.
        if ((chunkSize & 1) && pos < end) ++pos;
    }
    // The last field read below ends at byte 16.
    if (!fmt || !data || fmtSize < 16) return false;
    const uint16_t formatTag = le16(fmt);
    const uint16_t channels = le16(fmt + 2);
    const uint32_t rate = le32(fmt + 4);
    const uint16_t bits = le16(fmt + 14);
    if (formatTag != 1 || channels != 1 || bits != 8 || rate == 0 || rate > 384000) return false;

    out.samples = data;
    // May be 0; EffectMixer::play then leaves its voice inactive.
    out.count = dataSize;
    out.sampleRate = rate;
    return true;
}
