// The WAVE reader: accepted layouts and the malformed files it must refuse.
#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "audio/WaveFile.h"

namespace {

// An odd number of samples, so a chunk placed after them meets RIFF's rule of even alignment.
const Bytes samples{128, 200, 50, 128, 129};

TEST(WaveFile, ReadsPlainFile)
{
    Bytes file = simpleWave(samples, 8000);
    WaveSound w;
    ASSERT_TRUE(parseWave(file, w));
    EXPECT_EQ(w.sampleRate, 8000u);
    ASSERT_EQ(w.count, samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), w.samples));
    // The samples are not copied: the result points into `file`, which must outlive it. 44 is 12
    // bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header.
    EXPECT_EQ(w.samples, file.data() + 44);
}

struct WaveCase {
    const char* name;
    Bytes file;
    bool ok;
};

class WaveCases : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveCases, AcceptsOrRefuses)
{
    const WaveCase& c = GetParam();
    WaveSound w;
    // A marker value: a refused file must leave the caller's result untouched.
    w.count = 12345;
    EXPECT_EQ(parseWave(c.file, w), c.ok);
    if (c.ok) {
        EXPECT_EQ(w.count, samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), w.samples));
        // Everything reported lies inside the file.
        EXPECT_LE(w.samples + w.count, c.file.data() + c.file.size());
    } else {
        EXPECT_EQ(w.count, 12345u);
    }
}

// Shortens a copy. Sizes already written in a header stay as they were and so claim more than is
// left.
Bytes cut(Bytes b, size_t n)
{
    b.resize(n);
    return b;
}
// Changes one byte of a copy; `at` must lie inside it.
Bytes poke(Bytes b, size_t at, uint8_t v)
{
    b[at] = v;
    return b;
}

const WaveChunk fmt8{"fmt ", fmtBody()};
// Copies `samples` during static initialization, so it has to stay below it in this file.
const WaveChunk data{"data", samples};

// The poked offsets are those of the plain 44-byte header: 0 and 8 start the RIFF and WAVE tags,
// and 40 is the low byte of the data size, 200 against five samples. Bytes 18 and 19 turn the fmt
// size 16 into 0xFFFF0010, which is negative if read as signed.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveCases,
    ::testing::Values(
        WaveCase{"DataBeforeFmt", wave({data, fmt8}), true},
        WaveCase{"ExtraChunksSkipped", wave({{"LIST", Bytes{'I', 'N', 'F'}}, fmt8, {"fact", Bytes(4, 0)}, data}), true},
        WaveCase{"FmtWithExtension", wave({{"fmt ", [] { Bytes b = fmtBody(); b.push_back(0); b.push_back(0); return b; }()}, data}), true},
        WaveCase{"OtherRate", simpleWave(samples, 11025), true},
        WaveCase{"Empty", Bytes{}, false},
        WaveCase{"NotRiff", poke(simpleWave(samples), 0, 'X'), false},
        WaveCase{"NotWave", poke(simpleWave(samples), 8, 'X'), false},
        WaveCase{"RiffSizePastEnd", wave({fmt8, data}, 100), false},
        WaveCase{"Truncated", cut(simpleWave(samples), 46), false},
        WaveCase{"ChunkSizePastEnd", poke(simpleWave(samples), 40, 200), false},
        WaveCase{"HugeChunkSize", poke(poke(simpleWave(samples), 19, 0xFF), 18, 0xFF), false},
        WaveCase{"NoFmt", wave({data}), false},
        WaveCase{"NoData", wave({fmt8}), false},
        WaveCase{"FmtTooShort", wave({{"fmt ", cut(fmtBody(), 14)}, data}), false},
        WaveCase{"TwoData", wave({fmt8, data, data}), false},
        WaveCase{"TwoFmt", wave({fmt8, fmt8, data}), false},
        WaveCase{"Stereo", wave({{"fmt ", fmtBody(1, 2)}, data}), false},
        WaveCase{"SixteenBit", wave({{"fmt ", fmtBody(1, 1, 8000, 16)}, data}), false},
        WaveCase{"NotPcm", wave({{"fmt ", fmtBody(3)}, data}), false},
        WaveCase{"RateZero", wave({{"fmt ", fmtBody(1, 1, 0)}, data}), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
