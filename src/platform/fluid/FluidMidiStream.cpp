// Sample-accurate playing of timed event buffers on a FluidSynth synthesizer.
#include "platform/fluid/FluidMidiStream.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/GainRamp.h"
#include "platform/MidiSchedule.h"
#include "platform/ShownText.h"

namespace {

// FluidSynth's own default is 0.2, far quieter than the effects.
constexpr double SynthGain = 0.5;

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool readAt(int fd, unsigned char* into, size_t n, uint64_t offset)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, into + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

// The RIFF layout of a SoundFont 2 file, checked against the file's real size before FluidSynth
// reads it: the three lists INFO, sdta and pdta, with every chunk (and every chunk of the sample
// list) inside the file. A header that claims more than the file holds would otherwise make
// FluidSynth allocate what it claims.
bool checkLayout(int fd, uint64_t fileSize, std::string& why)
{
    unsigned char head[12];
    if (fileSize < 12 || !readAt(fd, head, sizeof head, 0) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "sfbk", 4) != 0) {
        why = "it does not start like a SoundFont 2 file";
        return false;
    }
    const uint64_t end = 8 + uint64_t(le32(head + 4));
    if (end > fileSize) {
        why = "it is cut short: its header claims " + std::to_string(end) + " bytes, the file has " +
              std::to_string(fileSize);
        return false;
    }
    bool info = false, samples = false, presets = false;
    for (uint64_t pos = 12; pos < end;) {
        unsigned char chunk[12];
        if (pos + 12 > end || !readAt(fd, chunk, sizeof chunk, pos)) {
            why = "a chunk header runs past the end";
            return false;
        }
        const uint64_t size = le32(chunk + 4);
        const uint64_t next = pos + 8 + size + (size & 1);
        if (pos + 8 + size > end) {
            why = "a chunk claims " + std::to_string(size) + " bytes beyond the end of the file";
            return false;
        }
        if (std::memcmp(chunk, "LIST", 4) == 0) {
            if (std::memcmp(chunk + 8, "INFO", 4) == 0) info = true;
            if (std::memcmp(chunk + 8, "pdta", 4) == 0) presets = true;
            if (std::memcmp(chunk + 8, "sdta", 4) == 0) {
                samples = true;
                for (uint64_t sub = pos + 12; sub < pos + 8 + size;) {
                    unsigned char subHead[8];
                    if (sub + 8 > pos + 8 + size || !readAt(fd, subHead, sizeof subHead, sub)) {
                        why = "a sample chunk header runs past its list";
                        return false;
                    }
                    const uint64_t subSize = le32(subHead + 4);
                    if (sub + 8 + subSize > pos + 8 + size) {
                        why = "a sample chunk claims " + std::to_string(subSize) + " bytes beyond its list";
                        return false;
                    }
                    sub += 8 + subSize + (subSize & 1);
                }
            }
        }
        pos = next;
    }
    if (!info || !samples || !presets) {
        why = "one of its INFO, sdta and pdta lists is missing";
        return false;
    }
    return true;
}

class FluidMidiStream : public MidiStream, public AudioSource, private MidiSink {
public:
    FluidMidiStream(AudioOut& out, std::vector<std::string> soundfonts, bool firstNamedByUser)
        : out_(out), soundfonts_(std::move(soundfonts)), firstNamedByUser_(firstNamedByUser), schedule_(*this)
    {
        // Checking, probing and loading a soundfont takes tens of milliseconds of CPU: done ahead
        // on a thread of its own, so that the frame that starts the music does not wait for it.
        if (!soundfonts_.empty()) loader_ = std::thread([this] { makeSynth(); });
    }

