// Text-file key-value store with atomic replacement, and the XDG locations of the two stores.
#include "platform/posix/FileKeyValueStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/TextLines.h"

namespace {

// Far above anything the program writes; a bigger file is not ours and reads as empty.
constexpr size_t kMaxFileSize = 1 << 20;

const char* typeName(KeyValueStore::Type type)
{
    switch (type) {
    case KeyValueStore::Type::Dword: return "dword";
    case KeyValueStore::Type::String: return "string";
    case KeyValueStore::Type::Binary: return "binary";
    }
    return "binary";
}

void appendQuoted(std::string& out, std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += '"';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the tokens of one line; every access is checked against the line's end.
class LineReader {
public:
    explicit LineReader(std::string_view line) : s_(line) {}

    void skipBlanks()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    }
    bool atEnd()
    {
        skipBlanks();
        return p_ >= s_.size();
    }
    bool peekQuote()
    {
        skipBlanks();
        return p_ < s_.size() && s_[p_] == '"';
    }
    std::optional<std::string_view> word()
    {
        skipBlanks();
        const size_t start = p_;
        while (p_ < s_.size() && s_[p_] != ' ' && s_[p_] != '\t' && s_[p_] != '"') ++p_;
        if (p_ == start) return std::nullopt;
        return s_.substr(start, p_ - start);
    }
    std::optional<std::string> quoted()
    {
        skipBlanks();
        if (p_ >= s_.size() || s_[p_] != '"') return std::nullopt;
        ++p_;
        std::string out;
        while (p_ < s_.size()) {
            const char c = s_[p_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= s_.size()) return std::nullopt;
            const char e = s_[p_++];
            if (e == '\\' || e == '"') {
                out += e;
            } else if (e == 'x' && p_ + 2 <= s_.size() && hexValue(s_[p_]) >= 0 && hexValue(s_[p_ + 1]) >= 0) {
                out += static_cast<char>(hexValue(s_[p_]) * 16 + hexValue(s_[p_ + 1]));
                p_ += 2;
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;  // no closing quote
    }

private:
    std::string_view s_;
    size_t p_ = 0;
};

std::optional<uint32_t> parseDecimal(std::string_view digits)
{
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(v);
}

std::optional<std::pair<std::string, KeyValueStore::Value>> parseLine(std::string_view line)
{
    LineReader r(line);
    const auto type = r.word();
    if (!type) return std::nullopt;
    KeyValueStore::Value value;
    if (*type == "dword") value.type = KeyValueStore::Type::Dword;
    else if (*type == "string") value.type = KeyValueStore::Type::String;
    else if (*type == "binary") value.type = KeyValueStore::Type::Binary;
    else return std::nullopt;
    auto name = r.quoted();
    if (!name) return std::nullopt;
    if (value.type == KeyValueStore::Type::Dword && !r.peekQuote()) {
        const auto word = r.word();
        if (!word) return std::nullopt;
        const auto v = parseDecimal(*word);
        if (!v) return std::nullopt;
        for (int i = 0; i < 4; ++i) value.bytes += static_cast<char>((*v >> (8 * i)) & 0xFF);
    } else {
        auto bytes = r.quoted();
        if (!bytes) return std::nullopt;
        value.bytes = std::move(*bytes);
    }
    if (!r.atEnd()) return std::nullopt;
    return std::make_pair(std::move(*name), std::move(value));
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string parentDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p with mode 0700 for the components that do not exist yet.
bool makeDirectories(const std::string& dir)
{
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (dir.empty() || dir == "/" || dir == ".") return false;
    if (!makeDirectories(parentDirectory(dir))) return false;
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* lookupEnv(const EnvLookup& env, const char* name)
{
    return env ? env(name) : std::getenv(name);
}

std::string homeDirectory(const EnvLookup& env)
{
    if (const char* home = lookupEnv(env, "HOME"); home && home[0] == '/') return home;
    if (env) return {};  // a test's environment says everything
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return {};
}

// An XDG base directory: the variable when it is an absolute path, else home + fallback.
std::string baseDirectory(const EnvLookup& env, const char* variable, const char* fallback)
{
    if (const char* v = lookupEnv(env, variable); v && v[0] == '/') return v;
    const std::string home = homeDirectory(env);
    if (home.empty()) return {};
    return home + fallback;
}

// An exclusive advisory lock on a directory. The file itself cannot carry it, as every write
// replaces it. A file system that has no such locks at all is written without; a lock that another
// copy holds is waited for, and a write never goes ahead without it.
class DirectoryLock {
public:
    // `waitMs` negative: as long as it takes.
    DirectoryLock(const std::string& dir, int waitMs)
    {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            held_ = true;
            return;
        }
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
            held_ = true;  // nothing to take turns with here
            return;
        }
        if (errno != EWOULDBLOCK) return;
        if (waitMs < 0) {
            int rc;
            do rc = ::flock(fd_, LOCK_EX);
            while (rc != 0 && errno == EINTR);
            held_ = rc == 0;
        } else {
            held_ = waitInQueue(waitMs);
        }
    }
    bool held() const { return held_; }
    ~DirectoryLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool locked = false;
        bool abandoned = false;
    };

    // Waits in the kernel's queue of the lock rather than polling it: a copy that writes in a tight
    // loop takes the lock back between two polls, and a starved poller would give up and write
    // unlocked. The waiting thread locks a duplicate of our descriptor (the same open file, so the
    // same lock); if we stop waiting first, it lets go of the lock as soon as it gets it.
    bool waitInQueue(int waitMs)
    {
        const int waitFd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (waitFd < 0) return false;
        auto waiter = std::make_shared<Waiter>();
        try {
            std::thread([waiter, waitFd] {
                int rc;
                do rc = ::flock(waitFd, LOCK_EX);
                while (rc != 0 && errno == EINTR);
                std::lock_guard<std::mutex> hold(waiter->mutex);
                if (waiter->abandoned) {
                    ::close(waitFd);  // with our descriptor closed too, this releases the lock
                    return;
                }
                ::close(waitFd);      // our descriptor keeps the open file, and with it the lock
                waiter->done = true;
                waiter->locked = rc == 0;
                waiter->changed.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            ::close(waitFd);
            return false;
        }
        std::unique_lock<std::mutex> hold(waiter->mutex);
        if (waiter->changed.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return waiter->done; }))
            return waiter->locked;
        waiter->abandoned = true;
        return false;
    }

    int fd_ = -1;
    bool held_ = false;
};

}  // namespace

FileKeyValueStore::FileKeyValueStore(std::string path) : path_(std::move(path)) {}

std::string FileKeyValueStore::serialize(const std::map<std::string, Value>& values)
{
    std::string out = "# Kruglauf key-value store; written by the program, one value a line.\n";
    for (const auto& [name, value] : values) {
        out += typeName(value.type);
        out += ' ';
        appendQuoted(out, name);
        out += ' ';
        if (value.type == Type::Dword && value.bytes.size() == 4) {
            uint32_t v = 0;
            for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.bytes[static_cast<size_t>(i)]);
            out += std::to_string(v);
        } else {
            appendQuoted(out, value.bytes);
        }
        out += '\n';
    }
    return out;
}

