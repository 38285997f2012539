// Sound switches, levels and the mute: what stored values read as, what each command changes and
// stores, the output volumes, the menu's check marks, and the shell keeping them across runs.
#include <gtest/gtest.h>

#include "platform/Settings.h"
#include "ShellFixture.h"
#include "app/Commands.h"
#include "app/SoundSettings.h"
#include "audio/Volume.h"
#include "platform/null/MemoryKeyValueStore.h"

namespace {

// Checks the sound state at four levels: loading it from stored values, changing it by command,
// showing it as check marks, and turning it into output volumes. The first tests call
// SoundSettings directly on an AppState and an in-memory store, with dword() building stored
// numbers and stored() reading them back. The ShellSoundTest cases then run the whole shell, where
// a menu command or the M key must change the state, the marks and the volume within one pass, and
// a second start() must find the switches and levels again.
KeyValueStore::Value dword(uint32_t v)
{
    std::string bytes(4, '\0');
    // Lowest byte first: 50 becomes 32 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return {KeyValueStore::Type::Dword, bytes};
}

// Reads through a SettingsStore of its own, so it sees what reached the underlying store and not
// what the tested object may remember. 0xDEADBEEF stands for no value.
uint32_t stored(MemoryKeyValueStore& store, const std::string& name)
{
    SettingsStore s(&store);
    s.Open();
    return s.FindDword(name).value_or(0xDEADBEEF);
}

}  // namespace