    ~FluidMidiStream() override
    {
        // Nothing to say about a soundfont that was never going to be played.
        if (loader_.joinable()) loader_.join();
        close();
        if (attached_) out_.removeSource(this);
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    // Returns once the synthesizer made ahead is ready or has failed.
    void waitUntilMade() { takeLoaded(); }

    bool open(Callback callback, void* instance) override
    {
        if (!callback || !ensureSynth()) return false;
        std::lock_guard lock(mutex_);
        return schedule_.open(callback, instance);
    }

    // Every call may come from inside the completion callback, which holds the (recursive) lock.
    bool setTimeDivision(uint16_t division) override
    {
        std::lock_guard lock(mutex_);
        return schedule_.setTimeDivision(division);
    }

    bool prepare(MidiStreamBuffer* b) override
    {
        std::lock_guard lock(mutex_);
        return schedule_.prepare(b);
    }

    bool queue(MidiStreamBuffer* b) override
    {
        std::lock_guard lock(mutex_);
        return schedule_.queue(b);
    }

    bool unprepare(MidiStreamBuffer* b) override
    {
        std::lock_guard lock(mutex_);
        return schedule_.unprepare(b);
    }

    bool restart() override
    {
        std::lock_guard lock(mutex_);
        return schedule_.restart();
    }

    bool stop() override
    {
        std::lock_guard lock(mutex_);
        return schedule_.stop();
    }

    void setVolume(float gain) override { volume_.set(gain); }

    void close() override
    {
        std::lock_guard lock(mutex_);
        schedule_.close();
    }

    // Audio thread. Renders in pieces cut at the events' sample positions.
    void mix(float* out, int frames, int rate) override
    {
        std::lock_guard lock(mutex_);
        // The synthesizer renders on while silent, so the song keeps its place.
        mixVolume_ = volume_.next(frames);
        if (!schedule_.isOpen()) return;  // every note was silenced when it closed
        mixOut_ = out;
        schedule_.walk(frames, rate, int(left_.size()));
        mixOut_ = nullptr;
    }

private:
    // The first open: the synthesizer made ahead (waited for, if it is not ready yet) becomes a
    // source of the output. Until then the audio thread never sees it.
    bool ensureSynth()
    {
        if (attached_) return true;
        if (synthFailed_) return false;
        synthFailed_ = true;
        takeLoaded();
        out_.open();
        if (!out_.isOpen() || !synth_) return false;
        out_.addSource(this);
        attached_ = true;
        synthFailed_ = false;
        return true;
    }

    // The loader's end, on the caller's thread: what it has to say is said here, in order.
    void takeLoaded()
    {
        if (!loader_.joinable()) return;
        loader_.join();
        for (const std::string& line : loadMessages_) std::fputs(line.c_str(), stderr);
        loadMessages_.clear();
    }

    // On the loader thread. It touches nothing the audio thread or the caller uses until it is
    // joined; the output's rate and period are fixed when it is made.
    void makeSynth()
    {
        rate_ = out_.sampleRate();
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
        settings_ = new_fluid_settings();
        if (!settings_) return;
        fluid_settings_setnum(settings_, "synth.sample-rate", double(rate_));
        fluid_settings_setnum(settings_, "synth.gain", SynthGain);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        // Chorus is the synthesizer's costliest effect and adds little to a small band; the
        // reverb stays.
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        synth_ = new_fluid_synth(settings_);
        if (!synth_) return;
        bool loaded = false;
        for (size_t i = 0; i < soundfonts_.size() && !loaded; ++i) {
            std::string why;
            bool silent = false;
            loaded = load(soundfonts_[i], why, silent);
            // The file the user named is worth a word when it is passed over, and so is one that
            // loads but does not play; the others are simply tried in turn.
            if (!loaded && i == 0 && firstNamedByUser_)
                loadMessages_.push_back("kruglauf: KRUGLAUF_SOUNDFONT: '" + shownText(soundfonts_[0]) +
                                        "' is not used: " + why + "\n");
            else if (silent)
                loadMessages_.push_back("kruglauf: soundfont '" + shownText(soundfonts_[i]) + "' is passed over: " +
                                        why + "\n");
        }
        if (!loaded) {
            delete_fluid_synth(synth_);
            synth_ = nullptr;
            return;
        }
        const size_t scratch = size_t(std::max(out_.periodFrames(), 1024));
        left_.assign(scratch, 0.0f);
        right_.assign(scratch, 0.0f);
    }

    void silence() override
    {
        // Cuts every voice without its release; only the reverb's echo dies away.
        fluid_synth_all_sounds_off(synth_, -1);
        // Controllers and pitch bend back to their defaults for the next start. (A system reset
        // here would bring the cut voices back in this FluidSynth.)
        for (int ch = 0; ch < fluid_synth_count_midi_channels(synth_); ++ch) fluid_synth_cc(synth_, ch, 121, 0);
    }

    // A soundfont counts only once FluidSynth has loaded it. It is read from the descriptor whose
    // file was checked, so nothing can be swapped in between.
    // One that loads must also play: its sample headers may point outside its data, or its
    // presets at nothing, and the music would be silence.
    bool load(const std::string& path, std::string& why, bool& silent)
    {
        const int fd = openSoundfont(path, why);
        if (fd < 0) return false;
        const std::string viaDescriptor = "/proc/self/fd/" + std::to_string(fd);
        struct stat st {};
        const std::string& name = ::stat(viaDescriptor.c_str(), &st) == 0 ? viaDescriptor : path;
        const Heard heard = playsTestNote(name);
        const bool ok = heard == Heard::Yes && fluid_synth_sfload(synth_, name.c_str(), 1) != FLUID_FAILED;
        ::close(fd);
        if (heard == Heard::Silent) {
            why = "its test note (program 0, middle C) is silent";
            silent = true;
        } else if (!ok) {
            why = "the synthesizer could not load it";
        }
        return ok;
    }

    // General MIDI program 0, middle C, half a second, on a synthesizer of its own (the music's
    // keeps no trace of it): heard when its RMS reaches 1 % of full scale.
    enum class Heard { Yes, Silent, NotLoaded };
    Heard playsTestNote(const std::string& name)
    {
        constexpr double kHeard = 0.01;
        fluid_synth_t* probe = new_fluid_synth(settings_);
        if (!probe) return Heard::NotLoaded;
        Heard heard = Heard::NotLoaded;
        if (fluid_synth_sfload(probe, name.c_str(), 1) != FLUID_FAILED) {
            fluid_synth_program_change(probe, 0, 0);
            fluid_synth_noteon(probe, 0, 60, 100);
            std::vector<float> left(size_t(rate_) / 2), right(size_t(rate_) / 2);
            const int frames = int(left.size());
            fluid_synth_write_float(probe, frames, left.data(), 0, 1, right.data(), 0, 1);
            double sum = 0;
            for (int i = 0; i < frames; ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
            heard = frames > 0 && std::sqrt(sum / (2.0 * frames)) >= kHeard ? Heard::Yes : Heard::Silent;
        }
        delete_fluid_synth(probe);
        return heard;
    }

    // The walk renders up to each event before playing it, so the offset is already reached.
    void play(int status, int d1, int d2, int /*offset*/) override
    {
        const int ch = status & 0x0F;
        switch (status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth_, ch, d1); break;
        case 0x90: d2 ? fluid_synth_noteon(synth_, ch, d1, d2) : fluid_synth_noteoff(synth_, ch, d1); break;
        case 0xA0: fluid_synth_key_pressure(synth_, ch, d1, d2); break;
        case 0xB0: fluid_synth_cc(synth_, ch, d1, d2); break;
        case 0xC0: fluid_synth_program_change(synth_, ch, d1); break;
        case 0xD0: fluid_synth_channel_pressure(synth_, ch, d1); break;
        case 0xE0: fluid_synth_pitch_bend(synth_, ch, d1 | (d2 << 7)); break;
        default: break;  // system messages are not played
        }
    }

    void render(int offset, int frames) override
    {
        fluid_synth_write_float(synth_, frames, left_.data(), 0, 1, right_.data(), 0, 1);
        for (int i = 0; i < frames; ++i) {
            const float g = mixVolume_.at(offset + i);
            mixOut_[2 * (offset + i)] += left_[i] * g;
            mixOut_[2 * (offset + i) + 1] += right_[i] * g;
        }
    }

    AudioOut& out_;
    std::vector<std::string> soundfonts_;  // tried in order until one loads
    bool firstNamedByUser_ = false;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    bool synthFailed_ = false;
    bool attached_ = false;  // a source of the output
    std::vector<float> left_, right_;
    int rate_ = 44100;  // the output's, for the test note
    // Makes settings_, synth_, rate_ and the scratch buffers; they are read only after it is joined.
    std::thread loader_;
    std::vector<std::string> loadMessages_;

    // Everything below is shared with the audio thread under mutex_.
    std::recursive_mutex mutex_;
    GainRamp volume_;
    MidiSchedule schedule_;
    float* mixOut_ = nullptr;  // the block being walked, while mix() runs
    GainRamp::Span mixVolume_{};
};

}  // namespace

