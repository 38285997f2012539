// SDL's version for the program's --version text.
#include <SDL.h>

#include "platform/sdl/SdlAudioOut.h"

namespace {
// Names the SDL version the program was compiled against and, only when the library loaded at run
// time differs, adds that one as the running version.
std::string dotted(const SDL_version& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}
}  // namespace

std::string sdlLibraryVersion()
{
    SDL_version built, loaded;
    SDL_VERSION(&built);
    SDL_GetVersion(&loaded);
    std::string text = "SDL " + dotted(built);
    if (dotted(loaded) != dotted(built)) text += " (running " + dotted(loaded) + ")";
    return text;
}
