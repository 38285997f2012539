// The desktop's browser, started without a shell.
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/UrlLauncher.h"

// The desktop launcher: $BROWSER when set (a colon-separated list of commands; each command is
// split at blanks, "%s" stands for the URL and is otherwise appended), else xdg-open. Programs are
// started with posix_spawnp, never through a shell.
//  - A $BROWSER command or a named program counts as success as soon as it has started.
//  - xdg-open counts as success when it exits with 0, or is still running after `xdgOpenWaitMs`
//    (it then evidently shows the page itself); a non-zero exit is a failure.
// Children that were not waited for are reaped later without blocking.
class PosixUrlLauncher : public UrlLauncher {
public:
    PosixUrlLauncher();
    ~PosixUrlLauncher() override;
    bool openDocument(const std::string& url) override;
    bool runProgram(const std::string& program, const std::string& url) override;

    // Replaces the environment's $BROWSER for this launcher (tests); empty means "not set".
    void setBrowserVariable(std::string value) { browser_ = std::move(value); }
    int xdgOpenWaitMs = 5000;

    // The argument vectors that $BROWSER stands for (exposed for tests).
    static std::vector<std::vector<std::string>> browserCommands(const std::string& browserVariable,
                                                                 const std::string& url);

private:
    // Starts argv[0] with the arguments; the child's id, or -1 when it could not be started.
    pid_t spawn(const std::vector<std::string>& argv);
    void reapFinished();

    std::string browser_;
    std::vector<pid_t> unreaped_;
};
