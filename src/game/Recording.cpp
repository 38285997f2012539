// The recording's file format: header, run-length coded ticks and the shell's events.
#include "game/Recording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace replay {

namespace {
// Turns a Recording into bytes and back, in memory or through a file. Encode writes the header
// fields in the order Decode reads them, then the step stream as one counted block. StepWriter
// builds that stream as the game runs, and StepReader hands it back one step per call; Decode
// walks it once to the end before it accepts the file. Inputs, event codes and repeat codes share
// one byte range without overlap: inputs end at 0x40, events take 0x41 to 0x44, repeats start at
// 0x80.
constexpr uint8_t kMagic[4] = {'K', 'R', 'R', 'P'};
constexpr uint8_t kCodeStart = 0x41, kCodePause = 0x42, kCodeResume = 0x43, kCodeRestart = 0x44;
constexpr uint8_t kRepeatFirst = 0x80, kRepeatLong = 0xFF;
constexpr uint32_t kShortRepeat = kRepeatLong - kRepeatFirst;  // 127 ticks in one byte
// No score of the rules comes near this many extra lives.
constexpr uint32_t kMaxExtraLives = uint32_t(std::numeric_limits<int32_t>::max()) / 10000u;
constexpr int32_t kMaxLevel = 100000;

// Seven bits a byte, lowest first, with the high bit set on each byte but the last: 300 becomes
// 0xAC 0x02.
void PutVarint(std::vector<uint8_t>& out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

// Text beyond `max` bytes is cut, so its length stays within the limit Decode applies to the same
// field.
void PutText(std::vector<uint8_t>& out, const std::string& s, size_t max)
{
    const size_t n = s.size() < max ? s.size() : max;
    PutVarint(out, uint32_t(n));
    out.insert(out.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
}

// Reads the header fields in order; every read checks what is left.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool byte(uint8_t& b)
    {
        if (pos_ >= size_) return false;
        b = data_[pos_++];
        return true;
    }
    bool varint(uint32_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            // Four groups have filled 28 bits, so the fifth byte may hold four more; a
            // continuation bit there is refused by the same test.
            if (shift == 28 && b > 0x0F) return false;  // more than 32 bits
            v |= uint32_t(b & 0x7F) << shift;
            // One value has one spelling: zero is the single byte 0x00, and 0x80 0x00 is refused.
            if (!(b & 0x80)) return shift == 0 || b != 0;  // no needless zero bytes
        }
        return false;
    }
    bool text(std::string& s, size_t max)
    {
        uint32_t n = 0;
        // pos_ stays at or below size_, so the subtraction cannot wrap, whereas pos_ + n might.
        if (!varint(n) || n > max || n > size_ - pos_) return false;
        s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, are not taken for
        // negative values and refused as control characters.
        for (unsigned char c : s)
            if (c < 0x20 || c == 0x7F) return false;
        return true;
    }
    bool bytes(std::vector<uint8_t>& out, uint32_t n)
    {
        if (n > size_ - pos_) return false;
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }
    bool atEnd() const { return pos_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
}  // namespace

// Checks nothing: `frames` must equal the ticks in `steps`, or Decode will refuse the result.
std::vector<uint8_t> Encode(const Recording& r)
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    PutText(out, r.program, kMaxProgram);
    PutText(out, r.member, kMaxMember);
    PutVarint(out, r.startFrame);
    PutVarint(out, r.extraLives);
    out.push_back(r.carried);
    PutVarint(out, uint32_t(r.score));
    PutVarint(out, uint32_t(r.level));
    PutVarint(out, r.frames);
    PutVarint(out, uint32_t(r.steps.size()));
    out.insert(out.end(), r.steps.begin(), r.steps.end());
    return out;
}

std::optional<Recording> Decode(const uint8_t* data, size_t size, std::string& error)
{
    auto refuse = [&error](const char* why) {
        error = why;
        return std::nullopt;
    };
    // The size test comes first, so the magic and the version byte are compared within the data.
    if (data == nullptr || size < 5 || !std::equal(kMagic, kMagic + 4, data)) return refuse("not a recording");
    if (data[4] != kVersion) return refuse("a recording of another format version");
    if (size > kMaxBytes) return refuse("too long for a game of four hours");
    ByteCursor in(data + 5, size - 5);
    Recording r;
    uint32_t score = 0, level = 0, stepBytes = 0;
    if (!in.text(r.program, kMaxProgram)) return refuse("damaged program version");
    if (!in.text(r.member, kMaxMember)) return refuse("damaged member name");
    if (!in.varint(r.startFrame) || r.startFrame > kMaxFrameNumber) return refuse("damaged start frame");
    if (!in.varint(r.extraLives) || r.extraLives > kMaxExtraLives) return refuse("damaged extra lives");
    if (!in.byte(r.carried) || (r.carried & ~Carried::All) != 0) return refuse("damaged carried state");
    if (!in.varint(score) || score > uint32_t(std::numeric_limits<int32_t>::max())) return refuse("damaged score");
    if (!in.varint(level) || level < 1 || level > uint32_t(kMaxLevel)) return refuse("damaged level");
    if (!in.varint(r.frames)) return refuse("damaged frame count");
    if (r.frames > kMaxFrames) return refuse("longer than four hours of frames");
    // The length is held against the bytes left before anything is copied, so a false one cannot
    // cause a huge allocation.
    if (!in.varint(stepBytes) || !in.bytes(r.steps, stepBytes)) return refuse("truncated");
    if (!in.atEnd()) return refuse("bytes after the end");
    r.score = int32_t(score);
    r.level = int32_t(level);

    // The stream must be whole and consistent, so that a replay never meets a surprise.
    StepReader steps(r.steps);
    Step step;
    uint32_t ticks = 0;
    bool paused = false, first = true;
    while (steps.next(step)) {
        if (first && step.kind != Step::Start) return refuse("does not begin with the start");
        first = false;
        switch (step.kind) {
        case Step::Tick:
            if (paused) return refuse("a frame while paused");
            // Stopping here bounds the walk by the header's count, even when a few bytes claim
            // very long repeats.
            if (++ticks > r.frames) return refuse("more frames than the header says");
            break;
        case Step::Pause:
            if (paused) return refuse("paused twice");
            paused = true;
            break;
        case Step::Resume:
            if (!paused) return refuse("resumed without a pause");
            paused = false;
            break;
        case Step::Start:
        // `paused` is left alone, so a restart during a pause still needs a resume before the next
        // tick.
        case Step::Restart: break;
        }
    }
    // next() returns false both at the end and on damage; the error text tells them apart.
    if (!steps.error().empty()) {
        error = steps.error();
        return std::nullopt;
    }
    if (ticks != r.frames) return refuse("fewer frames than the header says");
    return r;
}

std::optional<Recording> ReadFile(const std::string& path, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // One byte over the limit, so that Decode sees an oversized file as too long instead of a cut
    // one.
    std::vector<uint8_t> bytes(kMaxBytes + 1);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    return Decode(bytes.data(), n, error);
}

bool WriteFile(const std::string& path, const Recording& recording, std::string& error)
{
    const std::vector<uint8_t> bytes = Encode(recording);
    // The old file stays in place until the new one is completely written and closed.
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = "cannot write '" + temp + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs first so the file is closed even after a short write; it also flushes, so it can
    // itself report a failed write. The rename is tried when both succeeded.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        // The message is built before remove(), which may change errno.
        error = "cannot write '" + path + "': " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool StepReader::fail(const char* why)
{
    // Moving to the end makes later next() calls return false too; atEnd() is then true, so
    // callers must look at error().
    error_ = why;
    pos_ = size_;
    repeat_ = 0;
    return false;
}

bool StepReader::varint(uint32_t& v)
{
    v = 0;
    size_t used = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos_ + used >= size_) return false;
        const uint8_t b = data_[pos_ + used++];
        if (shift == 28 && b > 0x0F) return false;
        v |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            if (shift != 0 && b == 0) return false;
            // The position moves when the number is complete; a refused one leaves it unchanged.
            pos_ += used;
            return true;
        }
    }
    return false;
}

