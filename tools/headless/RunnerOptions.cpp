// Parsing the headless runner's command line.
#include "headless/RunnerOptions.h"

#include "headless/Numbers.h"

namespace {
// A count of 32 bits: none, or the message that says what is wrong with `text`.
bool ParseCount(const char* option, const std::string& text, uint32_t min, uint32_t& value, std::string& error)
{
    uint64_t v = 0;
    WholeNumber fault = ParseWholeNumber(text, 0xFFFFFFFFull, v);
    // A number below the minimum is reported as NotANumber because that message names the range:
    // "--every 0" gives "needs a whole number from 1 to 4294967295, got '0'".
    if (fault == WholeNumber::Ok && v < min) fault = WholeNumber::NotANumber;
    if (fault != WholeNumber::Ok) {
        error = WholeNumberError(option, fault, min, 0xFFFFFFFFull, text);
        return false;
    }
    // The limit given to the parser makes the cast lossless. On an error the caller's value stays
    // as it was.
    value = static_cast<uint32_t>(v);
    return true;
}
}  // namespace

const char* RunnerUsage()
{
    return "usage: kruglauf-headless [--frames N] [--trace] [--png DIR [--every K]] [--timedemo]\n"
           "                         [--record FILE [--member NAME]] SCRIPT\n"
           "       kruglauf-headless [--trace] --replay FILE\n"
           "  SCRIPT  key script, one '<frame> <down|up> <key>' a line; '-' or absent: no keys\n"
           "          keys: space return up down left right f1 p (pause); '#' starts a comment\n"
           "  --frames N   passes of the main loop to run (default 3000)\n"
           "  --trace      one line a frame: <frame> <stage> <score> <lives> <level> B<lane>:<pose>\n"
           "               then G<lane>:<x>:<w|d> per guest and M<lane>:<x>:<f|h|e|x|b> per mug\n"
           "  --png DIR    write frames as PNG into DIR (--every K: every K-th frame)\n"
           "  --timedemo   print the frames simulated per second at the end\n"
           "  --record FILE  write the recording of the run's best game (--member: under that name)\n"
           "  --replay FILE  replay a recording by the rules alone; prints 'score S level L frames F'\n";
}

// Goes through the arguments once, then checks the combinations, which have to wait because
// options may come in any order. An error returns at once and leaves the options partly filled.
bool ParseRunnerOptions(int argc, const char* const* argv, RunnerOptions& options, std::string& error)
{
    options = RunnerOptions{};
    bool haveScript = false;
    bool haveEvery = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and moves i past it, so that the loop does not read
        // it as an option. A leading dash does not matter: "--png --trace" names a directory
        // "--trace".
        auto value = [&](const char* name, std::string& out) {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--frames") {
            if (!value("--frames", v)) return false;
            if (!ParseCount("--frames", v, 0, options.frames, error)) return false;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--png") {
            if (!value("--png", v)) return false;
            // An empty pngDir stands for "no pictures", so an empty value would switch the option
            // off without a word.
            if (v.empty()) {
                error = "--png needs a directory";
                return false;
            }
            options.pngDir = v;
        } else if (arg == "--every") {
            if (!value("--every", v)) return false;
            if (!ParseCount("--every", v, 1, options.every, error)) return false;
            // The default of 1 is also a valid value, so only a flag can tell that the option was
            // given.
            haveEvery = true;
        } else if (arg == "--record" || arg == "--member" || arg == "--replay") {
            if (!value(arg.c_str(), v)) return false;
            if (v.empty()) {
                error = arg + " needs a value";
                return false;
            }
            (arg == "--record" ? options.recordFile : arg == "--member" ? options.member : options.replayFile) = v;
        } else if (arg == "--timedemo") {
            options.timedemo = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            // Later arguments are not looked at, and the combination checks are skipped.
            return true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and goes on to be the script.
            error = "unknown option '" + shownText(arg) + "'";
            return false;
        } else {
            // The flag counts a script given as "-", which equals the default.
            if (haveScript) {
                error = "only one key script may be given (got '" + shownText(options.script) + "' and '" +
                        shownText(arg) + "')";
                return false;
            }
            options.script = arg;
            haveScript = true;
        }
    }
    if (!options.member.empty() && options.recordFile.empty()) {
        error = "--member needs --record FILE";
        return false;
    }
    // --member needs no test here, as the check above has already tied it to --record.
    if (!options.replayFile.empty() && (haveScript || !options.pngDir.empty() || !options.recordFile.empty())) {
        error = "--replay takes no script, --png or --record";
        return false;
    }
    if (haveEvery && options.pngDir.empty()) {
        error = "--every needs --png DIR";
        return false;
    }
    return true;
}
