// kruglauf-autoplay: plays the game with a simple greedy bartender and writes the keys it pressed
// as a key script for kruglauf-headless (long replays for --timedemo, frames of later levels).
//   kruglauf-autoplay [--frames N] [--until-level L]   (script on stdout)
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "headless/AutoPlayer.h"
#include "headless/HeadlessSession.h"
#include "headless/Numbers.h"
#include "res/ResourceTable.h"

namespace {

const char* KeyName(int key)
{
    switch (key) {
    case Key::Space: return "space";
    case Key::Up: return "up";
    case Key::Down: return "down";
    default: return "?";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A reader that went away (a closed pipe) is a failed write to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    uint32_t frames = 3000;
    int32_t untilLevel = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--until-level") && i + 1 < argc) {
            const bool isFrames = arg == "--frames";
            const uint64_t max = isFrames ? UINT32_MAX : INT32_MAX;
            uint64_t v = 0;
            if (const WholeNumber fault = ParseWholeNumber(argv[++i], max, v); fault != WholeNumber::Ok) {
                std::fprintf(stderr, "kruglauf-autoplay: %s\n", WholeNumberError(arg, fault, 0, max, argv[i]).c_str());
                return 2;
            }
            if (isFrames)
                frames = uint32_t(v);
            else
                untilLevel = int32_t(v);
        } else {
            std::fprintf(stderr, "usage: kruglauf-autoplay [--frames N] [--until-level L]\n");
            return 2;
        }
    }

    installBuiltinResources();
    HeadlessSession session;
    std::printf("# Written by kruglauf-autoplay: a greedy bartender serving every lane.\n");
    int sinceArrow = 10;
    int writeError = 0;
    for (uint32_t pass = 0; pass < frames; ++pass) {
        Plan plan;
        if (pass == 1 || session.game().GetCurrentStage() == &session.game().titleStage) {
            if (pass % 10 == 1) plan.key = Key::Space;  // start, and start again after a game
        } else {
            plan = Decide(session, sinceArrow);
        }
        ++sinceArrow;
        if (plan.key != 0) {
            if (plan.key != Key::Space) sinceArrow = 0;
            session.keys().press(plan.key);
            session.keys().release(plan.key);
            std::printf("%u down %s\n%u up %s\n", pass, KeyName(plan.key), pass, KeyName(plan.key));
        }
        session.Step();
        if (std::ferror(stdout)) {
            writeError = errno;
            break;
        }
        if (untilLevel > 0 && session.game().levelCounter->Get() >= untilLevel &&
            session.game().GetCurrentStage() == &session.game().playStage) {
            std::printf("# level %d reached at frame %u\n", untilLevel, pass);
            break;
        }
    }
    // A script cut short (a full disk, a closed pipe) must not pass for a whole one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        if (!writeError) writeError = errno;
        std::fprintf(stderr, "kruglauf-autoplay: cannot write the script: %s\n", std::strerror(writeError));
        return 1;
    }
    return 0;
}
