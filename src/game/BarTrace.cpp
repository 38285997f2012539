// The replay trace line.
#include "game/BarTrace.h"

#include "engine/NumberDisplay.h"
#include "game/BarGame.h"
#include "game/BarWorld.h"
#include "game/Bartender.h"
#include "game/Glass.h"
#include "game/Guest.h"

const char* StageName(const BarGame& game)
{
    const Stage* s = game.GetCurrentStage();
    if (s == &game.titleStage) return "title";
    if (s == &game.playStage) return "play";
    if (s == &game.gameOverStage) return "over";
    return "none";
}

namespace {
char GlassState(const Glass& g)
{
    if (g.broken) return 'b';
    if (g.falling) return 'x';
    if (g.held) return 'h';
    if (g.empty) return 'e';
    return 'f';
}
}  // namespace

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

    // The walk uses the list's own cursor; nothing else is walking it between ticks.
    for (SceneNode* node = game.world.allActors.First(); node != nullptr; node = game.world.allActors.Next()) {
        if (auto* guest = dynamic_cast<Guest*>(node)) {
            line += " G" + std::to_string(guest->lane) + ':' + std::to_string(guest->ix) + ':' +
                    (guest->glass != nullptr ? 'd' : 'w');
        } else if (auto* glass = dynamic_cast<Glass*>(node)) {
            line += " M" + std::to_string(glass->lane) + ':' + std::to_string(glass->ix) + ':' + GlassState(*glass);
        }
    }
    return line;
}
