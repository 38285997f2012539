// Every fake of the platform in one object: the tests' fixtures and the headless runner take their
// services from here and set the fakes' knobs on the members.
#pragma once
#include "platform/PlatformServices.h"
#include "platform/null/DecliningDialogHost.h"
#include "platform/null/FakeHttpClient.h"
#include "platform/null/FakeSystemInfo.h"
#include "platform/null/LatchedKeySource.h"
#include "platform/null/ManualAudioOut.h"
#include "platform/null/ManualClock.h"
#include "platform/null/MemoryKeyValueStore.h"
#include "platform/null/NullWindowSystem.h"
#include "platform/null/RecordingUrlLauncher.h"
#include "platform/null/ScriptedGamepad.h"
#include "platform/null/ScriptedMidiStream.h"

class NullPlatform {
public:
    // The services a use takes, each over its fake; the rest stay null (no window, silent,
    // offline and so on, as PlatformServices says).
    enum Service : unsigned {
        Clock = 1u << 0,
        Keys = 1u << 1,
        Pads = 1u << 2,
        Window = 1u << 3,
        Dialogs = 1u << 4,
        Audio = 1u << 5,
        Midi = 1u << 6,
        Http = 1u << 7,
        Browser = 1u << 8,
        Settings = 1u << 9,
        Identity = 1u << 10,
        System = 1u << 11,
    };
    PlatformServices services(unsigned which);

    ManualClock clock;
    LatchedKeySource keys;
    ScriptedGamepad pads;
    NullWindowSystem window;
    DecliningDialogHost dialogs;
    ManualAudioOut audio;
    ScriptedMidiStream midi;
    FakeHttpClient http;
    RecordingUrlLauncher browser;
    MemoryKeyValueStore settings;
    MemoryKeyValueStore identity;
    FakeSystemInfo system;
};
