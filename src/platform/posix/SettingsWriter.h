// The settings file written behind the window's back: changes land in memory at once and one
// thread of its own writes them, many at a time, under the settings lock.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/FileKeyValueStore.h"

// Reads see every change made so far. The writer waits for another copy's lock as long as it
// must (never writing without it), and merges with the file on disk under it, so a slow disk or a
// busy copy costs the window nothing and loses nothing. At the end, finish waits a bounded time;
// what is still unwritten then goes into a side file beside the settings ("<file>.unsaved-*"),
// which the next open shows at once and the next write merges (numbers added by addDword are
// added again, not overwritten) and removes.
class SettingsWriter : public KeyValueStore {
public:
    // `complain` is told each problem once (the default writes a line to stderr).
    explicit SettingsWriter(std::string path, std::function<void(const std::string&)> complain = {});
    ~SettingsWriter() override;  // finish()

    // Once: loads the file and any side files and starts the writer; later calls give the same
    // answer. A file too large or unreadable is kept as it is, and nothing is written this run.
    bool open() override;
    std::optional<Value> read(const std::string& name) override;
    bool write(const std::string& name, const Value& value) override;
    bool update(const std::string& name, const Change& change) override;
    bool addDword(const std::string& name, uint32_t delta) override;
    std::optional<std::string> takeProblem() override;

    static constexpr std::chrono::milliseconds kExitLockWait{5000};
    // Waits until everything is written, or until `lockWait` has passed while the lock is held
    // elsewhere (a write already under way is let finish); what is left goes into a side file.
    // Changes after it are refused.
    void finish(std::chrono::milliseconds lockWait = kExitLockWait);

    // For tests: the file underneath (to slow its disk before open), waiting for the writer to
    // have written everything, and how many times it replaced the file.
    FileKeyValueStore& file();
    bool waitUntilWritten(std::chrono::milliseconds timeout);
    int replacements() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
