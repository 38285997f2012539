// Sound switches, levels and mute: settings, commands, output volumes and check marks.
#include "app/SoundSettings.h"

#include "app/AppState.h"
#include "app/Commands.h"
#include "platform/SettingsStore.h"
#include "app/SystemServices.h"
#include "audio/Volume.h"
#include "platform/MidiStream.h"

namespace SoundSettings {

namespace {

// One row ties a volume command to the sound it belongs to (`music` false means effects) and the
// level it sets.
struct LevelCommand {
    uint16_t id;
    bool music;
    uint32_t percent;
};
// Both command() and menuChecks() walk this table, so a new row is handled and gets its check mark
// together. A percent that Volume::isLevel rejects would work for the run but read back as full at
// the next load.
constexpr LevelCommand kLevels[] = {
    {Command::MusicVolume25, true, 25},     {Command::MusicVolume50, true, 50},
    {Command::MusicVolume75, true, 75},     {Command::MusicVolume100, true, 100},
    {Command::EffectsVolume25, false, 25},  {Command::EffectsVolume50, false, 50},
    {Command::EffectsVolume75, false, 75},  {Command::EffectsVolume100, false, 100},
};

uint32_t readLevel(SettingsStore& settings, const Setting& level)
{
    const uint32_t v = settings.read(level);
    return Volume::isLevel(v) ? v : Volume::Full;
}

// `music` picks both the field and the stored key, so the state and the store change together.
void setSwitch(SettingsStore& settings, bool music, bool on, AppState& app)
{
    (music ? app.musicOn : app.effectsOn) = on;
    settings.write(music ? Settings::kMusic : Settings::kEffects, on ? 1 : 0);
}

}  // namespace

void load(SettingsStore& settings, AppState& app)
{
    app.musicOn = settings.readSwitch(Settings::kMusic);
    app.effectsOn = settings.readSwitch(Settings::kEffects);
    app.musicVolume = readLevel(settings, Settings::kMusicVolume);
    app.effectsVolume = readLevel(settings, Settings::kEffectsVolume);
}

// Only the state and the store change here; the outputs keep their old volumes until apply() is
// called.
bool command(uint16_t id, SettingsStore& settings, AppState& app)
{
    switch (id) {
    case Command::MusicOn: setSwitch(settings, true, true, app); return true;
    case Command::MusicOff: setSwitch(settings, true, false, app); return true;
    case Command::EffectsOn: setSwitch(settings, false, true, app); return true;
    case Command::EffectsOff: setSwitch(settings, false, false, app); return true;
    // Switches and levels stay untouched, so unmuting brings back the former volumes.
    case Command::Mute: app.muted = !app.muted; return true;
    default: break;
    }
    for (const LevelCommand& l : kLevels) {
        if (l.id != id) continue;
        (l.music ? app.musicVolume : app.effectsVolume) = l.percent;
        settings.write(l.music ? Settings::kMusicVolume : Settings::kEffectsVolume, l.percent);
        // Choosing 50 for music that is off stores level 50, then sets musicOn and stores 1;
        // without this the level would change but its item would stay unticked.
        setSwitch(settings, l.music, true, app);
        return true;
    }
    return false;
}

// The switches are not consulted: music switched off at level 75 still gets the gain for 75.
void apply(const AppState& app, SystemServices& services)
{
    services.soundDevice.setEffectsVolume(app.muted ? 0.0f : Volume::gain(app.effectsVolume));
    if (MidiStream* midi = services.platform.midi) midi->setVolume(app.muted ? 0.0f : Volume::gain(app.musicVolume));
}

bool silent(const AppState& app) { return app.muted || (!app.musicOn && !app.effectsOn); }

const char* const kDeviceItemKeys[5] = {"[mnu_settings_mus_on]", "[mnu_settings_sfx_on]", "[mnu_settings_mus_vol]",
                                         "[mnu_settings_sfx_vol]", "[mnu_settings_mute]"};

std::vector<Check> menuChecks(const AppState& app, bool noDevice)
{
    std::vector<Check> checks = {
        {Command::MusicOn, app.musicOn},     {Command::MusicOff, !app.musicOn},
        {Command::EffectsOn, app.effectsOn}, {Command::EffectsOff, !app.effectsOn},
        {Command::Mute, app.muted},
    };
    for (const LevelCommand& l : kLevels) {
        const bool on = l.music ? app.musicOn : app.effectsOn;
        const uint32_t level = l.music ? app.musicVolume : app.effectsVolume;
        // With music on at 50 only the 50 item is ticked; with music off no music level is.
        checks.push_back({l.id, on && level == l.percent});
    }
    // Clearing afterwards keeps every command in the list, so old ticks, the "off" items'
    // included, can be removed.
    if (noDevice)
        for (Check& c : checks) c.checked = false;
    return checks;
}

}  // namespace SoundSettings
