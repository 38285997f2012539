// The real backends: offline renders through FluidSynth, and the SDL output on the dummy driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "audio/AudioFixtures.h"
#include "audio/MidiPlayer.h"
#include "platform/fluid/FluidMidiStream.h"
#include "platform/null/ManualAudioOut.h"
#include "platform/sdl/SdlAudioOut.h"

namespace {

constexpr int Rate = 44100;

// Lowest byte first, as RIFF sizes are stored, whatever the byte order of the machine: 68 becomes
// 44 00 00 00 in hex.
std::string le32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The stored size leaves out the pad byte that rounds an odd body up to even length: a 3-byte body
// is stored as size 3 but takes 12 bytes with its header.
std::string riffChunk(const std::string& id, const std::string& data)
{
    return id + le32(uint32_t(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : std::string());
}

// The smallest file with a soundfont's layout: the three lists, a sample chunk, no presets.
std::string skeletonSoundfont()
{
    // The explicit length keeps the zero bytes; without it the string would end at the first one.
    const std::string body = riffChunk("LIST", "INFO" + riffChunk("ifil", std::string("\2\0\1\0", 4))) +
                             riffChunk("LIST", "sdta" + riffChunk("smpl", std::string(8, '\0'))) +
                             riffChunk("LIST", std::string("pdta"));
    // The RIFF size counts the form tag and the body but not its own 8 bytes. The lists take 24,
    // 28 and 12 bytes, so it is 4 + 64 = 68 in a file of 76.
    return "RIFF" + le32(uint32_t(4 + body.size())) + "sfbk" + body;
}

// The assertion returns from this helper only: if the file cannot be created, the calling test is
// marked failed but runs on.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Returns an empty string when the file cannot be opened, so callers check the size or look for
// content before using it.
std::string readFile(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}
// Frames asked for in one render call. The expected frame numbers and glides count in these
// periods, so it has to match the outputs' own period.
constexpr int Period = 1024;

// The loudest sample of 40 periods pulled from `out`, as the audio thread would pull them.
float loudestOf(ManualAudioOut& out)
{
    std::vector<float> buf(2 * Period);
    float loudest = 0;
    for (int i = 0; i < 40; ++i) {
        out.render(buf.data(), Period);
        for (float v : buf) loudest = std::max(loudest, std::fabs(v));
    }
    return loudest;
}

// Passes every call on and notes when each buffer was queued (in frames rendered so far).
class TimedStream : public MidiStream {
public:
    // Keeps only a reference: the wrapped stream must outlive this object.
    explicit TimedStream(MidiStream& inner) : inner_(inner) {}
    bool open(Callback cb, void* inst) override { return inner_.open(cb, inst); }
    bool setTimeDivision(uint16_t d) override { return inner_.setTimeDivision(d); }
    bool prepare(MidiStreamBuffer* b) override { return inner_.prepare(b); }
    bool queue(MidiStreamBuffer* b) override
    {
        // Calls from the 64th on share the last slot, so a long run cannot write past the array.
        // The time is stored before the counter goes up, so a thread that sees the new count finds
        // its entry filled.
        queueFrames[std::min<int>(queues.load(), 63)] = now.load();
        ++queues;
        return inner_.queue(b);
    }
    bool unprepare(MidiStreamBuffer* b) override { return inner_.unprepare(b); }
    bool restart() override { return inner_.restart(); }
    bool stop() override { return inner_.stop(); }
    void close() override { inner_.close(); }
    void setVolume(float gain) override { inner_.setVolume(gain); }

    // Atomic because the SDL test polls it while the audio thread queues buffers.
    std::atomic<int> queues{0};
    // Set by the fixture before each period. It stays 0 in a test that does not render by hand.
    std::atomic<long> now{0};
    long queueFrames[64] = {};

private:
    MidiStream& inner_;
};

class FluidRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        soundfont = findSoundfont();
        // The skip returns from SetUp and the test body does not run, so the tests may rely on
        // `stream` and `timed` being set.
        if (soundfont.empty()) GTEST_SKIP() << "no General MIDI soundfont installed (set KRUGLAUF_SOUNDFONT or install timgm6mb-soundfont)";
        out.open();
        stream = createFluidMidiStream(out, soundfont);
        timed = std::make_unique<TimedStream>(*stream);
    }

