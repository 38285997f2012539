// Audio hot paths: reading the song, and the audio callback's cost per second of audio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/MidiPlayer.h"
#include "audio/SoundDevice.h"
#include "platform/fluid/FluidMidiStream.h"
#include "platform/null/ManualAudioOut.h"
#include "res/ResourceTable.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Groups of seven bits are collected lowest first and then pushed in reverse, because MIDI wants
// the highest group first. Every byte but the last written carries 0x80. For 140, tmp holds 0x0C
// and 0x81, so the song gets 0x81 0x0C.
void putVarLen(Bytes& b, uint32_t v)
{
    // Five groups of seven bits give 35, enough for any 32-bit value.
    uint8_t tmp[5];
    int n = 0;
    // Stored before the loop so that zero still yields one byte, and without 0x80 because this
    // group ends the number.
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n--) b.push_back(tmp[n]);
}

// A two-track song of about 4,000 events: a tempo track and a melody with chords, running status.
Bytes synthesizedSong()
{
    // The length field is taken from the body, so a track must be complete, end marker included,
    // before it is passed here.
    auto chunk = [](Bytes& out, const Bytes& body) {
        for (char c : {'M', 'T', 'r', 'k'}) out.push_back(uint8_t(c));
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(body.size() >> (8 * i)));
        out.insert(out.end(), body.begin(), body.end());
    };
    // Format 1, two tracks, and 0x01E0 = 480 ticks per quarter note.
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    // 0x07A120 is 500,000 microseconds per quarter note, so the 140-tick step used below lasts
    // about 146 ms.
    Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    chunk(file, tempo);
    Bytes notes = {0x00, 0xC0, 0x00, 0x00, 0xC1, 0x21};
    const uint8_t scale[8] = {60, 62, 64, 65, 67, 69, 71, 72};
    // Each round adds six events and 140 ticks: 660 rounds make 3,960 events and about 96 seconds
    // of music.
    for (int i = 0; i < 660; ++i) {
        const uint8_t n = scale[i % 8];
        putVarLen(notes, 0);
        notes.insert(notes.end(), {0x90, n, 96});
        putVarLen(notes, 0);
        // No status byte here: the 0x90 just before still holds. The next note is on another
        // channel and has to send its own.
        notes.insert(notes.end(), {uint8_t(n + 4), 80});  // running status
        putVarLen(notes, 0);
        notes.insert(notes.end(), {0x91, uint8_t(n - 24), 100});
        // The one nonzero delay of a round. It holds all three notes, and the releases after it
        // fall on the same tick.
        putVarLen(notes, 140);
        notes.insert(notes.end(), {0x80, n, 0});
        putVarLen(notes, 0);
        notes.insert(notes.end(), {uint8_t(n + 4), 0});
        putVarLen(notes, 0);
        notes.insert(notes.end(), {0x81, uint8_t(n - 24), 0});
    }
    notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
    chunk(file, notes);
    return file;
}

const Bytes& song()
{
    static const Bytes bytes = [] {
#ifdef KR_HAVE_RESOURCES
        installBuiltinResources();
        auto res = findResource(ResourceType::RcData, 239);
        // The copy gives the static its own bytes, so the song does not depend on the resource
        // table later. An empty resource falls through to the synthesized song.
        if (!res.empty()) return Bytes(res.begin(), res.end());
#endif
        return synthesizedSong();
    }();
    return bytes;
}

void BM_MidiSongLoad(benchmark::State& state)
{
    const Bytes& file = song();
    size_t events = 0;
    for (auto _ : state) {
        // Parsing needs no output stream. A new player each time puts its construction and
        // destruction into the measured time too.
        MidiPlayer player(nullptr);
        player.Load(file.data(), file.size());
        events = player.events.size();
        benchmark::DoNotOptimize(player.events.data());
    }
    state.counters["events"] = double(events);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_MidiSongLoad);

// The bound beside it: copying the file's bytes once.
void BM_MidiSongCopyBound(benchmark::State& state)
{
    const Bytes& file = song();
    Bytes copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_MidiSongCopyBound);

// One second of the audio callback's work (44,100 frames in periods of 1,024) with the song
// playing and an effect restarted every half second. "realtime" is the fraction of real time.
void BM_AudioCallbackSecond(benchmark::State& state)
{
    const std::string soundfont = findSoundfont();
    if (soundfont.empty()) {
        state.SkipWithError("no soundfont installed");
        return;
    }
    // PCM, mono, 8,000 Hz, 8 bits. The RIFF size stays zero until the samples are in and is
    // patched below.
    Bytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                  1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a'};
    const uint32_t samples = 4072;
    for (int i = 0; i < 4; ++i) wave.push_back(uint8_t(samples >> (8 * i)));
    // A square wave between 88 and 168 around the 8-bit midpoint 128, flipping every 8 samples:
    // 500 Hz for about 0.51 seconds.
    for (uint32_t i = 0; i < samples; ++i) wave.push_back(uint8_t(128 + ((i / 8) % 2 ? 40 : -40)));
    const uint32_t riff = uint32_t(wave.size() - 8);
    for (int i = 0; i < 4; ++i) wave[4 + i] = uint8_t(riff >> (8 * i));
    // The entry points into `wave`, so the vector must not grow or die while the entry is
    // installed. The table is emptied before this function returns.
    ResourceEntry entry{ResourceType::Wave, 228, wave.data(), wave.size()};
    installResources({&entry, 1});

    ManualAudioOut out;
    SoundDevice device(&out);
    device.Probe();
    auto stream = createFluidMidiStream(out, soundfont);
    MidiPlayer player(stream.get());
    player.Load(song().data(), song().size());
    player.Play();
    std::vector<float> buffer(2 * 1024);
    float peak = 0;
    for (auto _ : state) {
        // 1,024 does not divide 44,100, so a pass renders 44 periods, or 45,056 frames, and starts
        // the effect at periods 0 and 22.
        for (int frames = 0, period = 0; frames < 44100; frames += 1024, ++period) {
            if (period % 22 == 0) device.PlayEffect(228);
            out.render(buffer.data(), 1024);
        }
        benchmark::DoNotOptimize(buffer.data());
        for (float v : buffer) peak = std::max(peak, std::fabs(v));
    }
    // Loudest sample seen (1.0 = full scale, where the output clips).
    state.counters["peak"] = peak;
    // Inverting the rate gives seconds spent per pass. As a pass renders about one second of
    // sound, 0.02 would mean 2% of real time.
    state.counters["realtime"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
    player.Stop();
    installResources({});
}
BENCHMARK(BM_AudioCallbackSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