TEST(SoundSettings, StoredValuesReadAsSwitchesAndLevels)
{
    struct Case {
        const char* name;
        std::optional<KeyValueStore::Value> value;  // none: absent
        bool musicOn;
        uint32_t musicVolume;
    };
    // Only a dword 0 turns the music off: zero bytes of another type count as damage and leave it
    // on. A volume must match one of the levels exactly, so 30 becomes 100 and is not rounded to
    // 25, and 0 is no level because silence belongs to the switch.
    const Case cases[] = {
        {"absent", std::nullopt, true, 100},
        {Settings::kMusic.name, dword(0), false, 100},
        {Settings::kMusic.name, dword(1), true, 100},
        {Settings::kMusic.name, dword(7), true, 100},  // damaged: on
        {Settings::kMusic.name, KeyValueStore::Value{KeyValueStore::Type::Binary, std::string(8, '\0')}, true, 100},
        {Settings::kMusic.name, KeyValueStore::Value{KeyValueStore::Type::String, std::string(5, '\0')}, true, 100},
        {Settings::kMusicVolume.name, dword(50), true, 50},
        {Settings::kMusicVolume.name, dword(25), true, 25},
        {Settings::kMusicVolume.name, dword(30), true, 100},  // not a level: full
        {Settings::kMusicVolume.name, dword(0), true, 100},
        {Settings::kMusicVolume.name, KeyValueStore::Value{KeyValueStore::Type::String, "75 percent"}, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryKeyValueStore store;
        if (c.value) store.write(c.name, *c.value);
        SettingsStore settings(&store);
        settings.Open();
        AppState app;
        // Both fields start with values the case does not expect, so load() has to write them even
        // when it falls back to the defaults.
        app.musicOn = !c.musicOn;
        app.musicVolume = 1;
        SoundSettings::load(settings, app);
        EXPECT_EQ(app.musicOn, c.musicOn);
        EXPECT_EQ(app.musicVolume, c.musicVolume);
        // Stored music values must not spill over into the effects.
        EXPECT_TRUE(app.effectsOn);
        EXPECT_EQ(app.effectsVolume, 100u);
    }

    // An unusable store gives the defaults too.
    MemoryKeyValueStore broken;
    // With no readable store, load() must still overwrite the false set below.
    broken.usable = false;
    SettingsStore settings(&broken);
    settings.Open();
    AppState app;
    app.effectsOn = false;
    SoundSettings::load(settings, app);
    EXPECT_TRUE(app.effectsOn);
}

TEST(SoundSettings, CommandsChangeAndStoreTheState)
{
    struct Case {
        uint16_t command;
        bool musicOn, effectsOn;
        uint32_t musicVolume, effectsVolume;
        bool muted;
        // What is stored afterwards (0xDEADBEEF: nothing).
        uint32_t music, effects, musicLevel, effectsLevel;
    };
    // The same marker that stored() returns for a missing value, so a row can state that a command
    // left a setting unwritten.
    constexpr uint32_t none = 0xDEADBEEF;
    // Each starts from music off at 50 %, effects on at 75 %, not muted.
    const Case cases[] = {
        {Command::MusicOn, true, true, 50, 75, false, 1, none, none, none},
        {Command::MusicOff, false, true, 50, 75, false, 0, none, none, none},
        {Command::EffectsOff, false, false, 50, 75, false, none, 0, none, none},
        {Command::EffectsOn, false, true, 50, 75, false, none, 1, none, none},
        {Command::MusicVolume25, true, true, 25, 75, false, 1, none, 25, none},  // a level switches on
        {Command::MusicVolume100, true, true, 100, 75, false, 1, none, 100, none},
        {Command::EffectsVolume50, false, true, 50, 50, false, none, 1, none, 50},
        {Command::Mute, false, true, 50, 75, true, none, none, none, none},  // for this run only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        MemoryKeyValueStore store;
        SettingsStore settings(&store);
        settings.Open();
        AppState app;
        app.musicOn = false;
        app.musicVolume = 50;
        app.effectsVolume = 75;
        // True means the command was one of the sound commands; the calls after the loop check
        // that others are refused with false.
        EXPECT_TRUE(SoundSettings::command(c.command, settings, app));
        EXPECT_EQ(app.musicOn, c.musicOn);
        EXPECT_EQ(app.effectsOn, c.effectsOn);
        EXPECT_EQ(app.musicVolume, c.musicVolume);
        EXPECT_EQ(app.effectsVolume, c.effectsVolume);
        EXPECT_EQ(app.muted, c.muted);
        EXPECT_EQ(stored(store, Settings::kMusic.name), c.music);
        EXPECT_EQ(stored(store, Settings::kEffects.name), c.effects);
        EXPECT_EQ(stored(store, Settings::kMusicVolume.name), c.musicLevel);
        EXPECT_EQ(stored(store, Settings::kEffectsVolume.name), c.effectsLevel);
    }

    MemoryKeyValueStore store;
    SettingsStore settings(&store);
    AppState app;
    EXPECT_FALSE(SoundSettings::command(Command::NewGame, settings, app));
    EXPECT_FALSE(SoundSettings::command(Command::English, settings, app));
    // Mute is a toggle: the table above takes it from off to on, this takes it back.
    app.muted = true;
    SoundSettings::command(Command::Mute, settings, app);
    EXPECT_FALSE(app.muted);
}

TEST(SoundSettings, CheckMarksShowTheStateInEveryMenu)
{
    AppState app;
    app.musicOn = false;
    app.musicVolume = 50;
    app.effectsVolume = 25;
    app.muted = true;
    // Keyed by command, because one command can stand in several menus and all its items share one
    // mark. Comparing whole maps also fails if a command is missing or an extra one is reported.
    std::map<uint16_t, bool> checks;
    for (const auto& c : SoundSettings::menuChecks(app)) checks[c.command] = c.checked;
    // The music level is 50, yet its item is unticked because the music is off. Mute has no such
    // effect: the effects keep their ticks while muted.
    const std::map<uint16_t, bool> expected = {
        {Command::MusicOn, false},         {Command::MusicOff, true},  // also the volume menu's "off"
        {Command::EffectsOn, true},        {Command::EffectsOff, false},
        {Command::Mute, true},
        {Command::MusicVolume25, false},   {Command::MusicVolume50, false},  // off: no level ticked
        {Command::MusicVolume75, false},   {Command::MusicVolume100, false},
        {Command::EffectsVolume25, true},  {Command::EffectsVolume50, false},
        {Command::EffectsVolume75, false}, {Command::EffectsVolume100, false},
    };
    EXPECT_EQ(checks, expected);
}

TEST(SoundSettings, LevelsAndMuteSetTheOutputVolumes)
{
    NullPlatform fakes;
    ScriptedMidiStream& midi = fakes.midi;
    SystemServices services(fakes.services(NullPlatform::Midi));
    struct Case {
        uint32_t music, effects;
        bool muted;
        float musicGain, effectsGain;
    };
    // The gain is the square of the level: 25 % gives 0.25 * 0.25 = 0.0625 and 75 % gives 0.5625.
    // Mute forces both to 0 whatever the levels are, and the last row shows that the level comes
    // back afterwards.
    const Case cases[] = {
        {100, 100, false, 1.0f, 1.0f},
        {25, 75, false, 0.0625f, 0.5625f},
        {50, 100, true, 0.0f, 0.0f},
        {50, 100, false, 0.25f, 1.0f},
    };
    // The services are shared by all rows, so each apply() must replace the volumes left by the
    // row before.
    for (const Case& c : cases) {
        AppState app;
        app.musicVolume = c.music;
        app.effectsVolume = c.effects;
        app.muted = c.muted;
        SoundSettings::apply(app, services);
        // Music volume goes to the MIDI stream, effects volume to the sound device.
        EXPECT_FLOAT_EQ(midi.volume, c.musicGain);
        EXPECT_FLOAT_EQ(services.soundDevice.effectsVolume(), c.effectsGain);
    }
}

class ShellSoundTest : public ShellFixture {
protected:
    // The check mark of every menu item with this command, in menu order.
    std::vector<bool> marks(uint16_t command)
    {
        std::vector<bool> out;
        // A std::function, because the lambda calls itself by name to descend into submenus.
        std::function<void(const std::vector<NullWindowSystem::MenuEntry>&)> walk = [&](const auto& items) {
            for (const auto& e : items) {
                // Entries with items of their own are submenus and are not counted, whatever id
                // they carry. For a leaf the call below gets an empty list, which ends the
                // descent.
                if (e.items.empty() && e.id == command) out.push_back(e.checked);
                walk(e.items);
            }
        };
        walk(ws.menu);
        return out;
    }
};

TEST_F(ShellSoundTest, SwitchesAreRememberedAndShownAfterEveryTranslation)
{
    using V = std::vector<bool>;
    start();
    // Music on at full volume: the switch and the volume menu say the same.
    EXPECT_EQ(marks(Command::MusicOn), V{true});
    EXPECT_EQ(marks(Command::MusicOff), (V{false, false}));  // the switch and the volume menu's "off"
    EXPECT_EQ(marks(Command::MusicVolume100), V{true});
    EXPECT_EQ(marks(Command::Mute), V{false});
    // Each command gets a pass of its own, so the marks read afterwards already reflect both.
    command(Command::MusicOff);
    command(Command::EffectsVolume50);
    EXPECT_FALSE(app().musicOn);
    EXPECT_EQ(marks(Command::MusicOn), V{false});
    EXPECT_EQ(marks(Command::MusicOff), (V{true, true}));
    // The level is still 100, but with the music off no level is ticked.
    EXPECT_EQ(marks(Command::MusicVolume100), V{false});
    EXPECT_EQ(marks(Command::EffectsVolume50), V{true});
    EXPECT_EQ(marks(Command::EffectsVolume100), V{false});

    command(Command::English);  // the translation clears the marks; they come back
    EXPECT_EQ(marks(Command::MusicOff), (V{true, true}));
    EXPECT_EQ(marks(Command::EffectsOn), V{true});
    EXPECT_EQ(marks(Command::EffectsVolume50), V{true});
    // No startAfresh() here: the settings must stay, since the next start() builds a new shell
    // over the same store.
    shell->shutDown();

    // The next run starts with them.
    start();
    EXPECT_FALSE(app().musicOn);
    EXPECT_EQ(app().effectsVolume, 50u);
    EXPECT_EQ(marks(Command::MusicOff), (V{true, true}));
    EXPECT_EQ(marks(Command::EffectsVolume50), V{true});
    // The loaded level must reach the sound device during start-up, before any command; 50 % is a
    // gain of 0.25.
    EXPECT_FLOAT_EQ(services->soundDevice.effectsVolume(), Volume::gain(50));
    command(Command::MusicVolume75);  // a level switches the music back on
    EXPECT_TRUE(app().musicOn);
    EXPECT_EQ(marks(Command::MusicOn), V{true});
    EXPECT_EQ(marks(Command::MusicVolume75), V{true});
    EXPECT_EQ(readDword(Settings::kMusic.name), 1u);
    EXPECT_EQ(readDword(Settings::kMusicVolume.name), 75u);
}

TEST_F(ShellSoundTest, MKeyMutesAndUnmutesOncePerPress)
{
    start();
    untilTitle();
    struct Step {
        bool press, release, inFront;
        bool muted;  // after the pass
    };
    // The steps build on each other, each starting from the mute and key state the one before
    // left. What counts is a new press, not the key being down, and a press made while another
    // window is in front is dropped.
    const Step steps[] = {
        {true, false, true, true},    // pressed: muted
        {false, false, true, true},   // still held: no change
        {false, true, true, true},    // let go
        {true, true, true, false},    // a tap shorter than a pass: unmuted
        {true, true, false, false},   // with another window in front: nothing
        {false, false, true, false},  // and not kept for later
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // Set before the key events, so that a press in this step is made with the window already
        // in front or behind.
        keys.setInFront(s.inFront);
        if (s.press) keys.press(Key::M);
        // In the tap steps the release comes before the pass; the press must be latched for the
        // shell to notice it at all.
        if (s.release) keys.release(Key::M);
        shell->runPass();
        EXPECT_EQ(app().muted, s.muted);
        // The output has to follow in the same pass, not just the flag.
        EXPECT_FLOAT_EQ(services->soundDevice.effectsVolume(), s.muted ? 0.0f : 1.0f);
    }
    EXPECT_EQ(readDword(Settings::kMusic.name), 0xDEADBEEF);  // the mute is not a switch: nothing stored
}