std::vector<std::string> soundfontCandidates()
{
    std::vector<std::string> list;
    if (const char* env = std::getenv("KRUGLAUF_SOUNDFONT"); env && *env) list.emplace_back(env);
    for (const char* name : {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2"})
        list.push_back(std::string("/usr/share/sounds/sf2/") + name);
    return list;
}

int openSoundfont(const std::string& path, std::string& why)
{
    // Non-blocking, so that a FIFO named by the setting cannot hang the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
    } else if (uint64_t(st.st_size) > kMaxSoundfontBytes) {
        why = "it is larger than " + std::to_string(kMaxSoundfontBytes >> 20) + " MiB";
    } else if (checkLayout(fd, uint64_t(st.st_size), why)) {
        return fd;
    }
    ::close(fd);
    return -1;
}

bool looksLikeSoundfont(const std::string& path)
{
    std::string why;
    const int fd = openSoundfont(path, why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::string findSoundfont(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        if (looksLikeSoundfont(path)) return path;
    }
    return {};
}

std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out)
{
    const char* named = std::getenv("KRUGLAUF_SOUNDFONT");
    return createFluidMidiStream(out, soundfontCandidates(), named && *named);
}

std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out, const std::string& soundfontPath)
{
    std::vector<std::string> one;
    if (!soundfontPath.empty()) one.push_back(soundfontPath);
    return createFluidMidiStream(out, one, false);
}

std::unique_ptr<MidiStream> createFluidMidiStream(AudioOut& out, std::vector<std::string> candidates,
                                                  bool firstNamedByUser)
{
    return std::make_unique<FluidMidiStream>(out, std::move(candidates), firstNamedByUser);
}

void waitForFluidSynth(MidiStream& stream)
{
    if (auto* fluid = dynamic_cast<FluidMidiStream*>(&stream)) fluid->waitUntilMade();
}
