// Parsing the headless runner's key script, from text or streamed from a file.
#include "headless/KeyScript.h"

#include "headless/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/KeySource.h"

// Names are matched exactly, case included, so "Space" gives 0, which ParseLine reports as an
// unknown key.
int KeyFromName(const std::string& name)
{
    if (name == "space") return Key::Space;
    if (name == "return") return Key::Return;
    if (name == "up") return Key::Up;
    if (name == "down") return Key::Down;
    if (name == "left") return Key::Left;
    if (name == "right") return Key::Right;
    if (name == "f1") return Key::F1;
    if (name == "p") return Key::P;
    return 0;
}

namespace {
enum class Line { Blank, Event, Bad };

// Works on its own copy of the line, since the comment is cut off in place. After Bad the event
// may be half filled, so callers use it only after Event.
Line ParseLine(std::string line, const std::string& where, KeyEvent& event, std::string& error)
{
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::vector<std::string> tokens;
    // Extraction splits at any white space, so tabs and the carriage return of a CRLF line end
    // drop out too.
    for (std::string t; fields >> t;) tokens.push_back(t);
    if (tokens.empty()) return Line::Blank;
    if (tokens.size() != 3) {
        error = where + "expected '<frame> <down|up> <key>', got '" + shownText(line) + "'";
        return Line::Bad;
    }
    event = KeyEvent{};
    uint64_t frame = 0;
    // The upper limit is the largest uint32_t, so the cast below cannot lose digits.
    if (const WholeNumber fault = ParseWholeNumber(tokens[0], 0xFFFFFFFFull, frame); fault != WholeNumber::Ok) {
        error = where + WholeNumberError("frame", fault, 0, 0xFFFFFFFFull, tokens[0]);
        return Line::Bad;
    }
    event.frame = static_cast<uint32_t>(frame);
    if (tokens[1] == "down") {
        // The reset above left this false, so "up" needs no branch of its own.
        event.down = true;
    } else if (tokens[1] != "up") {
        error = where + "expected 'down' or 'up', got '" + shownText(tokens[1]) + "'";
        return Line::Bad;
    }
    event.key = KeyFromName(tokens[2]);
    if (event.key == 0) {
        error = where + "unknown key '" + shownText(tokens[2]) + "' (keys: space return up down left right f1 p)";
        return Line::Bad;
    }
    return Line::Event;
}

// Events are applied by frame; within one frame in the order written (down then up is a tap).
void SortByFrame(std::vector<KeyEvent>& events)
{
    // The sort must be stable: "5 down space" then "5 up space" compare equal, and swapping them
    // would leave the key held.
    std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
}
}  // namespace

bool ParseKeyScript(const std::string& text, const std::string& sourceName, KeyScript& script, std::string& error)
{
    // Cleared first, so nothing of an earlier script survives. After a failure it still holds the
    // events before the bad line, not yet sorted.
    script.events.clear();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        KeyEvent event;
        const Line kind = ParseLine(line, shownText(sourceName) + ":" + std::to_string(lineNumber) + ": ", event, error);
        if (kind == Line::Bad) return false;
        if (kind == Line::Event) script.events.push_back(event);
    }
    SortByFrame(script.events);
    return true;
}

bool LoadKeyScript(const std::string& path, KeyScript& script, std::string& error)
{
    script.events.clear();
    KeyScriptFile file;
    return file.open(path, error) && file.readAll(script, error);
}

KeyScriptFile::~KeyScriptFile()
{
    if (fd_ >= 0) ::close(fd_);
}

bool KeyScriptFile::open(const std::string& path, std::string& error)
{
    path_ = path;
    // Leaves fd_ at -1 with sorted_ empty, so eventsOf() and readAll() find no events and touch no
    // file.
    if (path == "-") return true;
    // Non-blocking, so that a FIFO cannot hang the open; only a regular file is then taken.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot read key script '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the one that gets read.
    // On refusal the destructor closes it.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "key script '" + path + "' is not a regular file";
        return false;
    }
    // Every line is checked before anything runs; the order decides how the run reads it.
    bool ordered = true;
    uint32_t last = 0;
    KeyEvent event;
    for (;;) {
        const Next next = readEvent(event, error);
        if (next == Next::Error) return false;
        if (next == Next::End) break;
        // Equal frames count as ordered. Frames 3, 7, 5 clear the flag at 5; the loop still runs
        // on, to check the remaining lines.
        if (event.frame < last) ordered = false;
        last = event.frame;
    }
    // The check has used up the file, so both the streamed run and the sorting pass must start
    // again from the top.
    if (!rewind(error)) return false;
    if (ordered) return true;
    for (;;) {
        const Next next = readEvent(event, error);
        if (next == Next::Error) return false;
        if (next == Next::End) break;
        sorted_.events.push_back(event);
    }
    SortByFrame(sorted_.events);
    ::close(fd_);
    // Marks the descriptor as closed, which keeps the destructor from closing it twice and
    // switches the readers to sorted_.
    fd_ = -1;
    return true;
}

