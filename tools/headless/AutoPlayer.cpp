// The greedy bartender of kruglauf-autoplay and of the tests that need long games.
#include "headless/AutoPlayer.h"

#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"
#include "headless/HeadlessSession.h"

namespace {
// The lanes form a ring of four, so both ways round are measured and the shorter wins. From 3 to
// 0, down is (0 - 3 + 4) % 4 = 1 and up is 3, giving step 1 and distance 1. A tie at distance 2
// goes down.
int LaneDistance(int from, int to, int& step)
{
    const int down = (to - from + 4) % 4;
    const int up = (from - to + 4) % 4;
    step = down <= up ? 1 : -1;
    return down <= up ? down : up;
}

}  // namespace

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
                // Counted at two units of ix a frame, up to a point 20 short of the end: 50 units
                // to go give 25 frames.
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
    // Below 40 frames, catching the empty glass comes before serving; once in its lane he just
    // waits.
    if (urgentLane >= 0 && urgentFrames < 40) {
        if (b.lane == urgentLane) return {};
        int step = 0;
        LaneDistance(b.lane, urgentLane, step);
        return canStep ? Plan{step > 0 ? Key::Down : Key::Up} : Plan{};
    }
    // A lane whose walking guests are not all served by glasses on their way.
    int best = -1, bestDistance = 5, bestStep = 0;
    for (int lane = 0; lane < 4; ++lane) {
        // One full glass is reckoned per guest without one: two guests and one glass leave the
        // lane open, two and two do not.
        if (walking[lane] <= fullInFlight[lane]) continue;
        int step = 0;
        const int d = LaneDistance(b.lane, lane, step);
        // Strictly nearer, so of equally near lanes the lowest number wins; the starting 5 exceeds
        // the largest distance, 2.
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

