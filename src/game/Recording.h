// A recorded game: what the rules read in every frame from the accepted start to the game over,
// with the state carried in from earlier games, in a compact versioned file (docs/replay.md).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace replay {

constexpr uint8_t kVersion = 1;
constexpr uint32_t kFramePeriodMs = 40;
constexpr uint32_t kMaxFrames = 4u * 3600u * 1000u / kFramePeriodMs;  // four hours of frames
// A frame number a restart may set: well inside the rules' 32-bit millisecond time.
constexpr uint32_t kMaxFrameNumber = 0x7FFFFFFFu / kFramePeriodMs;
constexpr size_t kMaxProgram = 40;
constexpr size_t kMaxMember = 64;
// Every tick takes at most one byte and a restart at most six: a file above this cannot be a
// game of four hours.
constexpr size_t kMaxBytes = 2u * 1024u * 1024u;
constexpr const char* kFileSuffix = ".kruglauf-replay";
constexpr const char* kMimeType = "application/x-kruglauf-replay";

// The keys the rules read in one poll, as bits of a tick's input; kBackground when the window was
// not in front (the keyboard then reads no key).
namespace Input {
constexpr uint8_t Right = 0x01, Down = 0x02, Left = 0x04, Up = 0x08, Space = 0x10, Return = 0x20;
constexpr uint8_t kBackground = 0x40;
}  // namespace Input

// State carried into the game from earlier games of the run.
namespace Carried {
constexpr uint8_t Button1Held = 0x01;  // SPACE held at the last poll
constexpr uint8_t Button2Held = 0x02;  // Return held at the last poll
constexpr uint8_t PlayFrozen = 0x04;   // the play screen still frozen from its making (first game)
constexpr uint8_t All = 0x07;
}  // namespace Carried

struct Recording {
    std::string program;      // the program's version
    std::string member;       // the member the score is registered under; empty until then
    uint32_t startFrame = 0;  // the number of the first frame
    uint32_t extraLives = 0;  // extra lives granted in earlier games of the run
    uint8_t carried = 0;      // Carried bits
    int32_t score = 0;        // what the game ended with, as the recording program saw it
    int32_t level = 0;
    uint32_t frames = 0;      // ticks in `steps`
    std::vector<uint8_t> steps;  // the ticks and the shell's events, encoded as docs/replay.md says
};

// One step of a recording's stream.
struct Step {
    enum Kind : uint8_t { Tick, Start, Pause, Resume, Restart };
    Kind kind = Tick;
    uint8_t input = 0;   // Tick: Input bits or kBackground
    uint32_t frame = 0;  // Resume, Restart: the frame number the frame clock restarted at
};

// The file's bytes.
std::vector<uint8_t> Encode(const Recording& recording);
// Reads a whole file; refuses anything malformed, with the reason in `error`. The step stream is
// checked through to its end, so a decoded recording's steps can be walked without failing.
std::optional<Recording> Decode(const uint8_t* data, size_t size, std::string& error);

// A recording file read whole (at most kMaxBytes) and decoded; written whole through a temporary
// file renamed over the old one. Failures say why in `error`.
std::optional<Recording> ReadFile(const std::string& path, std::string& error);
bool WriteFile(const std::string& path, const Recording& recording, std::string& error);

// Walks a recording's step stream; reads nothing past its bytes.
class StepReader {
public:
    explicit StepReader(const std::vector<uint8_t>& steps) : data_(steps.data()), size_(steps.size()) {}
    StepReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The next step; false at the end or on damage (then `error` says what).
    bool next(Step& step);
    bool atEnd() const { return pos_ == size_ && repeat_ == 0; }
    const std::string& error() const { return error_; }

private:
    bool fail(const char* why);
    bool varint(uint32_t& value);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint32_t repeat_ = 0;  // ticks still to give of the last input
    uint8_t last_ = 0;
    bool haveTick_ = false;
    std::string error_;
};

// Builds a step stream: a run of equal inputs takes one byte for up to 128 ticks.
class StepWriter {
public:
    void tick(uint8_t input);
    void start() { event(0x41); }
    void pause() { event(0x42); }
    void resume(uint32_t frame) { event(0x43, frame); }
    void restart(uint32_t frame) { event(0x44, frame); }
    // The stream so far; `frames` the ticks in it.
    std::vector<uint8_t> take();
    uint32_t frames() const { return frames_; }
    size_t size() const { return out_.size() + 6; }

private:
    void flushRun();
    void event(uint8_t code);
    void event(uint8_t code, uint32_t frame);
    std::vector<uint8_t> out_;
    uint32_t frames_ = 0;
    uint32_t run_ = 0;  // ticks of `last_` not yet written beyond the first
    uint8_t last_ = 0;
    bool haveTick_ = false;
};

}  // namespace replay
