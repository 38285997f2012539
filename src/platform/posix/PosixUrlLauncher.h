// The desktop's browser, started without a shell and never waited for.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/UrlLauncher.h"

// The desktop launcher: $BROWSER when set (a colon-separated list of commands; each command is
// split at blanks, "%s" stands for the URL and is otherwise appended), else xdg-open. Programs are
// started with posix_spawnp, never through a shell, and never waited for: a browser may stay in
// the foreground for as long as it runs, and the program must go on meanwhile.
//  - Every command counts as success as soon as it has started.
//  - Should xdg-open end with a non-zero status (no handler for the URL), x-www-browser and then
//    firefox are started in its place, from the thread that waited for it.
// Every child is waited for on a thread of its own, so none is left a zombie.
class PosixUrlLauncher : public UrlLauncher {
public:
    PosixUrlLauncher();
    bool openDocument(const std::string& url) override;
    bool runProgram(const std::string& program, const std::string& url) override;

    // Replaces the environment's $BROWSER for this launcher (tests); empty means "not set".
    void setBrowserVariable(std::string value) { browser_ = std::move(value); }

    // The argument vectors that $BROWSER stands for (exposed for tests).
    static std::vector<std::vector<std::string>> browserCommands(const std::string& browserVariable,
                                                                 const std::string& url);

private:
    std::string browser_;
};
