// The headless runner's key script: one event a line, "<frame> <down|up> <key>", '#' comments.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct KeyEvent {
    uint32_t frame = 0;  // applied before the frame-th Tick (counting from 0)
    bool down = false;
    int key = 0;         // a Key:: code
};

struct KeyScript {
    std::vector<KeyEvent> events;  // ordered by frame; the script's order within a frame
};

// Key names of the script: space return up down left right f1. Returns 0 for anything else.
int KeyFromName(const std::string& name);

// Parses script text. On an invalid line returns false with `error` naming the line and the fault.
bool ParseKeyScript(const std::string& text, const std::string& sourceName, KeyScript& script, std::string& error);
// Reads and parses a whole script file; "-" gives an empty script.
bool LoadKeyScript(const std::string& path, KeyScript& script, std::string& error);

// A script file for a run. open() checks every line before anything runs; a script in frame order
// is then read again as the run reaches its frames, so memory stays bounded whatever its size. A
// script out of frame order is sorted in memory (its events only, not its text).
class KeyScriptFile {
public:
    static constexpr size_t kMaxLineBytes = 4096;

    KeyScriptFile() = default;
    ~KeyScriptFile();
    KeyScriptFile(const KeyScriptFile&) = delete;
    KeyScriptFile& operator=(const KeyScriptFile&) = delete;

    // "-" is no keys. Only a regular file is taken, and opening never waits (a FIFO is refused).
    bool open(const std::string& path, std::string& error);
    // Hands over the events of frame `pass` in the order written; events of earlier frames that
    // were not asked for are skipped. False, with `error`, when the file can no longer be read or
    // changed under the run.
    bool eventsOf(uint32_t pass, const std::function<void(const KeyEvent&)>& apply, std::string& error);
    // Every event not yet handed over, in frame order (for tests and small scripts).
    bool readAll(KeyScript& script, std::string& error);
    // True when the events are read as the run goes (the script is in frame order).
    bool streaming() const { return fd_ >= 0; }

private:
    enum class Next { Event, End, Error };
    Next readEvent(KeyEvent& event, std::string& error);
    bool rewind(std::string& error);

    std::string path_;
    int fd_ = -1;
    std::string buffer_;  // bytes read but not yet split into lines
    size_t bufferPos_ = 0;
    bool eof_ = false;
    int lineNumber_ = 0;
    bool havePending_ = false;
    uint32_t lastFrame_ = 0;
    KeyEvent pending_;
    KeyScript sorted_;  // a script out of frame order
    size_t nextSorted_ = 0;
};