bool KeyScriptFile::rewind(std::string& error)
{
    // lseek returns the new offset, so 0 is success here.
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
        error = "cannot read key script '" + path_ + "' again: " + std::strerror(errno);
        return false;
    }
    // All reading state goes back together; a leftover eof_, for instance, would make readEvent()
    // report the end at once.
    buffer_.clear();
    bufferPos_ = 0;
    eof_ = false;
    lineNumber_ = 0;
    havePending_ = false;
    lastFrame_ = 0;
    return true;
}

// Returns the next event, passing over blank and comment lines. Text is taken from buffer_ at
// bufferPos_, and the file is read only when no complete line is left there.
KeyScriptFile::Next KeyScriptFile::readEvent(KeyEvent& event, std::string& error)
{
    for (;;) {
        size_t end = buffer_.find('\n', bufferPos_);
        while (end == std::string::npos && !eof_) {
            // Keep only the unfinished line, then read on.
            buffer_.erase(0, bufferPos_);
            bufferPos_ = 0;
            // An overlong line stops the reading and fails the length check below. The buffer thus
            // never exceeds 4096 bytes plus one 64 KiB chunk.
            if (buffer_.size() > kMaxLineBytes) break;
            char chunk[64 * 1024];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read key script '" + path_ + "': " + std::strerror(errno);
                return Next::Error;
            }
            if (n == 0)
                eof_ = true;
            else
                buffer_.append(chunk, static_cast<size_t>(n));
            end = buffer_.find('\n', bufferPos_);
        }
        // Without a newline, the last line ends where the buffer does.
        if (end == std::string::npos) end = buffer_.size();
        if (end - bufferPos_ > kMaxLineBytes) {
            // This line has not been counted yet, hence the + 1.
            error = shownText(path_) + ":" + std::to_string(lineNumber_ + 1) + ": line longer than " +
                    std::to_string(kMaxLineBytes) + " characters";
            return Next::Error;
        }
        if (bufferPos_ >= buffer_.size() && eof_) return Next::End;
        std::string line = buffer_.substr(bufferPos_, end - bufferPos_);
        // Skips the newline. An unterminated last line has none: with 10 bytes and end 10, the
        // position is held at 10, not 11, so the end test above matches next time.
        bufferPos_ = std::min(end + 1, buffer_.size());
        ++lineNumber_;
        const Line kind = ParseLine(std::move(line), shownText(path_) + ":" + std::to_string(lineNumber_) + ": ", event, error);
        if (kind == Line::Bad) return Next::Error;
        if (kind == Line::Event) return Next::Event;
    }
}

// Call with rising pass numbers, as neither branch goes back. With events at 3, 5, 5 and 8, pass 5
// drops the first, applies the next two and keeps the last.
bool KeyScriptFile::eventsOf(uint32_t pass, const std::function<void(const KeyEvent&)>& apply, std::string& error)
{
    if (fd_ < 0) {
        for (; nextSorted_ < sorted_.events.size() && sorted_.events[nextSorted_].frame <= pass; ++nextSorted_)
            if (sorted_.events[nextSorted_].frame == pass) apply(sorted_.events[nextSorted_]);
        return true;
    }
    for (;;) {
        if (!havePending_) {
            const Next next = readEvent(pending_, error);
            if (next == Next::Error) return false;
            if (next == Next::End) return true;
            // open() found the frames in order, so a step backwards now means different content.
            if (pending_.frame < lastFrame_) {
                error = "key script '" + path_ + "' changed during the run";
                return false;
            }
            lastFrame_ = pending_.frame;
            havePending_ = true;
        }
        // The event read ahead stays in pending_ for a later pass, since the file position has
        // already moved beyond it.
        if (pending_.frame > pass) return true;
        if (pending_.frame == pass) apply(pending_);
        havePending_ = false;
    }
}

bool KeyScriptFile::readAll(KeyScript& script, std::string& error)
{
    if (fd_ < 0) {
        // Appends to the script without clearing it. Moving nextSorted_ to the end makes a second
        // call add nothing.
        script.events.insert(script.events.end(), sorted_.events.begin() + long(nextSorted_), sorted_.events.end());
        nextSorted_ = sorted_.events.size();
        return true;
    }
    // An event read ahead by eventsOf() comes before whatever the file still holds, so it goes in
    // first.
    if (havePending_) script.events.push_back(pending_);
    havePending_ = false;
    KeyEvent event;
    for (;;) {
        const Next next = readEvent(event, error);
        if (next == Next::Error) return false;
        if (next == Next::End) return true;
        script.events.push_back(event);
    }
}
