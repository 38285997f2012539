// Opens URLs in the browser by starting programs with posix_spawnp (never through a shell).
#include "platform/posix/PosixUrlLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {
std::vector<std::string> splitAt(const std::string& text, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// Starts argv[0] with the arguments; the child's id, or -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The browser gets a clean signal state and its own process group, so that neither the
    // game's blocked signals nor a Ctrl+C meant for the game reach it.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

// True when the child ended with status 0; false for any other end. False too when it was reaped
// elsewhere (SIGCHLD ignored by the embedding process), which is then taken as no failure report.
bool waitFor(pid_t pid, bool& known)
{
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    known = done == pid;
    return known && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for the child on a thread of its own; should it fail, the fallbacks are started in turn
// (each waited for the same way) until one starts.
void watch(pid_t pid, std::vector<std::vector<std::string>> fallbacks)
{
    std::thread([pid, fallbacks = std::move(fallbacks)] {
        bool known = false;
        if (waitFor(pid, known) || !known) return;
        for (const auto& argv : fallbacks) {
            const pid_t next = spawn(argv);
            if (next > 0) {
                waitFor(next, known);
                return;
            }
        }
    }).detach();
}
}  // namespace

PosixUrlLauncher::PosixUrlLauncher()
{
    if (const char* value = std::getenv("BROWSER")) browser_ = value;
}

std::vector<std::vector<std::string>> PosixUrlLauncher::browserCommands(const std::string& browserVariable,
                                                                        const std::string& url)
{
    std::vector<std::vector<std::string>> commands;
    for (const std::string& entry : splitAt(browserVariable, ":")) {
        std::vector<std::string> argv = splitAt(entry, " \t");
        if (argv.empty()) continue;
        bool placed = false;
        for (size_t i = 1; i < argv.size(); ++i) {
            std::string& arg = argv[i];
            for (size_t at = arg.find("%s"); at != std::string::npos; at = arg.find("%s", at + url.size())) {
                arg.replace(at, 2, url);
                placed = true;
            }
        }
        if (!placed) argv.push_back(url);
        commands.push_back(std::move(argv));
    }
    return commands;
}

bool PosixUrlLauncher::openDocument(const std::string& url)
{
    if (!browser_.empty()) {
        for (const auto& argv : browserCommands(browser_, url)) {
            const pid_t pid = spawn(argv);
            if (pid > 0) {
                watch(pid, {});
                return true;
            }
        }
        return false;
    }
    const pid_t pid = spawn({"xdg-open", url});
    if (pid <= 0) return false;
    watch(pid, {{"x-www-browser", url}, {"firefox", url}});
    return true;
}

bool PosixUrlLauncher::runProgram(const std::string& program, const std::string& url)
{
    const pid_t pid = spawn({program, url});
    if (pid <= 0) return false;
    watch(pid, {});
    return true;
}
