// Parser of the song text and the MIDI writer.
//
// The text (see res/music/song.txt) declares voices (channel, General MIDI program, volume, pan,
// gate, velocity) and sections. A section has a harmony line, one chord symbol per bar, and note
// lines per voice; voices with style "oompah-bass" or "oompah-chords" play the harmony themselves.
// Positions are counted in units of 1/96 of a whole note and mapped onto the ticks so that the
// whole form ends exactly on the loop tick; the loop therefore has no seam.
#include "Song.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "SourceFile.h"

namespace {

// 96 divides by 32 and by 3, so common lengths stay whole numbers: a quarter is 24 units, a
// sixteenth 6, a triplet eighth 8. The literals 24, 12 and 6 in buildSong are quarters, eighths
// and sixteenths on this grid and must change with it.
constexpr int kWhole = 96;  // units per whole note

// One "voice" line of the text. A setting the line leaves out keeps the default given here.
struct Voice {
    std::string name;
    int channel = 1;    // 1..16
    // The text counts programs from 1 while the MIDI byte counts from 0, so buildSong subtracts
    // one. At 0 no program change is sent.
    int program = 0;    // 1..128, 0 none
    // Volume and pan are sent for every voice. Reverb is sent only from 0 upwards, so -1 leaves
    // the controller out and saves one event.
    int volume = 100, pan = 64, velocity = 90, reverb = -1;
    // Share of the written length that a note sounds: at 0.9 a quarter of 24 units is released
    // after 21.6.
    double gate = 0.9;
    std::string style;  // "", "oompah-bass", "oompah-chords"
    int octave = 4;     // chord voicing centre for the accompaniment
};

// A note at its absolute place in the whole form, before positions are turned into ticks.
struct NoteEvent {
    int start, length;  // units
    int pitch, velocity;
};

// The length of harmony decides how many bars the section plays. A voice line may be shorter, in
// which case it repeats, or longer, in which case the rest is not played.
struct Section {
    std::vector<std::string> harmony;                   // a chord symbol per bar
    std::map<std::string, std::vector<std::string>> lines;  // voice -> bars (token text)
};

// One event at an absolute tick. Delta times are worked out only after sorting, so events can be
// appended in any order.
struct Midi {
    uint32_t tick;
    // Note off sorts before note on, otherwise a repeated pitch with no gap would be silenced by
    // the release of the note before it.
    int order;  // at equal ticks: 0 tempo, 1 setup, 2 note off, 3 note on
    std::vector<uint8_t> bytes;
};

// Drum names to General MIDI percussion keys, looked up instead of pitches for voices on channel
// 10.
const std::map<std::string, int> kDrums = {
    {"kick", 36}, {"snare", 38}, {"clap", 39}, {"hat", 42}, {"pedal", 44}, {"ohat", 46},
    {"crash", 49}, {"ride", 51}, {"tamb", 54}, {"cowbell", 56}, {"shaker", 70}, {"wood", 76},
    {"woodlo", 77}, {"tri", 81}, {"mtri", 80},
};

// Reads a letter, any number of accidentals and an octave, with c4 as 60. "c#5" gives 0 + 1 + 12 *
// 6 = 73. A 'b' is the note in first place and a flat after it, so "bb3" gives 11 - 1 + 48 = 58.
bool parsePitch(const std::string& s, int& pitch)
{
    // An octave starts at c, so a and b, first in the alphabet, carry the highest offsets.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (s.empty() || s[0] < 'a' || s[0] > 'g') return false;
    int p = base[s[0] - 'a'];
    size_t i = 1;
    while (i < s.size() && (s[i] == '#' || s[i] == 'b')) p += s[i++] == '#' ? 1 : -1;
    // The octave is required and must start with a digit; this also guarantees that std::stoi
    // finds a number.
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    const int oct = std::stoi(s.substr(i));
    pitch = p + 12 * (oct + 1);
    return pitch >= 0 && pitch < 128;
}

// "8" eighth, "4." dotted quarter, "8t" triplet eighth.
bool parseLength(const std::string& s, int& units)
{
    if (s.empty()) return false;
    size_t i = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == 0) return false;
    const int d = std::stoi(s.substr(0, i));
    // Only divisors of 96 are accepted, so the basic length is exact. A 5 is refused because 96 /
    // 5 leaves a remainder.
    if (d <= 0 || kWhole % d != 0) return false;
    units = kWhole / d;
    // Suffixes change the running value from left to right: "4." is 24 + 12 = 36, and "8t" is 12 *
    // 2 / 3 = 8.
    for (; i < s.size(); ++i) {
        if (s[i] == '.') units += units / 2;
        else if (s[i] == 't') units = units * 2 / 3;
        else return false;
    }
    return true;
}

