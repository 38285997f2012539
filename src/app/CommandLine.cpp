// Reading the command line, and the help and version texts.
#include "app/CommandLine.h"

#include <charconv>

#include "BuildConfig.h"
#include "gfx/Zoom.h"
#include "ui/StringTable.h"

namespace {

// Turns the program's arguments into a CommandLineOutcome in one pass from left to right. The list
// from argumentList() goes to readCommandLine(), which collects session options until --help,
// --version or the first mistake ends the pass with `run` cleared. Nothing is printed here: texts
// and exit code travel back in the outcome. desktopLanguage() stands apart from that pass and sees
// the environment only through the getter it is given.
const char kTryHelp[] = "Try 'kruglauf --help' for more information.\n";

// Starts from a fresh outcome, so options read before the mistake are not handed on.
CommandLineOutcome wrong(const std::string& message)
{
    CommandLineOutcome o;
    o.run = false;
    o.exitCode = 2;
    o.err = "kruglauf: " + message + "\n" + kTryHelp;
    return o;
}

// Leaves `zoom` untouched unless the whole text is a number in range.
bool parseZoom(const std::string& text, int& zoom)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars skips no blanks and accepts no plus sign, and it stops at the first character
    // that doesn't fit: "2x" yields 2 with `ptr` on the x, so only the comparison with `end`
    // rejects it. Empty text fails through `ec`.
    if (ec != std::errc() || ptr != end || value < zoom::kMin || value > zoom::kMax) return false;
    zoom = value;
    return true;
}

}  // namespace

std::vector<std::string> argumentList(int argc, char** argv)
{
    std::vector<std::string> args;
    // A null entry becomes an empty string, since building a std::string from null is undefined.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

// The order of arguments matters: "--help --bogus" shows the help, while "--bogus --help" reports
// the unknown option. When an option is repeated, the last value stays.
CommandLineOutcome readCommandLine(const std::vector<std::string>& args, const std::vector<std::string>& libraries)
{
    CommandLineOutcome result;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            CommandLineOutcome o;
            o.run = false;
            o.out = helpText();
            return o;
        }
        if (arg == "--version") {
            CommandLineOutcome o;
            o.run = false;
            o.out = versionText(libraries);
            return o;
        }
        if (arg == "--fullscreen") {
            result.options.fullScreen = true;
            continue;
        }

        // Options with a value take it as "--name=value" or as the next argument.
        std::string name = arg, value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--replay=a=b" gives the name "--replay" and the value
        // "a=b". Arguments without the leading "--" stay whole, as file names may contain '='.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // A recorded game opened by the desktop (a double click) comes as its bare file name.
        const std::string suffix = ".kruglauf-replay";
        // The size test comes first because it keeps arg[0] and the subtraction within bounds for
        // short or empty arguments. Excluding a leading '-' lets "--replay=x.kruglauf-replay" go
        // on to the option handling below.
        if (arg.size() > suffix.size() && arg[0] != '-' && arg.compare(arg.size() - suffix.size(), suffix.size(), suffix) == 0) {
            result.options.replayFile = arg;
            continue;
        }
        if (name != "--zoom" && name != "--lang" && name != "--replay") {
            // Plain "--fullscreen" was taken above, so only the form with '=' gets here.
            if (hasValue && name == "--fullscreen") return wrong("option '--fullscreen' takes no value");
            // A lone "-" is reported as an unexpected argument, not as an option.
            if (arg.rfind("-", 0) == 0 && arg.size() > 1) return wrong("unknown option '" + arg + "'");
            return wrong("unexpected argument '" + arg + "'");
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) return wrong("option '" + name + "' needs a value");
            // Advancing `i` keeps the loop from reading the value as an argument of its own. The
            // next argument is taken whatever it looks like: "--lang --zoom" complains about the
            // language '--zoom'.
            value = args[++i];
        }
        if (name == "--replay") {
            if (value.empty()) return wrong("--replay wants a recorded game's file");
            result.options.replayFile = value;
        } else if (name == "--zoom") {
            // The message spells out the range that parseZoom() takes from zoom::kMin and
            // zoom::kMax, so it has to change along with them.
            if (!parseZoom(value, result.options.zoom))
                return wrong("--zoom wants a whole number from 1 to 4, not '" + value + "'");
        } else if (value == "de") {
            // Only --lang is left at this point; its values are compared exactly, so "DE" is
            // refused.
            result.options.language = Language::German;
        } else if (value == "en") {
            result.options.language = Language::English;
        } else {
            return wrong("--lang wants 'de' or 'en', not '" + value + "'");
        }
    }
    return result;
}

