// The write-behind settings store: edits kept per name, one writer thread, side files at the end.
#include "platform/posix/SettingsWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ShownText.h"

namespace {
namespace fs = std::filesystem;
using Value = KeyValueStore::Value;

// What this run did to one name: replaced it, added to it, or replaced it and added after.
struct Edit {
    std::optional<Value> set;
    uint32_t add = 0;

    Value applyTo(const std::optional<Value>& current) const
    {
        const std::optional<Value>& from = set ? set : current;
        if (add == 0 && from) return *from;
        return KeyValueStore::dword(KeyValueStore::dwordOf(from) + add);
    }
    // This edit followed by `later`.
    void then(const Edit& later)
    {
        if (later.set) *this = later;
        else add += later.add;
    }
};
using Edits = std::map<std::string, Edit>;

void merge(Edits& into, const Edits& later)
{
    for (const auto& [name, edit] : later) into[name].then(edit);
}

// A side file is an ordinary settings file; an addition is kept under the name with '+' before it
// (no setting's name starts with one).
constexpr char kAddMark = '+';

std::string sideText(const Edits& edits)
{
    std::map<std::string, Value> values;
    for (const auto& [name, edit] : edits) {
        if (edit.set) values[name] = *edit.set;
        if (edit.add != 0) values[kAddMark + name] = KeyValueStore::dword(edit.add);
    }
    return FileKeyValueStore::serialize(values);
}

Edits sideEdits(const std::string& text)
{
    Edits edits;
    for (const auto& [name, value] : FileKeyValueStore::parse(text)) {
        if (!name.empty() && name.front() == kAddMark)
            edits[name.substr(1)].add += KeyValueStore::dwordOf(value);
        else
            edits[name].set = value;
    }
    return edits;
}

std::optional<std::string> readSmallFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > (1u << 20)) return std::nullopt;
    return text.str();
}

bool writeFileDurably(const std::string& path, const std::string& text)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}
}  // namespace

struct SettingsWriter::State {
    explicit State(std::string path) : file(std::move(path)) {}

    FileKeyValueStore file;
    std::function<void(const std::string&)> complain;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Value> base;  // the file as last read or written
    Edits side;                         // left by earlier runs, until a write has merged them
    Edits inFlight;                     // taken by the writer for the write under way
    Edits pending;                      // not taken yet
    uint64_t changes = 0;               // counts calls that changed something
    uint64_t changesAtFailure = 0;
    bool failed = false;     // the last write failed: the next is tried on a new change
    bool writing = false;    // between taking the edits under the lock and the file replaced
    bool stopping = false;
    bool abandoned = false;  // finish gave up waiting: the writer must not write any more
    bool writerEnded = false;
    int replacements = 0;
    std::string problem;  // the first problem, until the player has been told
    bool problemSeen = false;
    bool opened = false;
    bool openResult = false;
    std::thread thread;

    bool enqueue(const std::string& name, const Edit& edit)
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!openResult || stopping || !thread.joinable()) return false;
        pending[name].then(edit);
        ++changes;
        changed.notify_all();
        return true;
    }

    // Under `mutex`.
    void report(const std::string& why)
    {
        if (problemSeen) return;
        problemSeen = true;
        problem = shownText(file.path()) + ": " + why;
        if (complain)
            complain(problem);
        else
            std::fprintf(stderr, "kruglauf: settings cannot be saved: %s\n", problem.c_str());
    }
    bool allWritten() const { return pending.empty() && inFlight.empty() && side.empty() && !writing; }

    fs::path sideDirectory() const { return fs::path(finalTarget(file.path())).parent_path(); }
    std::string sidePrefix() const { return fs::path(finalTarget(file.path())).filename().string() + ".unsaved-"; }
    std::vector<fs::path> sideFiles() const
    {
        std::vector<fs::path> found;
        std::error_code ec;
        const std::string prefix = sidePrefix();
        for (fs::directory_iterator it(sideDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name.find('.', prefix.size()) == std::string::npos) found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    void run()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(mutex);
                changed.wait(hold, [&] {
                    if (abandoned) return true;
                    const bool work = !pending.empty() || !side.empty();
                    return (work && (!failed || changes != changesAtFailure)) || stopping;
                });
                if (abandoned || (stopping && ((pending.empty() && side.empty()) || failed))) {
                    writerEnded = true;
                    changed.notify_all();
                    return;
                }
            }
            std::vector<fs::path> merged;
            // As long as it takes: the lock is only ever given up by its holder.
            const auto outcome = file.commit(
                [&]() -> std::optional<FileKeyValueStore::Changes> {
                    std::lock_guard<std::mutex> hold(mutex);
                    if (abandoned) return std::nullopt;
                    // Side files of earlier runs (this one's or another copy's), read under the lock
                    // so that each is merged exactly once.
                    Edits edits;
                    for (const fs::path& p : sideFiles())
                        if (auto text = readSmallFile(p)) {
                            merge(edits, sideEdits(*text));
                            merged.push_back(p);
                        }
                    merge(inFlight, pending);
                    pending.clear();
                    merge(edits, inFlight);
                    writing = true;
                    FileKeyValueStore::Changes out;
                    for (const auto& [name, edit] : edits)
                        out.emplace_back(name, [edit = edit](const std::optional<Value>& current) { return edit.applyTo(current); });
                    return out;
                },
                -1,
                [&](bool written) {
                    if (!written) return;
                    for (const fs::path& p : merged) {
                        std::error_code ignored;
                        fs::remove(p, ignored);
                    }
                });
            std::lock_guard<std::mutex> hold(mutex);
            writing = false;
            if (outcome == FileKeyValueStore::Commit::Written) {
                base = file.values();
                inFlight.clear();
                side.clear();
                failed = false;
                ++replacements;
            } else if (outcome != FileKeyValueStore::Commit::NotWanted) {
                // Kept in memory, before what came meanwhile, and tried again on the next change.
                Edits again = std::move(inFlight);
                merge(again, pending);
                pending = std::move(again);
                inFlight.clear();
                failed = true;
                changesAtFailure = changes;
                report(file.lastError);
            }
            changed.notify_all();
        }
    }
};

