// Opens URLs in the browser by starting programs with posix_spawnp (never through a shell).
#include "platform/posix/PosixUrlLauncher.h"

#include <cerrno>
#include <chrono>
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
}  // namespace

PosixUrlLauncher::PosixUrlLauncher()
{
    if (const char* value = std::getenv("BROWSER")) browser_ = value;
}

PosixUrlLauncher::~PosixUrlLauncher() { reapFinished(); }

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

pid_t PosixUrlLauncher::spawn(const std::vector<std::string>& argv)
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
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

void PosixUrlLauncher::reapFinished()
{
    std::vector<pid_t> running;
    for (pid_t pid : unreaped_) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
    }
    unreaped_ = std::move(running);
}

bool PosixUrlLauncher::openDocument(const std::string& url)
{
    reapFinished();
    if (!browser_.empty()) {
        for (const auto& argv : browserCommands(browser_, url)) {
            const pid_t pid = spawn(argv);
            if (pid > 0) {
                unreaped_.push_back(pid);
                return true;
            }
        }
        return false;
    }

    const pid_t pid = spawn({"xdg-open", url});
    if (pid <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(xdgOpenWaitMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return true;  // reaped elsewhere (SIGCHLD ignored): it started
        if (std::chrono::steady_clock::now() >= deadline) {
            // Still busy: xdg-open runs some browsers in the foreground, which means the page is up.
            unreaped_.push_back(pid);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool PosixUrlLauncher::runProgram(const std::string& program, const std::string& url)
{
    reapFinished();
    const pid_t pid = spawn({program, url});
    if (pid <= 0) return false;
    unreaped_.push_back(pid);
    return true;
}
