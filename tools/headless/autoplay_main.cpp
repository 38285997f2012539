// kruglauf-autoplay: plays the game with a simple greedy bartender and writes the keys it pressed
// as a key script for kruglauf-headless (long replays for --timedemo, frames of later levels).
//   kruglauf-autoplay [--frames N] [--until-level L]   (script on stdout)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/NumberDisplay.h"
#include "game/BarWorld.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"
#include "headless/HeadlessSession.h"
#include "res/ResourceTable.h"

namespace {

struct Plan {
    int key = 0;  // 0: nothing this frame
};

int LaneDistance(int from, int to, int& step)
{
    const int down = (to - from + 4) % 4;
    const int up = (from - to + 4) % 4;
    step = down <= up ? 1 : -1;
    return down <= up ? down : up;
}

// What to press in the coming frame, from the bar as the last frame left it.
Plan Decide(HeadlessSession& session, int framesSinceArrow)
{
    Bartender& b = *session.game().bartender();
    if (session.game().GetCurrentStage() != &session.game().playStage || session.game().playStage.frozen) return {};
    if (b.tapping) return {};

    // The empty glass that reaches its tap end first.
    int urgentLane = -1;
    int urgentFrames = 1 << 30;
    int walking[4] = {}, fullInFlight[4] = {};
    for (SceneNode* n = session.game().world.allActors.First(); n != nullptr; n = session.game().world.allActors.Next()) {
        if (auto* g = dynamic_cast<Glass*>(n)) {
            if (g->empty && !g->falling && !g->broken && !g->held) {
                const int frames = (bar::kGlassRightEnd[g->lane] - 20 - g->ix) / 2;
                if (frames < urgentFrames) {
                    urgentFrames = frames;
                    urgentLane = g->lane;
                }
            } else if (!g->empty && !g->held && !g->broken) {
                ++fullInFlight[g->lane];
            }
        } else if (auto* guest = dynamic_cast<Guest*>(n)) {
            if (guest->glass == nullptr) ++walking[guest->lane];
        }
    }
    const bool canStep = framesSinceArrow >= 2;
    if (urgentLane >= 0 && urgentFrames < 40) {
        if (b.lane == urgentLane) return {};
        int step = 0;
        LaneDistance(b.lane, urgentLane, step);
        return canStep ? Plan{step > 0 ? Key::Down : Key::Up} : Plan{};
    }
    // A lane whose walking guests are not all served by glasses on their way.
    int best = -1, bestDistance = 5, bestStep = 0;
    for (int lane = 0; lane < 4; ++lane) {
        if (walking[lane] <= fullInFlight[lane]) continue;
        int step = 0;
        const int d = LaneDistance(b.lane, lane, step);
        if (d < bestDistance) {
            best = lane;
            bestDistance = d;
            bestStep = step;
        }
    }
    if (best < 0) return {};
    if (best == b.lane) return urgentFrames > 12 ? Plan{Key::Space} : Plan{};
    return canStep ? Plan{bestStep > 0 ? Key::Down : Key::Up} : Plan{};
}

const char* KeyName(int key)
{
    switch (key) {
    case Key::Space: return "space";
    case Key::Up: return "up";
    case Key::Down: return "down";
    default: return "?";
    }
}

// A whole decimal number from 0 to `max`; anything else (signs, blanks, overflow) is refused.
bool ParseNumber(const char* text, uint64_t max, uint64_t& value)
{
    value = 0;
    if (*text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + uint64_t(*p - '0');
        if (value > max) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    uint32_t frames = 3000;
    int32_t untilLevel = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--until-level") && i + 1 < argc) {
            const bool isFrames = arg == "--frames";
            const uint64_t max = isFrames ? UINT32_MAX : INT32_MAX;
            uint64_t v = 0;
            if (!ParseNumber(argv[++i], max, v)) {
                std::fprintf(stderr, "kruglauf-autoplay: %s needs a whole number from 0 to %llu, got '%s'\n",
                             arg.c_str(), static_cast<unsigned long long>(max), argv[i]);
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
        if (std::ferror(stdout)) break;
        if (untilLevel > 0 && session.game().levelCounter->Get() >= untilLevel &&
            session.game().GetCurrentStage() == &session.game().playStage) {
            std::printf("# level %d reached at frame %u\n", untilLevel, pass);
            break;
        }
    }
    // A script cut short (a full disk, a closed pipe) must not pass for a whole one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kruglauf-autoplay: cannot write the script: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