bool StepReader::next(Step& step)
{
    // A repeat is handed out one tick per call before another byte is read.
    if (repeat_ > 0) {
        --repeat_;
        step = Step{Step::Tick, last_, 0};
        return true;
    }
    if (pos_ >= size_) return false;
    const uint8_t b = data_[pos_++];
    if (b <= Input::kBackground) {
        last_ = b;
        haveTick_ = true;
        step = Step{Step::Tick, b, 0};
        return true;
    }
    switch (b) {
    case kCodeStart: step = Step{Step::Start, 0, 0}; return true;
    case kCodePause: step = Step{Step::Pause, 0, 0}; return true;
    case kCodeResume:
    case kCodeRestart: {
        uint32_t frame = 0;
        if (!varint(frame)) return fail("damaged frame number");
        if (frame > kMaxFrameNumber) return fail("frame number out of range");
        step = Step{b == kCodeResume ? Step::Resume : Step::Restart, 0, frame};
        return true;
    }
    default: break;
    }
    if (b < kRepeatFirst) return fail("unknown step");
    if (!haveTick_) return fail("a repeat before the first frame");
    uint32_t n = b - kRepeatFirst + 1;
    // A short code holds its count, 0x80 for 1 up to 0xFE for 127; 0xFF takes it from the number
    // that follows. Zero is refused because one tick is given at once and n - 1 would wrap.
    if (b == kRepeatLong && (!varint(n) || n == 0)) return fail("damaged repeat");
    if (n > kMaxFrames) return fail("longer than four hours of frames");
    repeat_ = n - 1;
    step = Step{Step::Tick, last_, 0};
    return true;
}

void StepWriter::tick(uint8_t input)
{
    ++frames_;
    // last_ survives events, here and in StepReader: input 0x01, a pause, a resume at frame 0 and
    // 0x01 again give 01 42 43 00 80.
    if (haveTick_ && input == last_) {
        ++run_;
        return;
    }
    flushRun();
    out_.push_back(input);
    last_ = input;
    haveTick_ = true;
}

// The run excludes its first tick, already written as a plain input. 128 equal ticks leave run_ at
// 127 and add 0xFE; 200 leave 199 and add FF C7 01.
void StepWriter::flushRun()
{
    if (run_ == 0) return;
    if (run_ <= kShortRepeat) {
        out_.push_back(uint8_t(kRepeatFirst + run_ - 1));
    } else {
        out_.push_back(kRepeatLong);
        PutVarint(out_, run_);
    }
    run_ = 0;
}

void StepWriter::event(uint8_t code)
{
    // Without this the event would land before ticks that preceded it.
    flushRun();
    out_.push_back(code);
}

void StepWriter::event(uint8_t code, uint32_t frame)
{
    event(code);
    PutVarint(out_, frame);
}

std::vector<uint8_t> StepWriter::take()
{
    // The last run is still just a count and would be missing from the bytes.
    flushRun();
    return std::move(out_);
}

}  // namespace replay