    // Renders `frames` (a multiple of the period) and returns the left channel.
    std::vector<float> render(long frames)
    {
        std::vector<float> left;
        std::vector<float> buf(2 * Period);
        for (long done = 0; done < frames; done += Period) {
            // Set before rendering, so a buffer queued during this period is stamped with the
            // period's first frame. Queue times are therefore only exact to one period.
            timed->now = rendered;
            out.render(buf.data(), Period);
            rendered += Period;
            for (int i = 0; i < Period; ++i) left.push_back(buf[2 * i]);
        }
        return left;
    }
    // The index counts from the start of `v`, not from the first frame ever rendered. Returns -1
    // if no sample passes the threshold.
    static long firstSound(const std::vector<float>& v, float threshold = 1e-3f)
    {
        for (size_t i = 0; i < v.size(); ++i)
            if (std::fabs(v[i]) > threshold) return long(i);
        return -1;
    }
    // Looks at frames `from` up to but not including `to`, limited to the vector's end; an empty
    // range gives 0.
    static float peak(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
    {
        float p = 0;
        for (size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
        return p;
    }

    std::string soundfont;
    // The order of these members matters: `timed` refers to `stream`, which was made from `out`,
    // and destruction runs from the bottom up.
    ManualAudioOut out;
    std::unique_ptr<MidiStream> stream;
    std::unique_ptr<TimedStream> timed;
    long rendered = 0;
};

// Tick 480 at 480 ticks per quarter and 500,000 us per quarter: 0.5 s, frame 22,050.
const Bytes oneNote = smf({Track().tempo(0, 500000).ev(0, {0xC0, 0}).ev(480, {0x90, 60, 110}).ev(240, {0x80, 60, 0}).end()}, 480, 0);

TEST_F(FluidRender, FirstNoteStartsOnItsTick)
{
    MidiPlayer player(timed.get());
    ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
    player.Play();
    ASSERT_EQ(player.state(), MidiPlayer::Playing);
    // 30 periods are 30,720 frames, enough to pass the note at 22,050.
    std::vector<float> v = render(30 * Period);
    const long onset = firstSound(v);
    ASSERT_GE(onset, 0) << "the note never sounded";
    // FluidSynth renders in blocks of 64 frames, so the note may begin up to one block early.
    // Later is allowed up to a period, since the attack takes time to pass the threshold.
    EXPECT_GE(onset, 22050 - 64);
    EXPECT_LE(onset, 22050 + Period);
    EXPECT_GT(peak(v), 0.02f);
    EXPECT_LT(peak(v), 1.0f);
}

TEST_F(FluidRender, LastEventFinishesTheBufferAndTheSongWraps)
{
    MidiPlayer player(timed.get());
    ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
    player.Play();
    // 71,680 frames, which is past the third queueing at 66,150.
    std::vector<float> v = render(70 * Period);
    // Queued at the start, then when the note-off at 0.75 s (frame 33,075) has been played,
    // then again 0.75 s later.
    ASSERT_GE(timed->queues.load(), 3);
    EXPECT_EQ(timed->queueFrames[0], 0);
    // The stamps are multiples of 1,024, so an end at 33,075 shows as 32,768 or 33,792; both are
    // within one period.
    EXPECT_NEAR(double(timed->queueFrames[1]), 33075.0, Period);
    EXPECT_NEAR(double(timed->queueFrames[2]), 66150.0, Period);
    // The second pass sounds its note 0.5 s after the wrap.
    EXPECT_GT(peak(v, 55125, 56125 + Period), 0.02f);
}

TEST_F(FluidRender, StopSilencesAtOnce)
{
    MidiPlayer player(timed.get());
    // The only note-off comes 100 quarters later, 50 s at MIDI's default tempo, so both notes are
    // still held when the stream stops.
    const Bytes held = smf({Track().ev(0, {0xC0, 19}).ev(0, {0x90, 60, 120}).ev(0, {0x90, 64, 120}).ev(48000, {0x80, 60, 0}).end()}, 480, 0);
    ASSERT_EQ(player.Load(held.data(), held.size()), MidiPlayer::Loaded);
    player.Play();
    std::vector<float> before = render(8 * Period);
    // The first four periods are left out so that the held level is compared, not the attack.
    ASSERT_GT(peak(before, 4 * Period), 0.02f);
    stream->stop();  // the stream alone: still open, so it is still rendered
    // Every voice is cut at once, with no release; what remains is the reverb's echo, 20 dB
    // down or more. Closing the stream (the player's Stop) leaves no sound at all.
    std::vector<float> after = render(4 * Period);
    // A tenth of the amplitude is 20 dB down.
    EXPECT_LT(peak(after), peak(before, 4 * Period) / 10);
    player.Stop();
    EXPECT_EQ(peak(render(Period)), 0.0f);
}

TEST_F(FluidRender, OffAndOnStartsOverFromTheFirstEvent)
{
    MidiPlayer player(timed.get());
    ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
    player.Play();
    render(10 * Period);
    player.Stop();
    // The output goes on running while the player is off; these periods must not move the song
    // forward.
    render(3 * Period);
    player.Play();
    const long restartedAt = rendered;
    std::vector<float> v = render(30 * Period);
    const long onset = firstSound(v);
    ASSERT_GE(onset, 0);
    // `v` begins at the restart, so the note is again due at 22,050. A song that resumed after its
    // first 10,240 frames would sound it at about 11,810.
    EXPECT_NEAR(double(onset), 22050.0, Period) << "restarted at frame " << restartedAt;
}

TEST_F(FluidRender, VolumeChangeIsHeardWithinOnePeriod)
{
    // The note starts at tick 0 and is held past the end of the render, so there is sound to
    // compare in each period.
    const Bytes held = smf({Track().ev(0, {0xC0, 0}).ev(0, {0x90, 60, 120}).ev(48000, {0x80, 60, 0}).end()}, 480, 0);
    // The same song rendered twice from a fresh synthesizer: once as it is, once with the volume
    // lowered after the fourth period and raised to 50 % after the sixth.
    auto play = [&](bool change) {
        ManualAudioOut output;
        output.open();
        auto synth = createFluidMidiStream(output, soundfont);
        MidiPlayer player(synth.get());
        EXPECT_EQ(player.Load(held.data(), held.size()), MidiPlayer::Loaded);
        player.Play();
        std::vector<float> left, buf(2 * Period);
        for (int p = 0; p < 10; ++p) {
            // Set between two render calls, so the change takes effect from the start of period p.
            if (change && p == 4) synth->setVolume(0.0625f);
            if (change && p == 6) synth->setVolume(0.25f);
            output.render(buf.data(), Period);
            for (int i = 0; i < Period; ++i) left.push_back(buf[2 * i]);
        }
        player.Stop();
        return left;
    };
    const std::vector<float> full = play(false);
    const std::vector<float> changed = play(true);
    // Guards the comparison below: two silent renders would agree with whatever gain is expected.
    ASSERT_GT(peak(full, 3 * Period, 4 * Period), 0.02f);

    // The gain the changed render must show at each frame: a glide across each change's period.
    auto gain = [](long frame) {
        const long p = frame / Period;
        // Runs from 1/1024 to exactly 1, so a period's last frame has the new level. Frame 511 of
        // period 4 has t = 0.5 and a gain of 1 - 0.9375 * 0.5 = 0.53125.
        const float t = float(frame % Period + 1) / Period;
        if (p < 4) return 1.0f;
        if (p == 4) return 1.0f + (0.0625f - 1.0f) * t;
        if (p == 5) return 0.0625f;
        if (p == 6) return 0.0625f + (0.25f - 0.0625f) * t;
        return 0.25f;
    };
    // Sample by sample, which works because both synthesizers get the same events at the same
    // frames and so differ only by the volume.
    for (long f = 0; f < long(full.size()); ++f)
        ASSERT_NEAR(changed[size_t(f)], full[size_t(f)] * gain(f), 1e-6f) << "frame " << f;
}

TEST(FluidOpen, NoSoundfontMeansNoMusic)
{
    ManualAudioOut out;
    out.open();
    auto stream = createFluidMidiStream(out, "");
    MidiPlayer player(stream.get());
    // Loading needs only the song, so it succeeds; the failure comes when Play tries to open the
    // stream.
    ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
    player.Play();
    EXPECT_EQ(player.state(), MidiPlayer::Failed);
}

TEST(FluidOpen, MissingSoundfontFileMeansNoMusic)
{
    ManualAudioOut out;
    auto stream = createFluidMidiStream(out, "/nonexistent/none.sf2");
    EXPECT_FALSE(stream->open([](uint32_t, void*, MidiStreamBuffer*) {}, nullptr));
}

// The soundfont is read when the stream is made, not in the open() of the frame that starts the
// music: a file gone before the first open still plays.
TEST(FluidOpen, TheSynthesizerIsMadeBeforeTheFirstOpen)
{
    const std::string real = findSoundfont();
    if (real.empty()) GTEST_SKIP() << "no soundfont installed";
    const std::string copy = testing::TempDir() + "ahead.sf2";
    writeFile(copy, readFile(real));
    ManualAudioOut out;
    out.open();
    auto stream = createFluidMidiStream(out, copy);
    waitForFluidSynth(*stream);
    ASSERT_EQ(::unlink(copy.c_str()), 0);
    EXPECT_EQ(out.pauseDepth(), 0);
    MidiPlayer player(stream.get());
    ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
    player.Play();
    ASSERT_EQ(player.state(), MidiPlayer::Playing);
    EXPECT_GT(loudestOf(out), 1e-3f) << "the note was not heard";
}

TEST(FluidOpen, NoOutputMeansNoMusic)
{
    const std::string soundfont = findSoundfont();
    if (soundfont.empty()) GTEST_SKIP() << "no soundfont installed";
    ManualAudioOut out(AudioOpenResult::NoDriver, false);
    // The soundfont is a good one here, which leaves the output as the only cause for the refusal.
    auto stream = createFluidMidiStream(out, soundfont);
    EXPECT_FALSE(stream->open([](uint32_t, void*, MidiStreamBuffer*) {}, nullptr));
}

TEST(Soundfont, SearchOrder)
{
    setenv("KRUGLAUF_SOUNDFONT", "/custom/x.sf2", 1);
    std::vector<std::string> c = soundfontCandidates();
    unsetenv("KRUGLAUF_SOUNDFONT");
    // The user's file comes first, then the built-in paths in fixed order. The list is made
    // without looking at the disk: the custom file need not exist to be in it.
    EXPECT_EQ(c, (std::vector<std::string>{"/custom/x.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                           "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}));
    EXPECT_EQ(findSoundfont({"/nonexistent/a.sf2", "/nonexistent/b.sf2"}), "");

    // A file that is not a soundfont (damaged, or some other file) is passed over.
    const std::string good = testing::TempDir() + "good.sf2";
    const std::string bad = testing::TempDir() + "bad.sf2";
    const std::string cut = testing::TempDir() + "cut.sf2";
    writeFile(good, skeletonSoundfont());
    writeFile(bad, "not a soundfont at all");
    // Five bytes, as the conversion from the literal ends at its first zero: the tag and one byte
    // of the size.
    writeFile(cut, "RIFF\x10\0");
    EXPECT_EQ(findSoundfont({"/nonexistent/a.sf2", good}), good);
    EXPECT_EQ(findSoundfont({bad, cut, good}), good);
    EXPECT_EQ(findSoundfont({bad, cut}), "");
}

TEST(Soundfont, TheLayoutMustLieInsideTheFileBeforeAnythingIsLoaded)
{
    const std::string skeleton = skeletonSoundfont();
    std::string hugeSamples = skeleton;
    // The sample chunk's length (after "RIFF....sfbk", the INFO list and "LIST....sdta") claims 2 GB.
    const size_t smpl = hugeSamples.find("smpl");
    ASSERT_NE(smpl, std::string::npos);
    // The length follows the 4-byte tag; 0x80000000 stored lowest byte first is 2 GB.
    hugeSamples.replace(smpl + 4, 4, std::string("\0\0\0\x80", 4));
    // The last LIST is the preset list, 12 bytes long. Cutting there leaves 64 bytes, and the RIFF
    // size is then corrected to 56 so that the missing list is the only thing wrong.
    std::string noPresets = skeleton.substr(0, skeleton.rfind("LIST"));
    noPresets.replace(4, 4, le32(uint32_t(noPresets.size() - 8)));
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
        // A fragment the message must contain; the empty one is found in whatever text there is.
        const char* why;
    };
    // The garbage case has a correct RIFF size, so the fault is only met inside: its first chunk
    // claims 0xA5A5A5A5 bytes where 56 remain.
    const Case cases[] = {
        {"whole", skeleton, true, ""},
        {"cut by one byte", skeleton.substr(0, skeleton.size() - 1), false, "cut short"},
        {"two gigabytes of samples claimed", hugeSamples, false, "beyond"},
        {"no preset list", noPresets, false, "missing"},
        {"garbage after the header", "RIFF" + le32(4 + 64) + "sfbk" + std::string(64, '\xA5'), false, "beyond"},
        {"foreign", "RIFF\x04\0\0\0WAVE", false, "SoundFont 2"},
    };
    for (const Case& c : cases) {
        const std::string path = testing::TempDir() + "layout.sf2";
        writeFile(path, c.bytes);
        std::string why;
        const int fd = openSoundfont(path, why);
        EXPECT_EQ(fd >= 0, c.taken) << c.name << ": " << why;
        // An accepted soundfont comes back as an open descriptor that belongs to the caller.
        if (fd >= 0) ::close(fd);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
    std::string why;
    // A directory can be opened for reading, so being able to open the path is not enough: it has
    // to be a regular file.
    EXPECT_LT(openSoundfont(testing::TempDir(), why), 0);
    EXPECT_NE(why.find("regular"), std::string::npos) << why;
    const std::string fifo = testing::TempDir() + "soundfont.fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_LT(openSoundfont(fifo, why), 0);  // a blocking open would wait here for a writer
    ::unlink(fifo.c_str());
}

TEST(FluidOpen, ACandidateFluidSynthCannotLoadGivesWayToTheNext)
{
    const std::string real = findSoundfont();
    if (real.empty()) GTEST_SKIP() << "no soundfont installed";
    const std::string bytes = readFile(real);
    ASSERT_GT(bytes.size(), 1000u);
    // Passes the layout check, but holds no presets FluidSynth could use.
    const std::string hollow = testing::TempDir() + "hollow.sf2";
    writeFile(hollow, skeletonSoundfont());
    // The installed soundfont cut by one byte: it starts well.
    const std::string cut = testing::TempDir() + "cut-real.sf2";
    writeFile(cut, bytes.substr(0, bytes.size() - 1));

    {
        ManualAudioOut out;
        out.open();
        testing::internal::CaptureStderr();
        auto stream = createFluidMidiStream(out, {hollow, cut, real}, true);
        MidiPlayer player(stream.get());
        ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
        player.Play();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(player.state(), MidiPlayer::Failed) << "no music although a good soundfont is installed";
        EXPECT_GT(loudestOf(out), 1e-3f) << "the note was not heard";
        // The file the user named is named once; the built-in ones pass silently.
        EXPECT_NE(said.find("KRUGLAUF_SOUNDFONT: '" + hollow + "'"), std::string::npos) << said;
        EXPECT_EQ(said.find(cut), std::string::npos) << said;
    }
    for (const std::string& only : {hollow, cut}) {
        ManualAudioOut out;
        out.open();
        auto stream = createFluidMidiStream(out, only);
        EXPECT_FALSE(stream->open([](uint32_t, void*, MidiStreamBuffer*) {}, nullptr)) << only;
    }
}

TEST(FluidOpen, ASoundfontThatLoadsButPlaysSilenceIsPassedOverAndNamed)
{
    const std::string real = findSoundfont();
    if (real.empty()) GTEST_SKIP() << "no soundfont installed";
    std::string bytes = readFile(real);
    // The installed soundfont with its sample data zeroed: every preset loads, none is heard.
    const size_t smpl = bytes.find("smpl");
    ASSERT_NE(smpl, std::string::npos);
    const uint32_t size = uint32_t(uint8_t(bytes[smpl + 4])) | uint32_t(uint8_t(bytes[smpl + 5])) << 8 |
                          uint32_t(uint8_t(bytes[smpl + 6])) << 16 | uint32_t(uint8_t(bytes[smpl + 7])) << 24;
    ASSERT_LE(smpl + 8 + size, bytes.size());
    std::fill(bytes.begin() + long(smpl + 8), bytes.begin() + long(smpl + 8 + size), '\0');
    const std::string mute = testing::TempDir() + "mute.sf2";
    writeFile(mute, bytes);

    const struct {
        std::vector<std::string> candidates;
        bool named;  // the first one is the user's
        bool music;
    } cases[] = {{{mute, real}, false, true}, {{mute, real}, true, true}, {{mute}, false, false}};
    for (const auto& c : cases) {
        ManualAudioOut out;
        out.open();
        testing::internal::CaptureStderr();
        auto stream = createFluidMidiStream(out, c.candidates, c.named);
        MidiPlayer player(stream.get());
        ASSERT_EQ(player.Load(oneNote.data(), oneNote.size()), MidiPlayer::Loaded);
        player.Play();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(player.state() != MidiPlayer::Failed, c.music) << c.candidates.size();
        // Named once, whoever chose it.
        const size_t at = said.find("'" + mute + "'");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find("'" + mute + "'", at + 1), std::string::npos) << said;
        EXPECT_NE(said.find("silent"), std::string::npos) << said;
        if (!c.music) continue;
        EXPECT_GT(loudestOf(out), 1e-3f) << "the good soundfont after the mute one was not heard";
    }
}

// The SDL output on its dummy driver runs the sources on its own thread, in real time.
TEST(SdlOutput, DummyDriverPlaysMusicOnItsThread)
{
    const std::string soundfont = findSoundfont();
    if (soundfont.empty()) GTEST_SKIP() << "no soundfont installed";
    // SDL reads the variable when it starts its audio, so it has to be set before the output is
    // opened.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto out = createSdlAudioOut();
    EXPECT_EQ(out->open(), AudioOpenResult::Ok);
    ASSERT_TRUE(out->isOpen());
    EXPECT_EQ(out->sampleRate(), 44100);
    EXPECT_EQ(out->periodFrames(), 1024);
    auto stream = createFluidMidiStream(*out, soundfont);
    TimedStream timed(*stream);
    {
        // 250 events, 10 ticks apart at 50,000 us per quarter: a buffer of 100 lasts about 0.1 s.
        Track t;
        t.tempo(0, 50000);
        // Notes on and off alternate, the first at once and the rest 10 ticks, about 1 ms, after
        // the one before.
        for (int i = 0; i < 249; ++i) t.ev(i ? 10 : 0, {uint8_t(i % 2 ? 0x80 : 0x90), 60, 100});
        Bytes fast = smf({t.end()}, 480, 0);
        MidiPlayer player(&timed);
        ASSERT_EQ(player.Load(fast.data(), fast.size()), MidiPlayer::Loaded);
        player.Play();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // The audio thread runs in real time, so the test waits for the count and not for a fixed
        // time. Three seconds are many times what five short buffers need.
        while (timed.queues.load() < 5 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(timed.queues.load(), 5) << "buffers were not completed by the audio thread";
        // Off and on many times while the audio thread runs.
        for (int i = 0; i < 50; ++i) {
            player.Stop();
            player.Play();
        }
        EXPECT_EQ(player.state(), MidiPlayer::Playing);
    }
    // The player is gone by now, as its block has ended, so nothing calls through `timed` into the
    // stream. The stream goes before the output it was made from.
    stream.reset();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlOutput, FallsBackToDummyAndSaysWhy)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto out = createSdlAudioOut();
    // The result tells that the wanted driver failed, while isOpen() tells that the dummy took its
    // place: callers cannot infer one from the other.
    EXPECT_EQ(out->open(), AudioOpenResult::NoDriver);
    EXPECT_TRUE(out->isOpen());
    // Opening again repeats the first answer, although the output is open by now.
    EXPECT_EQ(out->open(), AudioOpenResult::NoDriver);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
