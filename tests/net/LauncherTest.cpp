// The POSIX browser launcher: $BROWSER commands, xdg-open's exit status, no shell in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/UrlLauncher.h"
#include "platform/posix/PosixUrlLauncher.h"

namespace {
using Commands = std::vector<std::vector<std::string>>;

// A folder of stand-in programs put in front of PATH for one test.
class FakePrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kr-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        log_ = dir_ + "/log";
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath_.c_str(), 1);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // A program that appends its arguments (one per line) to the log, then runs `tail`.
    void program(const std::string& name, const std::string& tail)
    {
        const std::string path = dir_ + "/" + name;
        // Quoting "$@" keeps an argument with blanks on one log line; the temporary stream closes
        // at the end of the statement, so the script is complete before it can be started.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"" << name << ":$a\" >> '" << log_
                            << "'; done\n" << tail << "\n";
        chmod(path.c_str(), 0755);
    }
    // The log, once `lines` lines are there (programs not waited for finish on their own time).
    std::string log(size_t lines)
    {
        // Polls up to 200 times, 10 ms apart, and then returns whatever is there, so a missing
        // line fails the caller's comparison after about two seconds instead of hanging.
        std::string text;
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(log_);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            // Counting newlines means a half-written last line is not taken as arrived.
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }
    std::string dir_, log_, oldPath_;
};
}  // namespace

TEST(BrowserVariable, CommandsSplitAtColonsAndBlanks)
{
    const std::string url = "http://h/a?b=1&c=2";
    EXPECT_EQ(PosixUrlLauncher::browserCommands("", url), Commands{});
    EXPECT_EQ(PosixUrlLauncher::browserCommands("firefox", url), (Commands{{"firefox", url}}));
    // The empty part between the two colons gives no command. The first command has no %s, so the
    // URL goes at its end; the second has one, so nothing is appended after "end".
    EXPECT_EQ(PosixUrlLauncher::browserCommands("a -x::b --new %s end", url),
              (Commands{{"a", "-x", url}, {"b", "--new", url, "end"}}));
    // Quotes do not group or disappear here; they stay in the argument as plain characters around
    // the replaced %s.
    EXPECT_EQ(PosixUrlLauncher::browserCommands("w3m 'x=%s'", url), (Commands{{"w3m", "'x=" + url + "'"}}));
    // A URL that itself contains %s is inserted once and not expanded again.
    EXPECT_EQ(PosixUrlLauncher::browserCommands("b %s", "%s"), (Commands{{"b", "%s"}}));
}

TEST_F(FakePrograms, AFailingXdgOpenIsFollowedByTheOtherBrowsersLater)
{
    PosixUrlLauncher launcher;
    launcher.setBrowserVariable("");
    program("xdg-open", "exit 3");
    program("x-www-browser", "exit 0");
    // The result is true although xdg-open exits with 3, because that status is only seen after
    // the call; the next browser then gets the same URL.
    EXPECT_TRUE(launcher.openDocument("http://h/fails"));
    EXPECT_EQ(log(2), "xdg-open:http://h/fails\nx-www-browser:http://h/fails\n");

}

TEST_F(FakePrograms, OpeningNeverWaitsForTheBrowser)
{
    PosixUrlLauncher launcher;
    launcher.setBrowserVariable("");
    // A handler that stays in the foreground until the test lets it go (or 10 s pass).
    const std::string go = dir_ + "/go";
    program("xdg-open", "i=0; while [ ! -e '" + go + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                        "echo ended >> '" + log_ + "'");
    EXPECT_TRUE(launcher.openDocument("http://h/slow"));
    // Had the call waited, the script's loop would have run out and "ended" would already be
    // logged.
    EXPECT_EQ(log(1).find("ended"), std::string::npos) << "the launcher waited for the handler to end";
    std::ofstream(go) << "";
    EXPECT_NE(log(2).find("ended"), std::string::npos);
    EXPECT_EQ(log(2), "xdg-open:http://h/slow\nended\n") << "a handler that ended well needs no other browser";
}

TEST_F(FakePrograms, ChildrenAreReapedWithoutAnotherCall)
{
    PosixUrlLauncher launcher;
    launcher.setBrowserVariable("");
    program("xdg-open", "echo $$ >> '" + log_ + "'");
    ASSERT_TRUE(launcher.openDocument("http://h/z"));
    const std::string text = log(2);
    const pid_t child = static_cast<pid_t>(std::stol(text.substr(text.find('\n') + 1)));
    // No zombie stays behind, although nothing else was opened since.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        // Signal 0 delivers nothing and only tests that the process exists; it still succeeds for
        // a zombie, so failure means the child was reaped.
        gone = ::kill(child, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "child " << child << " is still there (a zombie)";
}

TEST_F(FakePrograms, BrowserVariableIsUsedInsteadOfXdgOpen)
{
    program("xdg-open", "exit 0");
    program("recorder", "exit 1");  // started is enough for a $BROWSER command
    PosixUrlLauncher launcher;
    // The first command cannot be started, so the second is tried, with the URL appended as a
    // separate argument.
    launcher.setBrowserVariable("no-such-browser-kr:recorder --tab");
    EXPECT_TRUE(launcher.openDocument("http://h/b"));
    EXPECT_EQ(log(2), "recorder:--tab\nrecorder:http://h/b\n");

    launcher.setBrowserVariable("no-such-browser-kr");
    EXPECT_FALSE(launcher.openDocument("http://h/none"));
}

TEST_F(FakePrograms, NamedProgramsAndMissingOnes)
{
    program("x-www-browser", "exit 0");
    PosixUrlLauncher launcher;
    EXPECT_TRUE(launcher.runProgram("x-www-browser", "http://h/x"));
    EXPECT_FALSE(launcher.runProgram("no-such-browser-kr", "http://h/x"));
    EXPECT_EQ(log(1), "x-www-browser:http://h/x\n");
}

TEST_F(FakePrograms, UrlReachesTheProgramAsOneArgumentWithoutAShell)
{
    program("x-www-browser", "exit 0");
    const std::string marker = dir_ + "/pwned";
    // A shell would run touch at the semicolon, the $( ) or the backticks, and would split the
    // text at its blanks.
    const std::string url = "http://h/?a=1;touch " + marker + "&b=$(touch " + marker + ")`touch " + marker + "` x";
    PosixUrlLauncher launcher;
    ASSERT_TRUE(launcher.runProgram("x-www-browser", url));
    EXPECT_EQ(log(1), "x-www-browser:" + url + "\n");
    // Checked after log(1), which has waited for the program to run, so the marker's absence means
    // something.
    EXPECT_NE(access(marker.c_str(), F_OK), 0);
}
