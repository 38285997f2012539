// A small additive/noise synthesizer for the three effects.
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "SourceFile.h"

namespace {

// The key=value settings of one tone or noise line. A repeated key keeps its last value, and a key
// that nobody asks for is ignored.
struct Params {
    std::map<std::string, std::string> kv;
    double num(const std::string& k, double def) const
    {
        auto it = kv.find(k);
        return it == kv.end() ? def : std::stod(it->second);
    }
    std::string str(const std::string& k, const std::string& def) const
    {
        auto it = kv.find(k);
        return it == kv.end() ? def : it->second;
    }
};

// Loudness at time t of a voice, zero outside its length. Attack and release are multiplied, so
// they may overlap in a short sound. The release is squared: with half of it left the level is
// 0.25.
double envelope(double t, double len, double attack, double release)
{
    if (t < 0 || t >= len) return 0;
    double e = 1;
    if (attack > 0 && t < attack) e = t / attack;
    const double left = len - t;
    if (release > 0 && left < release) {
        const double r = left / release;
        e *= r * r;
    }
    return e;
}

// Phase counts in cycles, not radians, and only its fraction matters, so it may grow without
// limit. A shape that matches no name gives a sine.
double oscillator(const std::string& shape, double phase, double duty)
{
    const double f = phase - std::floor(phase);
    if (shape == "square") return f < 0.5 ? 1 : -1;
    if (shape == "pulse") return f < duty ? 1 : -1;
    if (shape == "triangle") return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    if (shape == "saw") return 2 * f - 1;
    return std::sin(2 * M_PI * f);
}

// A tiny deterministic noise source.
struct Noise {
    // The fixed seed makes each run produce the same samples. It must not be zero, because the
    // shifts and exclusive-ors would then return zero for ever.
    uint32_t s = 0x1234567u;
    double next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Maps the low 16 bits to -1..1: 0 gives -1 and 65535 gives 1.
        return (s & 0xFFFF) / 32767.5 - 1.0;
    }
};

}  // namespace

// Voices are summed in floating point into mix, and "end" limits the result and converts it to
// bytes. Finished sounds are appended at once, so those before a faulty line stay in the output
// after a failure.
bool loadSoundRecipes(const std::string& path, int rate, std::vector<SoundEffect>& out, std::string& error)
{
    std::ifstream in;
    if (!openSource(path, in, error)) return false;
    std::string line;
    int lineNo = 0;
    std::vector<double> mix;
    SoundEffect cur;
    bool open = false;
    // One source runs through the whole text. Adding or lengthening a noise line therefore changes
    // the noise in all lines after it.
    Noise noise;
    while (std::getline(in, line)) {
        ++lineNo;
        if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        auto fail = [&](const std::string& m) {
            error = path + ":" + std::to_string(lineNo) + ": " + m;
            return false;
        };
        if (word == "sound") {
            int samples = 0;
            if (open || !(ls >> cur.id >> samples) || samples <= 0) return fail("expected 'sound <id> <samples>'");
            mix.assign(size_t(samples), 0.0);
            open = true;
            continue;
        }
        if (!open) return fail("'" + word + "' outside a sound");
        if (word == "end") {
            const size_t n = mix.size();
            // At 8000 samples a second this is 24 samples at each end.
            const size_t fade = size_t(rate * 0.003);
            cur.samples.resize(n);
            for (size_t i = 0; i < n; ++i) {
                double v = mix[i];
                if (i < fade) v *= double(i) / fade;
                if (n - 1 - i < fade) v *= double(n - 1 - i) / fade;
                // Dividing by tanh(1.2) keeps a level of 1 at 1. Louder sums can still exceed it:
                // 2 becomes about 1.18, which the clamp below cuts to 255.
                v = std::tanh(v * 1.2) / std::tanh(1.2);  // gentle limiting instead of hard clipping
                cur.samples[i] = uint8_t(std::clamp(int(std::lround(128 + v * 127)), 1, 255));
            }
            cur.samples.front() = 128;
            cur.samples.back() = 128;
            out.push_back(cur);
            cur = SoundEffect{};
            open = false;
            continue;
        }
        Params p;
        std::string kv;
        while (ls >> kv) {
            const auto eq = kv.find('=');
            if (eq == std::string::npos) return fail("expected key=value, got '" + kv + "'");
            p.kv[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        const double at = p.num("at", 0), len = p.num("len", 0.1), vol = p.num("vol", 0.5);
        const double attack = p.num("attack", 0.004), release = p.num("release", len * 0.3);
        // The voice's sample range: at=0.1 and len=0.2 at 8000 Hz cover 800 to 2400. A voice
        // running past the sound is cut, and one starting after its end adds nothing.
        const size_t s0 = size_t(std::max(0.0, at * rate));
        const size_t s1 = std::min(mix.size(), size_t((at + len) * rate));
        if (word == "tone") {
            const double hz = p.num("hz", 440), to = p.num("to", hz), duty = p.num("duty", 0.25);
            const double vib = p.num("vib", 0), depth = p.num("depth", 0);
            const std::string shape = p.str("shape", "sine");
            double phase = 0;
            for (size_t i = s0; i < s1; ++i) {
                const double t = double(i - s0) / rate;
                const double k = t / len;
                // Halfway from 400 to 800 Hz this gives about 566, the musical middle, not 600.
                // Without "to" the ratio is 1 and the pitch stays.
                double f = hz * std::pow(to / hz, k);  // glide in equal ratios
                // Depth is the swing in semitones to either side; 12 would double the frequency at
                // the peak.
                if (vib > 0) f *= std::pow(2.0, depth * std::sin(2 * M_PI * vib * t) / 12.0);
                // The phase is summed step by step, so the wave stays continuous while the
                // frequency changes.
                phase += f / rate;
                mix[i] += vol * envelope(t, len, attack, release) * oscillator(shape, phase, duty);
            }
        } else if (word == "noise") {
            const double tone0 = p.num("tone", 0.5), tone1 = p.num("to", tone0);
            double lp = 0;
            for (size_t i = s0; i < s1; ++i) {
                const double t = double(i - s0) / rate;
                const double a = tone0 + (tone1 - tone0) * (t / len);
                // A one-pole low-pass: lp moves towards each new noise value by the share a. At 1
                // the noise passes unchanged, while small values make it duller and quieter.
                lp += (noise.next() - lp) * std::clamp(a, 0.01, 1.0);
                mix[i] += vol * envelope(t, len, attack, release) * lp;
            }
        } else {
            return fail("unknown voice '" + word + "'");
        }
    }
    // Without an "end" the last sound was never converted or stored, so the text is refused.
    if (open) {
        error = path + ": sound " + std::to_string(cur.id) + " has no end";
        return false;
    }
    return true;
}