std::map<std::string, KeyValueStore::Value> FileKeyValueStore::parse(std::string_view text)
{
    std::map<std::string, Value> values;
    textlines::forEach(text, [&](std::string_view line) {
        if (textlines::blankOrComment(line)) return true;
        if (auto entry = parseLine(line)) values[std::move(entry->first)] = std::move(entry->second);
        return true;
    });
    return values;
}

FileKeyValueStore::Load FileKeyValueStore::load(std::map<std::string, Value>& into, std::string& why) const
{
    into.clear();
    // Non-blocking: a FIFO in the file's place must not hang the program; it is then refused below.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Load::Missing;
        why = std::string("cannot be read: ") + std::strerror(errno);
        return Load::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "is not a regular file";
        return Load::Unreadable;
    }
    std::string text;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            why = std::string("cannot be read: ") + std::strerror(errno);
            return Load::Unreadable;
        }
        if (n == 0) break;
        text.append(buffer.data(), static_cast<size_t>(n));
        if (text.size() > kMaxFileSize) {
            // Not a file this program wrote, but maybe someone's: defaults, and it is kept.
            ::close(fd);
            why = "is larger than 1 MiB";
            return Load::Unreadable;
        }
    }
    ::close(fd);
    into = parse(text);
    return Load::Ok;
}

