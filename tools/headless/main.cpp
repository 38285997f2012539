// kruglauf-headless: plays the game without a window from a key script, with an optional trace,
// frame pictures and a simulation-speed figure.
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Shell.h"
#include "game/BarTrace.h"
#include "game/Replay.h"
#include "headless/HeadlessSession.h"
#include "headless/KeyScript.h"
#include "headless/PngWriter.h"
#include "headless/RunnerOptions.h"
#include "res/ResourceTable.h"

// Runs in one of two modes once the command line is parsed: a replay of a recording by the rules
// alone, or a session stepped pass by pass with the keys of a script. In the session the afterTick
// hook prints the trace and writes the pictures, and it stops the loop through a shared flag. The
// exit status is 2 for a bad command line, script or picture directory, 1 for failed output or a
// failed replay, and 0 otherwise.
int main(int argc, char** argv)
{
    // A reader that went away (a closed pipe) is a failed write to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    RunnerOptions options;
    std::string error;
    if (!ParseRunnerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kruglauf-headless: %s\n%s", error.c_str(), RunnerUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(RunnerUsage(), stdout);
        return 0;
    }
    if (!options.replayFile.empty()) {
        const std::optional<replay::Recording> recording = replay::ReadFile(options.replayFile, error);
        if (!recording) {
            std::fprintf(stderr, "kruglauf-headless: %s: %s\n", options.replayFile.c_str(), error.c_str());
            return 1;
        }
        installBuiltinResources();
        replay::Hooks hooks;
        if (options.trace)
            hooks.afterTick = [](BarGame& game, uint32_t frame) { std::printf("%s\n", TraceLine(game, frame).c_str()); };
        const replay::Outcome outcome = replay::Replay(*recording, hooks);
        // Printed before the replay's error is looked at, so a replay that ends in an error still
        // shows its figures.
        std::printf("score %d level %d frames %u\n", outcome.score, outcome.level, outcome.frames);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "kruglauf-headless: cannot write the output: %s\n", std::strerror(errno));
            return 1;
        }
        if (!outcome.error.empty()) {
            std::fprintf(stderr, "kruglauf-headless: %s: %s\n", options.replayFile.c_str(), outcome.error.c_str());
            return 1;
        }
        return 0;
    }
    KeyScriptFile script;
    if (!script.open(options.script, error)) {
        std::fprintf(stderr, "kruglauf-headless: %s\n", error.c_str());
        return 2;
    }
    // Done before the run, so that a bad directory is reported at once and not at the first
    // picture.
    if (!options.pngDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.pngDir, ec);
        if (ec || !std::filesystem::is_directory(options.pngDir)) {
            std::fprintf(stderr, "kruglauf-headless: cannot create directory '%s'\n", options.pngDir.c_str());
            return 2;
        }
    }

    installBuiltinResources();
    HeadlessSession session;
    std::vector<uint8_t> rgb;
    bool failed = false;
    int writeError = 0;
    // The hook returns nothing, so it reports through failed. It holds references to the locals
    // above, which must live as long as the session is stepped.
    session.afterTick = [&](uint32_t frame) {
        if (options.trace) std::printf("%s\n", session.Trace(frame).c_str());
        // errno is kept at the first failure, since later calls may change it before the message
        // is printed.
        if (std::ferror(stdout) && !failed) {
            writeError = errno;
            failed = true;
        }
        const uint32_t pass = session.pass();
        // With --every 10, passes 10, 20 and 30 are written if FrameRgb has a picture. The parser
        // refuses 0, so the remainder is defined.
        if (!options.pngDir.empty() && pass % options.every == 0 && session.FrameRgb(rgb)) {
            char name[32];
            // Pass 120 becomes frame-000120.png; the padding keeps names in pass order up to
            // 999999.
            std::snprintf(name, sizeof name, "frame-%06u.png", pass);
            const std::string path = (std::filesystem::path(options.pngDir) / name).string();
            // WritePng cannot check the buffer, which must hold 420 x 300 x 3 = 378000 bytes.
            if (!WritePng(path, rgb.data(), 420, 300, error)) {
                std::fprintf(stderr, "kruglauf-headless: %s\n", error.c_str());
                failed = true;
            }
        }
    };

    const auto start = std::chrono::steady_clock::now();
    bool scriptFailed = false;
    for (uint32_t i = 0; i < options.frames && !failed; ++i) {
        // The keys of a pass go in before the step that is to see them.
        if (!script.eventsOf(session.pass(), [&](const KeyEvent& e) {
                if (e.down)
                    session.keys().press(e.key);
                else
                    session.keys().release(e.key);
            }, error)) {
            std::fprintf(stderr, "kruglauf-headless: %s\n", error.c_str());
            scriptFailed = true;
            break;
        }
        session.Step();
    }
    // The span covers the whole loop, so trace output and PNG writing lower the rate.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (options.timedemo) {
        const double rate = seconds > 0 ? double(session.pass()) / seconds : 0.0;
        std::printf("timedemo: %u frames in %.3f s, %.0f frames/s\n", session.pass(), seconds, rate);
    }
    // A trace cut short (a full disk, a closed pipe) must not pass for a whole one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // A failure first seen at this flush has no saved errno yet.
        if (!writeError) writeError = errno;
        std::fprintf(stderr, "kruglauf-headless: cannot write the output: %s\n", std::strerror(writeError));
        return 1;
    }
    // Tested after the flush, so that the trace up to the script's error still comes out.
    if (scriptFailed) return 2;
    if (!failed && !options.recordFile.empty()) {
        std::optional<replay::Recording>& best = session.shell().scoreReport().recording;
        if (!best) {
            std::fprintf(stderr, "kruglauf-headless: no game of the run ended with a new best score\n");
            return 1;
        }
        best->member = options.member;
        if (!replay::WriteFile(options.recordFile, *best, error)) {
            std::fprintf(stderr, "kruglauf-headless: %s\n", error.c_str());
            return 1;
        }
    }
    return failed ? 1 : 0;
}
