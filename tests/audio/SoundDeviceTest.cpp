// The sound device: the probe's messages, and effects through the mixer (replace rule, fade, mute).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioFixtures.h"
#include "audio/SoundDevice.h"
#include "platform/null/ManualAudioOut.h"
#include "res/ResourceTable.h"

namespace {

// One row of the probe table: the result the output's open reports, and the exact text reason()
// must give afterwards. Only the Ok row opens. The Other row shows that a missing device can come
// without a reason, so noDevice() and reason() have to be read separately.
struct ProbeCase {
    AudioOpenResult result;
    const char* message;  // null: no reason the user can act on
};

class ProbeResults : public ::testing::TestWithParam<ProbeCase> {};

// No box: the result is kept for the shell to say without stopping the player.
TEST_P(ProbeResults, KeepTheConditionForTheShell)
{
    const ProbeCase& c = GetParam();
    const bool opens = c.result == AudioOpenResult::Ok;
    ManualAudioOut out(c.result, opens);
    SoundDevice device(&out);
    device.Probe();
    // Probing again must leave the kept result as it was: the expectations below hold for both
    // calls together.
    device.Probe();
    EXPECT_EQ(device.noDevice(), !opens);
    if (!c.message) {
        EXPECT_EQ(device.reason(), nullptr);
        return;
    }
    ASSERT_NE(device.reason(), nullptr);
    EXPECT_STREQ(device.reason(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ProbeResults,
    ::testing::Values(ProbeCase{AudioOpenResult::Ok, nullptr}, ProbeCase{AudioOpenResult::Other, nullptr},
                      ProbeCase{AudioOpenResult::BadDeviceId, "Specified device identifier is out of range."},
                      ProbeCase{AudioOpenResult::Allocated, "Specified resource is already allocated."},
                      ProbeCase{AudioOpenResult::NoDriver, "No device driver is present."},
                      ProbeCase{AudioOpenResult::NoMemory, "Unable to allocate or lock memory."},
                      ProbeCase{AudioOpenResult::BadFormat, "Attempted to open with an unsupported waveform-audio format."},
                      ProbeCase{AudioOpenResult::Sync,
                                "The device is synchronous but waveOutOpen was called without using the "
                                "WAVE_ALLOWSYNC flag."}));

TEST(SoundDeviceProbe, WithoutOutputOrDialogsIsQuiet)
{
    // A null output is a supported setup, in which both Probe and PlayEffect have to return
    // without touching it.
    SoundDevice device(nullptr);
    device.Probe();
    device.PlayEffect(230);
    ManualAudioOut out(AudioOpenResult::NoDriver, false);
    SoundDevice noDialogs(&out);
    noDialogs.Probe();
    // One probe makes one attempt to open; a refused open is not retried.
    EXPECT_EQ(out.openCalls, 1);
    EXPECT_FALSE(device.noDevice());  // no output at all is not a missing device
}

TEST(SoundDeviceAttach, KeepsTheAttachedState)
{
    SoundDevice device(nullptr);
    device.Probe();
    device.AttachWindow(nullptr);
    EXPECT_TRUE(device.attached());
    device.AttachWindow(nullptr);
    EXPECT_TRUE(device.attached());
    // One release undoes both attaches: the state is a flag, not a count.
    device.ReleaseDirectSound();
    EXPECT_FALSE(device.attached());
}

// Effects rendered offline through the manual output.
class Effects : public ::testing::Test {
protected:
    // The frame counts in these tests are worked out at this rate, so it has to agree with the
    // rate the manual output renders at.
    static constexpr int Rate = 44100;

    void SetUp() override
    {
        loud = simpleWave(Bytes(4072, 224), 8000);     // +0.75 for 0.51 s
        quiet = simpleWave(Bytes(956, 96), 8000);      // -0.25 for 0.12 s
        // 128 is the midpoint of unsigned 8-bit samples, so this effect plays for 0.29 s but adds
        // exactly zero.
        silent = simpleWave(Bytes(2304, 128), 8000);
        broken = simpleWave(Bytes(10, 0), 8000);
        // Offset 22 follows 12 bytes of RIFF header, 8 of chunk header and 2 of format tag: it is
        // the low byte of the channel count.
        broken[22] = 2;  // stereo
        // The entries point into the byte arrays above, so those must not be resized or reassigned
        // while the table is installed.
        entries = {{ResourceType::Wave, 228, loud.data(), loud.size()},
                   {ResourceType::Wave, 230, quiet.data(), quiet.size()},
                   {ResourceType::Wave, 229, silent.data(), silent.size()},
                   {ResourceType::Wave, 231, broken.data(), broken.size()}};
        installResources(entries);
        device.Probe();
    }
    // Empties the resource table while the byte arrays still exist, so that a later test cannot
    // look up memory that went with this fixture.
    void TearDown() override { installResources({}); }

    // Left channel of `frames` rendered frames (both channels carry the same effect).
    std::vector<float> render(int frames)
    {
        // Two interleaved floats for each frame, left then right.
        std::vector<float> buf(2 * size_t(frames));
        out.render(buf.data(), frames);
        std::vector<float> left(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(buf[2 * i], buf[2 * i + 1]);
            left[i] = buf[2 * i];
        }
        return left;
    }
    // Largest distance from zero, so a negative level such as that of `quiet` counts too. An empty
    // vector gives 0.
    static float peak(const std::vector<float>& v)
    {
        float p = 0;
        for (float x : v) p = std::max(p, std::fabs(x));
        return p;
    }

    Bytes loud, quiet, silent, broken;
    std::vector<ResourceEntry> entries;
    // Declared before `device`, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    ManualAudioOut out;
    SoundDevice device{&out};
};

TEST_F(Effects, PlaysResampledToTheDeviceRate)
{
    device.PlayEffect(228);
    // 4,072 samples at 8 kHz last 22,447 frames at 44.1 kHz.
    std::vector<float> v = render(23000);
    // (224 - 128) / 128 is 0.75 of full scale, which the mixer then multiplies by its gain.
    const float level = (224 - 128) / 128.0f * EffectMixer::Gain;
    EXPECT_NEAR(v[100], level, 1e-5);
    // Frames 22,400 and 22,460 lie 47 before and 13 after the computed end, so a wrong resampling
    // ratio fails one of them.
    EXPECT_NEAR(v[22400], level, 1e-5);
    EXPECT_EQ(v[22460], 0.0f);
    EXPECT_EQ(peak(render(100)), 0.0f);
}

TEST_F(Effects, NewEffectReplacesOldWithShortFade)
{
    device.PlayEffect(228);
    render(1000);
    device.PlayEffect(229);  // silence: what remains is the old sound fading
    std::vector<float> v = render(1000);
    const float level = (224 - 128) / 128.0f * EffectMixer::Gain;
    // Whole frames, rounded down: a fade of 5 ms, for example, would be 220 frames.
    const int fadeFrames = EffectMixer::FadeMs * Rate / 1000;
    // The first frame after the replacement is still close to full level, so the old sound fades
    // and is not cut.
    EXPECT_GT(v[0], 0.9f * level);
    // No step larger than the fade's slope: no click.
    float maxStep = 0;
    for (size_t i = 1; i < v.size(); ++i) maxStep = std::max(maxStep, std::fabs(v[i] - v[i - 1]));
    // A straight fade falls by level / fadeFrames each frame; the extra 1 % leaves room for float
    // rounding.
    EXPECT_LE(maxStep, 1.01f * level / float(fadeFrames));
    EXPECT_EQ(peak(std::vector<float>(v.begin() + fadeFrames + 1, v.end())), 0.0f);
}

TEST_F(Effects, OnlyTheNewestIsHeard)
{
    device.PlayEffect(228);
    render(500);
    device.PlayEffect(230);
    // Renders the old sound's fade away, with two spare frames because the division rounds down.
    render(EffectMixer::FadeMs * Rate / 1000 + 2);
    const float quietLevel = (96 - 128) / 128.0f * EffectMixer::Gain;
    std::vector<float> v = render(1000);
    // The quiet effect lasts about 5,270 frames, so it covers this whole stretch at -0.25 times
    // the gain. A trace of the old +0.75 would shift the level.
    for (float x : v) ASSERT_NEAR(x, quietLevel, 1e-5);
}

TEST_F(Effects, RapidReplacementsStayBounded)
{
    for (int i = 0; i < 20; ++i) {
        device.PlayEffect(i % 2 ? 228 : 230);
        // Seven frames are about 0.16 ms, so new effects arrive while earlier ones are still
        // fading. The fades must not add up past full scale.
        render(7);
    }
    EXPECT_LE(peak(render(2000)), 1.0f);
}

TEST_F(Effects, MutedPlaysNothing)
{
    device.muted = 1;
    device.PlayEffect(228);
    EXPECT_EQ(peak(render(2000)), 0.0f);
    device.muted = 0;
    device.PlayEffect(228);
    // The threshold is below 0.75 times the gain, so this only asks that the effect is clearly
    // heard once unmuted.
    EXPECT_GT(peak(render(2000)), 0.4f);
}

TEST_F(Effects, MissingOrBrokenWaveLeavesCurrentSound)
{
    device.PlayEffect(228);
    render(100);
    // Number 999 is not in the table and 231 is stereo. Both must be turned down before the
    // replace rule starts fading the sound that is playing.
    device.PlayEffect(999);
    device.PlayEffect(231);
    std::vector<float> v = render(1000);
    EXPECT_NEAR(v.back(), (224 - 128) / 128.0f * EffectMixer::Gain, 1e-5);
}

TEST(EffectsWithoutDevice, FailedOutputMixesNothing)
{
    Bytes w = simpleWave(Bytes(100, 255));
    ResourceEntry e{ResourceType::Wave, 230, w.data(), w.size()};
    installResources({&e, 1});
    ManualAudioOut out(AudioOpenResult::NoDriver, false);
    SoundDevice device(&out);
    device.Probe();
    device.PlayEffect(230);
    std::vector<float> buf(2048);
    out.render(buf.data(), 1024);
    // The samples of 255 lie above the midpoint, so a mixed effect would show as a positive
    // maximum.
    EXPECT_EQ(*std::max_element(buf.begin(), buf.end()), 0.0f);
    // The table points at the local `e` and `w`, so it is emptied before they go out of scope.
    installResources({});
}

}  // namespace

TEST_F(Effects, VolumeChangeIsHeardWithinOnePeriod)
{
    const int period = out.periodFrames();
    const float full = (224 - 128) / 128.0f * EffectMixer::Gain;
    device.PlayEffect(228);
    // A whole period is rendered first, so each volume change falls on a period boundary. The test
    // takes nine periods in all, which must fit into the effect's 22,447 frames.
    EXPECT_NEAR(render(period).back(), full, 1e-5);

    // Each change glides across the next period and has its level at that period's end.
    struct Step {
        float volume;
        float before;  // the level the change starts from
    };
    // Each row starts from the volume the row before it ended on.
    const Step steps[] = {{0.25f, 1.0f}, {0.0f, 0.25f}, {0.5625f, 0.0f}, {1.0f, 0.5625f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.volume);
        device.setEffectsVolume(s.volume);
        const std::vector<float> v = render(period);
        // The first frame has already moved one step of 1 / period. Halfway, the first row is at
        // (1.0 + 0.25) / 2 = 0.625.
        EXPECT_NEAR(v.front(), full * (s.before + (s.volume - s.before) / float(period)), 1e-5);
        EXPECT_NEAR(v[size_t(period / 2) - 1], full * (s.before + s.volume) / 2, 1e-5);
        EXPECT_NEAR(v.back(), full * s.volume, 1e-5);
        for (float x : render(period)) ASSERT_NEAR(x, full * s.volume, 1e-5);
    }
}

TEST_F(Effects, SilencedSoundRunsOnAndIsHeardAgainWhereItIsByThen)
{
    const float full = (224 - 128) / 128.0f * EffectMixer::Gain;
    device.setEffectsVolume(0.0f);
    // Lets the glide down to zero finish before the effect starts, or its first frames would be
    // heard.
    render(out.periodFrames());
    device.PlayEffect(228);  // 22,447 frames at 44.1 kHz
    EXPECT_EQ(peak(render(10000)), 0.0f);
    device.setEffectsVolume(1.0f);
    render(out.periodFrames());
    // The three renders since PlayEffect add up to 22,400 frames whatever the period is, 47 short
    // of the end. The next 100 run past it.
    EXPECT_NEAR(render(22400 - 10000 - out.periodFrames()).back(), full, 1e-5);
    EXPECT_EQ(render(100).back(), 0.0f);  // ends on time, not 10,000 frames late
}