bool FileKeyValueStore::open()
{
    open_ = false;
    readOnly_ = false;
    problem_.clear();
    values_.clear();
    if (path_.empty() || path_.back() == '/') return false;
    if (!makeDirectories(parentDirectory(path_))) return false;
    // An unreadable file may hold values we cannot see; keep it and never write over it.
    if (load(values_, problem_) == Load::Unreadable) readOnly_ = true;
    open_ = true;
    return true;
}

std::optional<KeyValueStore::Value> FileKeyValueStore::read(const std::string& name)
{
    if (!open_) return std::nullopt;
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool FileKeyValueStore::write(const std::string& name, const Value& value)
{
    return writeLocked(name, [&value](const std::optional<Value>&) { return value; });
}

bool FileKeyValueStore::update(const std::string& name, const Change& change) { return writeLocked(name, change); }

bool FileKeyValueStore::writeLocked(const std::string& name, const Change& change)
{
    return commit([&]() -> std::optional<Changes> { return Changes{{name, change}}; }, lockWaitMs) == Commit::Written;
}

FileKeyValueStore::Commit FileKeyValueStore::commit(const std::function<std::optional<Changes>()>& take, int waitMs,
                                                    const std::function<void(bool written)>& done)
{
    if (!open_ || readOnly_) {
        lastError = readOnly_ ? problem_ : "cannot be opened";
        return Commit::Failed;
    }
    // A dotfile manager's symlink stays a symlink: the new file replaces its final target.
    const std::string target = finalTarget(path_);
    const std::string dir = parentDirectory(target);
    // Two running copies take turns from reading the file to renaming the new one, so neither
    // writes over a value the other has just stored.
    DirectoryLock lock(dir, waitMs);
    if (!lock.held()) {
        lastError = "another copy of the program holds the settings lock";
        return Commit::LockTimeout;
    }
    const std::optional<Changes> changes = take();
    if (!changes) return Commit::NotWanted;
    const bool written = replaceFile(target, dir, *changes);
    if (done) done(written);
    return written ? Commit::Written : Commit::Failed;
}

bool FileKeyValueStore::replaceFile(const std::string& target, const std::string& dir, const Changes& changes)
{
    // Start from what is on disk now, so that another running copy's writes are kept.
    std::map<std::string, Value> next;
    std::string why;
    if (load(next, why) == Load::Unreadable) {
        lastError = why;
        return false;
    }
    for (const auto& [name, change] : changes) {
        const auto found = next.find(name);
        next[name] = change(found == next.end() ? std::nullopt : std::optional<Value>(found->second));
    }
    const std::string text = serialize(next);

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        lastError = std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, text) && sync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        lastError = std::string("cannot be written: ") + std::strerror(error);
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here no longer endangers the old values.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        sync(dirFd);
        ::close(dirFd);
    }
    values_ = std::move(next);
    return true;
}

std::string finalTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0) return current;
        std::string link(buffer.data(), static_cast<size_t>(n));
        current = link.front() == '/' ? link : parentDirectory(current) + "/" + link;
    }
    return current;  // a loop of links: renaming onto it fails like any write that cannot be made
}

std::string settingsFilePath(const std::string& title, const EnvLookup& env)
{
    const std::string base = baseDirectory(env, "XDG_CONFIG_HOME", "/.config");
    if (base.empty()) return {};
    std::string name = title;
    for (char& c : name)
        if (c == ' ') c = '_';
    return base + "/brewco/" + name;
}

std::string identityFilePath(const EnvLookup& env)
{
    const std::string base = baseDirectory(env, "XDG_DATA_HOME", "/.local/share");
    if (base.empty()) return {};
    return base + "/brew-co/ComputerID";
}
