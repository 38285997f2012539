// The replay trace line.
#include "game/BarTrace.h"

#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"

// Records the state of a bar game for replay, as a text line or as bytes. Both forms take the same
// values in the same order, stage, score, lives, level and bartender, then the actors through one
// shared walk; only the text carries the frame number. The stage is recognised by its address
// among the game's three, and any other pointer, null included, gives "none".
const char* StageName(const BarGame& game)
{
    const Stage* s = game.GetCurrentStage();
    if (s == &game.titleStage) return "title";
    if (s == &game.playStage) return "play";
    if (s == &game.gameOverStage) return "over";
    return "none";
}

namespace {
// The order of the tests ranks the flags: a glass both held and empty reports 'h', and 'f' means
// that none of the four is set.
char GlassState(const Glass& g)
{
    if (g.broken) return 'b';
    if (g.falling) return 'x';
    if (g.held) return 'h';
    if (g.empty) return 'e';
    return 'f';
}

// Every guest ('G', walking 'w' or drinking 'd') and glass ('M', GlassState) in allActors order.
template <typename Visit>
void ForEachActor(BarGame& game, Visit visit)
{
    // The walk uses the list's own cursor; nothing else is walking it between ticks.
    for (SceneNode* node = game.world.allActors.First(); node != nullptr; node = game.world.allActors.Next()) {
        // An actor that is neither a guest nor a glass is left out of the trace.
        if (auto* guest = dynamic_cast<Guest*>(node))
            visit('G', guest->lane, guest->ix, guest->glass != nullptr ? 'd' : 'w');
        else if (auto* glass = dynamic_cast<Glass*>(node))
            visit('M', glass->lane, glass->ix, GlassState(*glass));
    }
}

// Writes four bytes, lowest first, whatever the host's byte order: 300 becomes 2C 01 00 00 in hex.
void PutWord(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = uint32_t(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(u >> shift));
}
}  // namespace

// For example, frame 12 in play with score 300, 3 lives, level 1, the bartender in lane 0 at pose
// 2 and a waiting guest in lane 1 at x 40 gives "12 play 300 3 1 B0:2 G1:40:w".
std::string TraceLine(BarGame& game, uint32_t frame)
{
    std::string line = std::to_string(frame);
    line += ' ';
    line += StageName(game);
    line += ' ' + std::to_string(game.scoreDisplay()->Get());
    line += ' ' + std::to_string(game.livesDisplay->Get());
    line += ' ' + std::to_string(game.levelCounter->Get());
    const Bartender& b = *game.bartender();
    line += " B" + std::to_string(b.lane) + ':' + std::to_string(b.shownPose());
    ForEachActor(game, [&line](char kind, int32_t lane, int32_t ix, char state) {
        line += ' ';
        line += kind;
        line += std::to_string(lane) + ':' + std::to_string(ix) + ':' + state;
    });
    return line;
}

// Replaces the contents of `out` with 15 fixed bytes plus 7 per actor, so two actors make 29.
void TraceState(BarGame& game, std::vector<uint8_t>& out)
{
    out.clear();
    // One letter is enough, since the four names start differently.
    out.push_back(uint8_t(StageName(game)[0]));
    PutWord(out, game.scoreDisplay()->Get());
    PutWord(out, game.livesDisplay->Get());
    PutWord(out, game.levelCounter->Get());
    const Bartender& b = *game.bartender();
    out.push_back(uint8_t(b.lane));
    out.push_back(uint8_t(b.shownPose()));
    ForEachActor(game, [&out](char kind, int32_t lane, int32_t ix, char state) {
        out.push_back(uint8_t(kind));
        out.push_back(uint8_t(lane));
        PutWord(out, ix);
        out.push_back(uint8_t(state));
    });
}