// Chord symbol to pitch classes, root first: C, Cm, C7, Cm7, Cmaj7, C6, Cdim, Bb, F#m.
bool parseChord(const std::string& s, std::vector<int>& pcs)
{
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};
    if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
    int root = base[s[0] - 'A'];
    size_t i = 1;
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) root += s[i++] == '#' ? 1 : -1;
    const std::string q = s.substr(i);
    std::vector<int> iv;
    // The remaining text must match a quality exactly. Every list keeps the root first and the
    // fifth, lowered for "dim", third, because the oompah bass reads pcs[0] and pcs[2].
    if (q == "") iv = {0, 4, 7};
    else if (q == "m") iv = {0, 3, 7};
    else if (q == "7") iv = {0, 4, 7, 10};
    else if (q == "m7") iv = {0, 3, 7, 10};
    else if (q == "maj7") iv = {0, 4, 7, 11};
    else if (q == "6") iv = {0, 4, 7, 9};
    else if (q == "dim") iv = {0, 3, 6, 9};
    else return false;
    pcs.clear();
    // The second modulo handles a negative root: Cb starts at -1 and must become 11. Bb gives 10,
    // 2, 5.
    for (int v : iv) pcs.push_back(((root + v) % 12 + 12) % 12);
    return true;
}

// Cuts a line at its bar lines and expands repeats: "| a | b *2 |" becomes a, b, b. Harmony and
// note lines both pass through here, so both may use the star.
std::vector<std::string> splitBars(const std::string& text)
{
    std::vector<std::string> bars;
    std::string cur;
    for (char ch : text) {
        if (ch == '|') {
            bars.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    bars.push_back(cur);
    // Drop the empty pieces before a leading and after a trailing bar line; a bar that ends in
    // "*N" stands for N copies of itself.
    std::vector<std::string> out;
    for (std::string b : bars) {
        // Blank pieces are dropped in the middle of a line too, so a silent bar has to be written
        // as a rest to keep its place.
        if (b.find_first_not_of(" \t") == std::string::npos) continue;
        int copies = 1;
        const auto star = b.rfind('*');
        if (star != std::string::npos) {
            // A star with no number, or with zero, still yields one copy, because atoi returns 0
            // and the maximum lifts it to 1.
            copies = std::max(1, std::atoi(b.c_str() + star + 1));
            b.erase(star);
        }
        for (int i = 0; i < copies; ++i) out.push_back(b);
    }
    return out;
}

// Writes a MIDI variable-length number: groups of seven bits, highest first, with the top bit set
// on all but the last byte. 200 is 1 * 128 + 72 and becomes 81 48 in hex.
void putVarLen(std::vector<uint8_t>& b, uint32_t v)
{
    // A 32-bit value needs at most five groups of seven bits. They are collected lowest first and
    // then pushed in reverse.
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) b.push_back(buf[--n]);
}

}  // namespace

