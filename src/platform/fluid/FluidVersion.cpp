// FluidSynth's version for the program's --version text.
#include <fluidsynth.h>

#include "platform/fluid/FluidMidiStream.h"

std::string fluidLibraryVersion()
{
    const std::string built = FLUIDSYNTH_VERSION, loaded = fluid_version_str();
    std::string text = "FluidSynth " + built;
    if (loaded != built) text += " (running " + loaded + ")";
    return text;
}
