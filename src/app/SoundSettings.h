// The player's sound choices: the music and effects switches, their volume levels and the mute,
// kept in the settings store, applied to the outputs and shown as menu check marks.
#pragma once
#include <cstdint>
#include <vector>

struct AppState;
class SettingsStore;
class SystemServices;

namespace SoundSettings {

// A switch is off only when stored as 0; absent or damaged it is on. A level other than one of
// the menu's levels reads as full.
void load(SettingsStore& settings, AppState& app);
// A switch, volume or mute command changes the state and stores what it changed (the mute lasts
// for the run only); false for any other id. A volume level also switches its sound on; its
// "off" item is the switch's off command.
bool command(uint16_t id, SettingsStore& settings, AppState& app);
// The output volumes for the state: each level's gain, both silent while muted.
void apply(const AppState& app, SystemServices& services);

// Nothing is heard by the player's choice: muted, or music and effects both switched off.
bool silent(const AppState& app);

struct Check {
    uint16_t command;
    bool checked;
};
// Every command of the sound menus and whether its item shows a check mark. Without a sound
// device none is ticked: a ticked "on" would promise what nobody hears.
std::vector<Check> menuChecks(const AppState& app, bool noDevice = false);
// The string keys of the sound items whose captions say that there is no device.
extern const char* const kDeviceItemKeys[5];

}  // namespace SoundSettings
