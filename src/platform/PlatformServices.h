// The platform services the entry point chose (real backends, or null and fake ones); what the
// shell and its layers reach the machine through.
#pragma once

class Clock;
class KeySource;
class GamepadSource;
class WindowSystem;
class DialogHost;
class AudioOut;
class MidiStream;
class HttpClient;
class UrlLauncher;
class KeyValueStore;
class SystemInfo;

struct PlatformServices {
    Clock* clock = nullptr;
    KeySource* keys = nullptr;
    GamepadSource* pads = nullptr;      // null: keyboard only
    WindowSystem* window = nullptr;     // null: no window (headless)
    DialogHost* dialogs = nullptr;      // null: dialogs answer at once with their defaults
    AudioOut* audio = nullptr;          // null: silent
    MidiStream* midi = nullptr;         // null: no music
    HttpClient* http = nullptr;         // null: offline
    UrlLauncher* browser = nullptr;
    KeyValueStore* settings = nullptr;  // the settings of platform/Settings.h
    KeyValueStore* identity = nullptr;  // the computer identity
    SystemInfo* system = nullptr;
};
