// The fake platform's services.
#include "platform/null/NullPlatform.h"

// Builds the service table from a bit mask: a set bit gives a pointer to this object's own fake, a
// clear bit null. The pointers are borrowed, so this object must outlive their use.
PlatformServices NullPlatform::services(unsigned which)
{
    auto pick = [which](unsigned service, auto* fake) { return (which & service) ? fake : nullptr; };
    PlatformServices p;
    p.clock = pick(Clock, &clock);
    p.keys = pick(Keys, &keys);
    p.pads = pick(Pads, &pads);
    p.window = pick(Window, &window);
    p.dialogs = pick(Dialogs, &dialogs);
    p.audio = pick(Audio, &audio);
    p.midi = pick(Midi, &midi);
    p.http = pick(Http, &http);
    p.browser = pick(Browser, &browser);
    p.settings = pick(Settings, &settings);
    p.identity = pick(Identity, &identity);
    p.system = pick(System, &system);
    return p;
}
