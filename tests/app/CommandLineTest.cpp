// The command line: session options, help and version, and wrong command lines with exit code 2.
#include <gtest/gtest.h>

#include <map>

#include "BuildConfig.h"
#include "app/CommandLine.h"
#include "ui/StringTable.h"

namespace {

// Runs argument lists through readCommandLine and checks the outcome: whether the program goes on,
// its exit code, the chosen options and the texts for stdout and stderr. The rows of kCases are
// plain data that ArgumentListsGiveOptionsOrAnExit walks through, looking for parts of the
// messages rather than their full wording. Separate tests cover recorded games, the language taken
// from locale variables, the library list of the version text and the argument list built from
// argv.
struct Case {
    std::vector<std::string> args;
    bool run;
    int exitCode;
    bool fullScreen;
    int zoom;
    int language;         // -1: none chosen
    const char* inOut;    // expected in stdout ("" when stdout must be empty)
    const char* inError;  // expected in stderr ("" when stderr must be empty)
};

// Order matters in these rows: help before a bogus option still gives the help, while the bogus
// option first gives the error and exit code 2. A value is taken as it stands, so "--zoom", "-1"
// is reported as a bad zoom and not as an unknown option. A zoom of 0 means none was chosen, since
// 0 itself is refused as a value.
const Case kCases[] = {
    {{}, true, 0, false, 0, -1, "", ""},
    {{"--fullscreen"}, true, 0, true, 0, -1, "", ""},
    {{"--lang", "de"}, true, 0, false, 0, int(Language::German), "", ""},
    {{"--lang=en", "--fullscreen"}, true, 0, true, 0, int(Language::English), "", ""},
    {{"--lang", "en", "--lang", "de"}, true, 0, false, 0, int(Language::German), "", ""},  // the last one counts
    {{"--help"}, false, 0, false, 0, -1, "Usage: kruglauf", ""},
    {{"-h"}, false, 0, false, 0, -1, "Usage: kruglauf", ""},
    {{"--fullscreen", "--help", "--bogus"}, false, 0, false, 0, -1, "Usage: kruglauf", ""},
    {{"--version"}, false, 0, false, 0, -1, "kruglauf " KRUGLAUF_VERSION "\n", ""},
    {{"--bogus"}, false, 2, false, 0, -1, "", "unknown option '--bogus'"},
    {{"-f"}, false, 2, false, 0, -1, "", "unknown option '-f'"},
    {{"--bogus", "--help"}, false, 2, false, 0, -1, "", "unknown option '--bogus'"},
    {{"game.txt"}, false, 2, false, 0, -1, "", "unexpected argument 'game.txt'"},
    {{"--lang"}, false, 2, false, 0, -1, "", "'--lang' needs a value"},
    {{"--lang", "fr"}, false, 2, false, 0, -1, "", "'de' or 'en', not 'fr'"},
    {{"--lang=DE"}, false, 2, false, 0, -1, "", "not 'DE'"},
    {{"--fullscreen=yes"}, false, 2, false, 0, -1, "", "'--fullscreen' takes no value"},
    {{"--zoom", "3"}, true, 0, false, 3, -1, "", ""},
    {{"--zoom=1"}, true, 0, false, 1, -1, "", ""},
    {{"--zoom", "4", "--zoom", "2"}, true, 0, false, 2, -1, "", ""},
    {{"--lang=en", "--fullscreen", "--zoom=4"}, true, 0, true, 4, int(Language::English), "", ""},
    {{"--zoom"}, false, 2, false, 0, -1, "", "'--zoom' needs a value"},
    {{"--zoom", "0"}, false, 2, false, 0, -1, "", "from 1 to 4, not '0'"},
    {{"--zoom", "5"}, false, 2, false, 0, -1, "", "not '5'"},
    {{"--zoom=2x"}, false, 2, false, 0, -1, "", "not '2x'"},
    {{"--zoom="}, false, 2, false, 0, -1, "", "not ''"},
    {{"--zoom", "-1"}, false, 2, false, 0, -1, "", "not '-1'"},
    {{"--zoom", " 2"}, false, 2, false, 0, -1, "", "not ' 2'"},
};

}  // namespace