// Options, zoom range and exit codes are written out by hand here, so a change to
// readCommandLine() has to be repeated in this text.
std::string helpText()
{
    return "Usage: kruglauf [OPTION]...\n"
           "Serve beer along four lanes before the guests reach the end of the bar.\n"
           "\n"
           "Options (for this session only; nothing is stored):\n"
           "  --fullscreen    start in full screen\n"
           "  --zoom N        draw the window at N times its size (1 to 4)\n"
           "  --lang de|en    speak German or English\n"
           "  --replay FILE   watch a recorded game (FILE.kruglauf-replay); P pauses, Escape ends\n"
           "  -h, --help      show this help and exit\n"
           "  --version       show the version and the libraries and exit\n"
           "\n"
           "Keys:\n"
           "  Up, Down        change lanes\n"
           "  Space           pour a beer; start a game on the title screen\n"
           "  F1              end the game and go back to the title screen\n"
           "  F11             switch full screen on and off\n"
           "  Ctrl +, Ctrl -  draw the window larger or smaller\n"
           "  Ctrl 0          the largest size that fits the screen\n"
           "  P, Pause        pause and go on\n"
           "  M               mute and unmute music and effects\n"
           "  Y, J, Return    answer Yes to the score question (after a second)\n"
           "  N, Escape       answer No to the score question\n"
           "\n"
           "Gamepad:\n"
           "  D-pad, left stick  change lanes\n"
           "  A               pour a beer\n"
           "  Start           start a game; during play, a new game\n"
           "  B               answer No to the score question\n"
           "\n"
           "Environment:\n"
           "  KRUGLAUF_SCORE_HOST, KRUGLAUF_WEB_HOST, KRUGLAUF_REDIRECT_HOST\n"
           "                  host[:port] of the score server, the web site and its redirects\n"
           "  KRUGLAUF_SCRAMBLE_KEY\n"
           "                  the score report key, 16 hexadecimal digits\n"
           "  KRUGLAUF_SOUNDFONT\n"
           "                  the soundfont for the music (SF2 file)\n"
           "  KRUGLAUF_DEBUG  when set, stage changes, commands and dialogs go to stderr\n"
           "  BROWSER         the web browser for the publisher's pages (else xdg-open)\n"
           "  SDL_GAMECONTROLLERCONFIG\n"
           "                  extra gamepad mappings in SDL's format\n"
           "  XDG_CONFIG_HOME, XDG_DATA_HOME\n"
           "                  where the settings and the computer identity are kept\n"
           "\n"
           "Files:\n"
           "  $XDG_CONFIG_HOME/brewco/Kruglauf   settings (default ~/.config)\n"
           "  $XDG_DATA_HOME/brew-co/ComputerID  computer identity (default ~/.local/share)\n"
           "  /usr/share/sounds/sf2/default-GM.sf2, TimGM6mb.sf2, FluidR3_GM.sf2\n"
           "                  soundfonts tried in this order when KRUGLAUF_SOUNDFONT is unset\n"
           "\n"
           "Exit status: 0 when the window is closed, 1 without a display, 2 for a wrong command line.\n"
           "See kruglauf(6) for more.\n";
}

std::string versionText(const std::vector<std::string>& libraries)
{
    // KRUGLAUF_VERSION has to be a string literal, because it is joined to its neighbours at
    // compile time.
    std::string text = "kruglauf " KRUGLAUF_VERSION "\n";
    if (!libraries.empty()) text += "Built with:\n";
    for (const std::string& library : libraries) text += "  " + library + "\n";
    return text;
}

uint32_t desktopLanguage(const std::function<const char*(const char*)>& getenv)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // An empty variable counts as unset: with LC_ALL empty and LANG "de_DE.UTF-8" the answer
        // is German.
        if (!value || !*value) continue;
        // The first variable with content decides alone, so LC_ALL "C" gives English even when
        // LANG starts with "de". substr() shortens its result for such one-letter values instead
        // of throwing.
        return std::string_view(value).substr(0, 2) == "de" ? Language::German : Language::English;
    }
    return Language::English;
}