// Works in stages: read the whole text, lay the form out as notes per voice, turn these into
// counted events, pad to the requested count, sort, and serialize. The output buffer is cleared
// only after all checks have passed, so a failed call leaves its old contents; stats may already
// have changed by then.
bool buildSong(const std::string& path, std::vector<uint8_t>& midi, SongStats& stats, std::string& error)
{
    std::ifstream in;
    if (!openSource(path, in, error)) return false;
    int division = 480, wantEvents = 0, barUnits = kWhole;
    // Tempo is in microseconds per quarter note, so 500000 is 120 beats a minute. The zero endTick
    // serves as "not given" and is tested after reading.
    uint32_t tempo = 500000, endTick = 0;
    std::vector<Voice> voices;
    std::map<std::string, Section> sections;
    std::vector<std::string> form;
    // The section being filled, and the voice whose note line an indented line continues. An empty
    // lastKey means there is nothing to continue.
    std::string line, current, lastKey;
    int lineNo = 0;
    auto fail = [&](const std::string& m) {
        error = path + ":" + std::to_string(lineNo) + ": " + m;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // '#' opens a comment at the start of a line or after a blank ("c#5" is a pitch).
        for (size_t h = 0; h < line.size(); ++h)
            if (line[h] == '#' && (h == 0 || line[h - 1] == ' ' || line[h - 1] == '\t')) {
                line.erase(h);
                break;
            }
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        std::istringstream ls(line);
        std::string word;
        // Blank and comment-only lines leave here before lastKey is cleared, so they may stand
        // between a note line and its continuation.
        if (!(ls >> word)) continue;
        // After a note line any indented text is taken as more bars, even if it begins with a
        // keyword. A new statement there must start in the first column.
        if (continuation && !lastKey.empty()) {
            auto bars = splitBars(line);
            auto& l = sections[current].lines[lastKey];
            l.insert(l.end(), bars.begin(), bars.end());
            continue;
        }
        lastKey.clear();
        if (word == "division") ls >> division;
        else if (word == "tempo") ls >> tempo;
        else if (word == "end-tick") ls >> endTick;
        else if (word == "events") ls >> wantEvents;
        else if (word == "meter") {
            int num = 0, den = 0;
            char slash;
            // The beat must divide 96 for the bar to be a whole number of units; 3/4 gives 3 * 24
            // = 72. The bar length is used only after the text is read, so the last meter holds
            // for the entire song.
            if (!(ls >> num >> slash >> den) || den <= 0 || kWhole % den) return fail("bad meter");
            barUnits = num * (kWhole / den);
        } else if (word == "voice") {
            Voice v;
            ls >> v.name;
            std::string kv;
            while (ls >> kv) {
                const auto eq = kv.find('=');
                if (eq == std::string::npos) return fail("expected key=value in voice");
                const std::string k = kv.substr(0, eq), val = kv.substr(eq + 1);
                if (k == "channel") v.channel = std::stoi(val);
                else if (k == "program") v.program = std::stoi(val);
                else if (k == "volume") v.volume = std::stoi(val);
                else if (k == "pan") v.pan = std::stoi(val);
                else if (k == "velocity") v.velocity = std::stoi(val);
                else if (k == "reverb") v.reverb = std::stoi(val);
                else if (k == "gate") v.gate = std::stod(val);
                else if (k == "style") v.style = val;
                else if (k == "octave") v.octave = std::stoi(val);
                else return fail("unknown voice setting '" + k + "'");
            }
            if (v.channel < 1 || v.channel > 16) return fail("channel must be 1..16");
            voices.push_back(v);
        } else if (word == "section") {
            ls >> current;
            // The lookup creates the section, which makes even an empty one known to the form.
            // Naming an existing section again reopens it, and further bars are appended.
            sections[current];
        } else if (word == "form" || word == "form:") {
            std::string s;
            while (ls >> s) form.push_back(s);
        } else if (word.back() == ':' && !current.empty()) {
            const std::string voice = word.substr(0, word.size() - 1);
            std::string rest;
            std::getline(ls, rest);
            auto bars = splitBars(rest);
            if (voice == "harmony") {
                // Harmony does not set lastKey, so an indented line cannot continue it. Another
                // "harmony:" line in the same section appends instead.
                auto& h = sections[current].harmony;
                for (const std::string& b : bars) {
                    std::istringstream bs(b);
                    std::string sym;
                    bs >> sym;
                    h.push_back(sym);
                }
            } else {
                auto& l = sections[current].lines[voice];
                l.insert(l.end(), bars.begin(), bars.end());
                lastKey = voice;
            }
        } else {
            return fail("unexpected '" + word + "'");
        }
    }
    if (endTick == 0 || wantEvents == 0) {
        lineNo = 0;
        return fail("the song must name 'end-tick' and 'events'");
    }

    // Lay the form out bar by bar.
    std::map<std::string, std::vector<NoteEvent>> notes;
    // Start of the current section in units. It moves on by the section's full length, so each
    // pass through a repeated section gets its own positions.
    int pos = 0;
    for (const std::string& name : form) {
        auto it = sections.find(name);
        if (it == sections.end()) {
            lineNo = 0;
            return fail("form names unknown section '" + name + "'");
        }
        const Section& sec = it->second;
        const int bars = int(sec.harmony.size());
        if (bars == 0) return fail("section '" + name + "' has no harmony line");
        for (const Voice& v : voices) {
            auto& out = notes[v.name];
            if (v.style == "oompah-bass" || v.style == "oompah-chords") {
                for (int b = 0; b < bars; ++b) {
                    std::vector<int> pcs;
                    if (!parseChord(sec.harmony[b], pcs)) return fail("bad chord '" + sec.harmony[b] + "' in " + name);
                    // Counts quarters, whatever the meter's lower number is: a bar of 96 units has
                    // 4 beats, one of 72 has 3.
                    const int bar0 = pos + b * barUnits, beats = barUnits / 24;
                    for (int beat = 0; beat < beats; ++beat) {
                        if (v.style == "oompah-bass") {
                            // Root on the strong beats, the fifth between them, in the tuba's range.
                            const int pc = (beat % 2 == 0) ? pcs[0] : pcs[2];
                            int p = 36 + pc;
                            // Pitch classes 10 and 11 go down an octave, which keeps the bass
                            // between 34 and 45: Bb would be 46 and becomes 34.
                            if (p > 45) p -= 12;
                            out.push_back({bar0 + beat * 24, 24, p, v.velocity + (beat == 0 ? 8 : 0)});
                        } else {
                            // The chord on every off-beat eighth, closely voiced around the octave.
                            for (int pc : pcs) {
                                int p = 12 * (v.octave + 1) + pc;
                                // Each note more than seven semitones above the centre c drops an
                                // octave, so all lie from 4 below it to 7 above. At octave 4, F
                                // gives 65, 57 and 60.
                                if (p > 12 * (v.octave + 1) + 7) p -= 12;
                                out.push_back({bar0 + beat * 24 + 12, 12, p, v.velocity});
                            }
                        }
                    }
                }
                continue;
            }
            auto lit = sec.lines.find(v.name);
            // A voice without a line in this section rests for its whole length.
            if (lit == sec.lines.end()) continue;
            const auto& lines = lit->second;
            for (int b = 0; b < bars; ++b) {
                // A line shorter than the section repeats.
                const std::string& bar = lines[size_t(b) % lines.size()];
                std::istringstream bs(bar);
                std::string tok;
                int t = pos + b * barUnits;
                const int barEnd = t + barUnits;
                while (bs >> tok) {
                    // '!' and '?' may stand anywhere in the token and add up. They are stripped
                    // before parsing; with a velocity of 90, "c4!/4" plays at 110 and "c4?/4" at
                    // 65. The sum is clamped to 1..127 when the note is stored, since velocity 0
                    // would mean note off.
                    int vel = v.velocity;
                    std::string clean;
                    for (char ch : tok) {
                        if (ch == '!') vel += 20;
                        else if (ch == '?') vel -= 25;
                        else clean += ch;
                    }
                    tok = clean;
                    const auto slash = tok.find('/');
                    int len = 0;
                    if (slash == std::string::npos || !parseLength(tok.substr(slash + 1), len))
                        return fail("bad note '" + tok + "' in section " + name + ", voice " + v.name);
                    std::string head = tok.substr(0, slash);
                    // A rest stores nothing but still moves the time on below.
                    if (head != "r") {
                        std::stringstream hs(head);
                        std::string one;
                        // Pitches joined by '+' share start, length and velocity: "c4+e4/4" is two
                        // notes of 24 units.
                        while (std::getline(hs, one, '+')) {
                            int p = 0;
                            if (v.channel == 10) {
                                auto d = kDrums.find(one);
                                if (d == kDrums.end()) return fail("unknown drum '" + one + "'");
                                p = d->second;
                            } else if (!parsePitch(one, p)) {
                                return fail("bad pitch '" + one + "' in section " + name);
                            }
                            out.push_back({t, len, p, std::clamp(vel, 1, 127)});
                        }
                    }
                    t += len;
                }
                // Each bar must fill its length exactly, so a slip is reported where it happens
                // and cannot shift later bars against the other voices. The sum in the message is
                // the length actually written.
                if (t != barEnd)
                    return fail("section " + name + ", voice " + v.name + ", bar " + std::to_string(b + 1) +
                                " lasts " + std::to_string(t - barEnd + barUnits) + " units, not " +
                                std::to_string(barUnits));
            }
        }
        pos += bars * barUnits;
    }
    const int total = pos;
    if (total == 0) {
        lineNo = 0;
        return fail("the form plays no bar");
    }
    // Every position is scaled from the start of the form, so rounding errors do not add up, and
    // the total lands exactly on endTick. With 768 units and an end tick of 1000, unit 6 is 7.8125
    // and goes to tick 8.
    auto tickOf = [&](double u) { return uint32_t(std::llround(u * endTick / total)); };

    std::vector<Midi> ev;
    ev.push_back({0, 0, {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)}});
    // Counts the tempo event just added. From here on kept must grow with each push to ev, because
    // it is compared with the requested number.
    int kept = 1;
    for (const Voice& v : voices) {
        const uint8_t ch = uint8_t(v.channel - 1);
        if (v.program > 0) {
            ev.push_back({0, 1, {uint8_t(0xC0 | ch), uint8_t(v.program - 1)}});
            ++kept;
        }
        ev.push_back({0, 1, {uint8_t(0xB0 | ch), 7, uint8_t(v.volume)}});
        ev.push_back({0, 1, {uint8_t(0xB0 | ch), 10, uint8_t(v.pan)}});
        kept += 2;
        if (v.reverb >= 0) {
            ev.push_back({0, 1, {uint8_t(0xB0 | ch), 91, uint8_t(v.reverb)}});
            ++kept;
        }
    }
    auto addNote = [&](const Voice& v, const NoteEvent& n) {
        const uint8_t ch = uint8_t(v.channel - 1);
        const int end = n.start + n.length;
        // Notes that reach the loop point keep their full length so the song ends exactly there.
        const double off = end >= total ? total : n.start + std::max(1.0, n.length * v.gate);
        ev.push_back({tickOf(n.start), 3, {uint8_t(0x90 | ch), uint8_t(n.pitch), uint8_t(n.velocity)}});
        ev.push_back({tickOf(off), 2, {uint8_t(0x80 | ch), uint8_t(n.pitch), 0}});
        kept += 2;
    };
    const Voice* drums = nullptr;
    for (const Voice& v : voices) {
        // With several voices on channel 10 the last one receives the padding.
        if (v.channel == 10) drums = &v;
        for (const NoteEvent& n : notes[v.name]) addNote(v, n);
    }

    // Reach the exact event count with soft shaker strokes on free sixteenths (and one reverb
    // setting when the difference is odd).
    if (kept > wantEvents) {
        lineNo = 0;
        return fail("the song has " + std::to_string(kept) + " events, more than the " +
                    std::to_string(wantEvents) + " it must have");
    }
    int missing = wantEvents - kept;
    stats.padded = missing;
    // A padding note costs two events, on and off, so an odd remainder needs one single event
    // first. A difference of 7 becomes one controller and three notes.
    if (missing % 2) {
        const uint8_t ch = drums ? uint8_t(drums->channel - 1) : 9;
        ev.push_back({0, 1, {uint8_t(0xB0 | ch), 91, 40}});
        ++kept;
        --missing;
    }
    if (missing > 0) {
        if (!drums) return fail("padding needs a drum voice");
        // One flag per sixteenth, set where a drum note starts; a start at unit 8 marks slot 1.
        // Other voices do not block a slot.
        std::vector<int> taken(size_t(total / 6 + 1), 0);
        for (const NoteEvent& n : notes[drums->name]) taken[size_t(n.start / 6)] = 1;
        std::vector<int> free;
        // Only the sixteenths between the eighths are offered, at units 6, 18, 30 and so on, and
        // the last sixteenth of the form is left out.
        for (int u = 0; u + 6 < total; u += 6)
            if (!taken[size_t(u / 6)] && (u / 6) % 2 == 1) free.push_back(u);
        const int want = missing / 2;
        if (want > int(free.size()))
            return fail("the song has " + std::to_string(kept) + " of its " + std::to_string(wantEvents) +
                        " events; there are not enough free sixteenths to fill up");
        for (int k = 0; k < want; ++k) {
            // Spreads the strokes over the whole song: with 10 free slots and 4 wanted it takes
            // indices 0, 2, 5 and 7. Since want is at most the number of free slots, no slot is
            // taken twice.
            const int u = free[size_t((long long)k * free.size() / want)];
            addNote(*drums, {u, 3, 70, 38});
        }
    }

    // Stability keeps setup messages with equal tick and order in the sequence of the voices.
    std::stable_sort(ev.begin(), ev.end(), [](const Midi& a, const Midi& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    stats.keptEvents = kept;
    stats.lastTick = ev.back().tick;
    // The end tick is met only when some note reaches the end of the form, since addNote places
    // its release at the total. A form that closes with rests in all voices fails here.
    if (kept != wantEvents || stats.lastTick != endTick) {
        lineNo = 0;
        return fail("the song has " + std::to_string(kept) + " events ending at tick " +
                    std::to_string(stats.lastTick) + "; it must have " + std::to_string(wantEvents) +
                    " ending at " + std::to_string(endTick));
    }

    std::vector<uint8_t> track;
    uint32_t prev = 0;
    for (const Midi& m : ev) {
        // Events store the distance from their predecessor, which the sort keeps from being
        // negative. Every event carries its own status byte; running status is not used.
        putVarLen(track, m.tick - prev);
        prev = m.tick;
        track.insert(track.end(), m.bytes.begin(), m.bytes.end());
    }
    // End of track with delta 0, so the track is no longer than its last event. It is not part of
    // the kept count.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    midi.clear();
    // Header chunk of 6 bytes: format 0, one track, and the ticks per quarter, high byte first.
    // The division is used nowhere else, so changing it alters the playing speed but no tick
    // position.
    const uint8_t hdr[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                           uint8_t(division >> 8), uint8_t(division)};
    midi.insert(midi.end(), hdr, hdr + sizeof hdr);
    const uint32_t len = uint32_t(track.size());
    const uint8_t th[] = {'M', 'T', 'r', 'k', uint8_t(len >> 24), uint8_t(len >> 16), uint8_t(len >> 8), uint8_t(len)};
    midi.insert(midi.end(), th, th + sizeof th);
    midi.insert(midi.end(), track.begin(), track.end());
    return true;
}