SettingsWriter::SettingsWriter(std::string path, std::function<void(const std::string&)> complain)
    : state_(std::make_shared<State>(std::move(path)))
{
    state_->complain = std::move(complain);
}

SettingsWriter::~SettingsWriter() { finish(); }

FileKeyValueStore& SettingsWriter::file() { return state_->file; }

bool SettingsWriter::open()
{
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.mutex);
    if (s.opened) return s.openResult;
    s.opened = true;
    if (!s.file.open()) {
        s.report("its folder cannot be made");
        return s.openResult = false;
    }
    s.openResult = true;
    s.base = s.file.values();
    if (!s.file.problem().empty()) {
        // Someone's file, or ours damaged beyond reading: left alone, and nothing is written.
        s.report(s.file.problem() + "; it is left as it is");
        return true;
    }
    for (const fs::path& p : s.sideFiles())
        if (auto text = readSmallFile(p)) merge(s.side, sideEdits(*text));
    try {
        s.thread = std::thread([state = state_] { state->run(); });
    } catch (const std::system_error&) {
        s.report("no thread to write it");
    }
    return true;
}

std::optional<KeyValueStore::Value> SettingsWriter::read(const std::string& name)
{
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.openResult) return std::nullopt;
    std::optional<Value> value;
    if (const auto it = s.base.find(name); it != s.base.end()) value = it->second;
    for (const Edits* edits : {&s.side, &s.inFlight, &s.pending})
        if (const auto it = edits->find(name); it != edits->end()) value = it->second.applyTo(value);
    return value;
}

bool SettingsWriter::write(const std::string& name, const Value& value)
{
    Edit edit;
    edit.set = value;
    return state_->enqueue(name, edit);
}

bool SettingsWriter::update(const std::string& name, const Change& change) { return write(name, change(read(name))); }

bool SettingsWriter::addDword(const std::string& name, uint32_t delta)
{
    Edit edit;
    edit.add = delta;
    return state_->enqueue(name, edit);
}

std::optional<std::string> SettingsWriter::takeProblem()
{
    State& s = *state_;
    std::lock_guard<std::mutex> hold(s.mutex);
    if (s.problem.empty()) return std::nullopt;
    return std::exchange(s.problem, std::string());
}

void SettingsWriter::finish(std::chrono::milliseconds lockWait)
{
    State& s = *state_;
    std::unique_lock<std::mutex> hold(s.mutex);
    if (s.stopping) return;
    s.stopping = true;
    s.changed.notify_all();
    if (!s.thread.joinable()) return;
    s.changed.wait_for(hold, lockWait, [&] { return s.writerEnded; });
    // A write under way holds the lock already: only the disk can keep it now.
    s.changed.wait(hold, [&] { return !s.writing; });
    if (!s.writerEnded) {
        s.abandoned = true;
        s.changed.notify_all();
    }
    Edits left = s.inFlight;
    merge(left, s.pending);
    if (!left.empty()) {
        const std::string name = s.sidePrefix() + std::to_string(::getpid()) + "-" +
                                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        if (!writeFileDurably((s.sideDirectory() / name).string(), sideText(left)))
            s.report(std::string("this run's changes cannot be kept either: ") + std::strerror(errno));
    }
    const bool detach = s.abandoned;
    hold.unlock();
    // A writer still queued for the lock lets go of it untouched when it finally comes.
    if (detach)
        s.thread.detach();
    else
        s.thread.join();
}

bool SettingsWriter::waitUntilWritten(std::chrono::milliseconds timeout)
{
    State& s = *state_;
    std::unique_lock<std::mutex> hold(s.mutex);
    return s.changed.wait_for(hold, timeout, [&] { return s.allWritten(); });
}

int SettingsWriter::replacements() const
{
    std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->replacements;
}