// A recorded game to watch: by the option, or as the bare file a double click hands over.
TEST(CommandLineTest, ARecordedGameIsWatchedByOptionOrByItsFile)
{
    struct Watch {
        std::vector<std::string> args;
        const char* file;   // "" when none is watched
        const char* error;  // "" when the command line is right
    };
    // A bare argument is accepted by its ending, and something has to stand before that ending:
    // ".kruglauf-replay" alone is refused like game.txt. The option takes a file of any name but
    // not an empty one.
    for (const Watch& w : {Watch{{"--replay", "a.rec"}, "a.rec", ""}, Watch{{"--replay=/tmp/b"}, "/tmp/b", ""},
                           Watch{{"/home/ann/best.kruglauf-replay"}, "/home/ann/best.kruglauf-replay", ""},
                           Watch{{"--zoom", "2", "x.kruglauf-replay"}, "x.kruglauf-replay", ""},
                           Watch{{"--replay"}, "", "'--replay' needs a value"},
                           Watch{{"--replay="}, "", "a recorded game's file"},
                           Watch{{".kruglauf-replay"}, "", "unexpected argument"},
                           Watch{{"game.txt"}, "", "unexpected argument"}}) {
        const CommandLineOutcome o = readCommandLine(w.args, {});
        // back() needs a non-empty list, so each row must have at least one argument.
        SCOPED_TRACE(w.args.back());
        // The error text doubles as the expected run flag: an empty one means the command line is
        // right.
        EXPECT_EQ(o.run, *w.error == '\0');
        EXPECT_EQ(o.options.replayFile, w.file);
        if (*w.error) {
            EXPECT_NE(o.err.find(w.error), std::string::npos) << o.err;
        }
    }
}

TEST(CommandLineTest, ArgumentListsGiveOptionsOrAnExit)
{
    for (const Case& c : kCases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        // The library text goes into each call, so a row that expects an empty stdout or stderr
        // would also fail if it turned up there.
        const CommandLineOutcome o = readCommandLine(c.args, {"Lib 1.2.3"});
        EXPECT_EQ(o.run, c.run);
        EXPECT_EQ(o.exitCode, c.exitCode);
        // In rows that end in an exit the option fields are fillers and are not compared; the row
        // with --fullscreen before --help lists false there.
        if (c.run) {
            EXPECT_EQ(o.options.fullScreen, c.fullScreen);
            EXPECT_EQ(o.options.zoom, c.zoom);
            EXPECT_EQ(o.options.language.has_value(), c.language >= 0);
            // EXPECT_EQ does not stop the test, so the optional is checked again before it is
            // dereferenced.
            if (c.language >= 0 && o.options.language) {
                EXPECT_EQ(*o.options.language, uint32_t(c.language));
            }
        }
        if (*c.inOut) {
            EXPECT_NE(o.out.find(c.inOut), std::string::npos) << o.out;
        } else {
            EXPECT_EQ(o.out, "");
        }
        if (*c.inError) {
            EXPECT_NE(o.err.find(c.inError), std::string::npos) << o.err;
            // A wrong command line points at the help.
            EXPECT_NE(o.err.find("kruglauf --help"), std::string::npos);
        } else {
            EXPECT_EQ(o.err, "");
        }
    }
}

// The order is LC_ALL, LC_MESSAGES, LANG, and the first one set decides alone: de_AT in LANG loses
// to en_GB in LC_MESSAGES. Anything that is not German gives English, including no variable at all
// and dk_DK, which shares only its first letter with de.
TEST(CommandLineTest, TheDesktopsLanguageComesFromTheFirstLocaleVariableSet)
{
    struct Case {
        std::map<std::string, std::string> env;
        uint32_t language;
    };
    const Case cases[] = {
        {{}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}}, Language::German},
        {{{"LANG", "de_AT"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_CH.UTF-8"}}, Language::German},
        {{{"LC_ALL", "de_DE"}, {"LC_MESSAGES", "en_US"}}, Language::German},
        {{{"LC_ALL", ""}, {"LANG", "de"}}, Language::German},  // an empty variable counts as unset
        {{{"LANG", "C.UTF-8"}}, Language::English},
        {{{"LANG", "dk_DK"}}, Language::English},
    };
    for (const Case& c : cases) {
        // Has the shape of getenv: null for a name that is not set, otherwise a pointer into the
        // row's map, which outlives the call.
        auto get = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(desktopLanguage(get), c.language) << (c.env.empty() ? "" : c.env.begin()->second);
    }
}

// Compares the whole output, unlike the table above, so the heading, the two-blank indent and the
// final line feed are fixed as well.
TEST(CommandLineTest, VersionListsTheLibrariesLineByLine)
{
    const CommandLineOutcome o = readCommandLine({"--version"}, {"wxWidgets 3.2.2", "SDL 2.26.5 (running 2.28.0)"});
    EXPECT_EQ(o.out, "kruglauf " KRUGLAUF_VERSION "\nBuilt with:\n  wxWidgets 3.2.2\n  SDL 2.26.5 (running 2.28.0)\n");
}

TEST(CommandLineTest, ArgumentListSkipsTheProgramName)
{
    char prog[] = "kruglauf", a[] = "--lang", b[] = "en";
    char* argv[] = {prog, a, b, nullptr};
    // With a count of 0 the list has to be empty although the array holds three strings: the count
    // sets the bound, not the closing null.
    EXPECT_TRUE(argumentList(0, argv).empty());
}
