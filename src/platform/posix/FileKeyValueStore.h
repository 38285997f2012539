// Key-value store in a small text file, replaced atomically on every write; and the two file paths.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/KeyValueStore.h"

// File format, one value a line (blank lines and lines starting with '#' are ignored):
//     dword  "<name>" <decimal>        4-byte value
//     string "<name>" "<bytes>"
//     binary "<name>" "<bytes>"
//     dword  "<name>" "<bytes>"        a dword value that is not 4 bytes long
// Inside quotes, printable ASCII stands for itself except '"' and '\', which are written \" and \\;
// every other byte is \xHH. A line that does not parse is skipped (its value reads as absent).
class FileKeyValueStore : public KeyValueStore {
public:
    explicit FileKeyValueStore(std::string path);

    // Creates the missing directories (mode 0700) and loads the file. A missing or damaged file
    // reads as empty. False when the directory cannot be made; the store is then unusable.
    bool open() override;
    std::optional<Value> read(const std::string& name) override;
    // Under an advisory lock held from reading the file to renaming the new one: merges the value
    // with what is on disk, writes a temporary file beside the file (beside a symlink's final
    // target, so the link stays), syncs it and renames it over. On failure the file and the
    // values in memory stay as they were.
    bool write(const std::string& name, const Value& value) override;
    bool update(const std::string& name, const Change& change) override;

    // How long write and update wait for another copy's lock; without it they fail (negative:
    // as long as it takes).
    int lockWaitMs = 2000;

    using Changes = std::vector<std::pair<std::string, Change>>;
    enum class Commit { Written, Failed, LockTimeout, NotWanted };
    // Several changes in one replacement of the file. Once the lock is held (waited for `waitMs`,
    // negative: as long as it takes), `take` gives the changes, or none to write nothing after
    // all; they are applied in order to the file as it is on disk then. `done` runs before the lock
    // is let go. Failed and LockTimeout leave the reason in lastError.
    Commit commit(const std::function<std::optional<Changes>()>& take, int waitMs,
                  const std::function<void(bool written)>& done = {});
    std::string lastError;

    // The values as last loaded or written.
    const std::map<std::string, Value>& values() const { return values_; }
    // Why the file found at open is left alone (too large, unreadable); empty when it is not.
    const std::string& problem() const { return problem_; }
    // The flush of the new file and of its directory; tests put a slow disk here.
    std::function<int(int fd)> sync = [](int fd) { return ::fsync(fd); };

    const std::string& path() const { return path_; }

    // The text form of a set of values, and its reading; exposed for tests and the fuzzer.
    static std::string serialize(const std::map<std::string, Value>& values);
    static std::map<std::string, Value> parse(std::string_view text);

private:
    enum class Load { Ok, Missing, Unreadable };
    // Only a regular file is read; the open never waits (a FIFO reads as unreadable).
    Load load(std::map<std::string, Value>& into, std::string& why) const;
    bool writeLocked(const std::string& name, const Change& change);
    bool replaceFile(const std::string& target, const std::string& dir, const Changes& changes);

    std::string path_;
    bool open_ = false;
    bool readOnly_ = false;  // the file exists but could not be read: never overwrite it
    std::string problem_;
    std::map<std::string, Value> values_;
};

// Environment lookup used by the path helpers (::getenv by default; tests pass their own).
using EnvLookup = std::function<const char*(const char*)>;

// The file a path finally names: symlinks of the last component followed (at most 40), relative
// targets taken from the link's directory. A dangling link gives its target.
std::string finalTarget(const std::string& path);

// $XDG_CONFIG_HOME/brewco/<title> (default ~/.config), spaces in the title turned into '_'.
// Empty when neither the variable nor a home directory is known.
std::string settingsFilePath(const std::string& title = "Kruglauf", const EnvLookup& env = {});
// $XDG_DATA_HOME/brew-co/ComputerID (default ~/.local/share).
std::string identityFilePath(const EnvLookup& env = {});
