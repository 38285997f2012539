// What the online functions use, taken from the services object (tests fill it with fakes).
#pragma once
#include <functional>
#include <string>

#include "net/Config.h"

class HttpClient;
class UrlLauncher;
class DialogHost;
class KeyValueStore;
class SystemInfo;
class Clock;
struct ComputerId;
class StringTable;

struct OnlineServices {
    HttpClient* http = nullptr;         // null: no web library (offline)
    UrlLauncher* browser = nullptr;     // null: the browser cannot be opened
    DialogHost* dialogs = nullptr;
    KeyValueStore* identity = nullptr;  // the computer identity
    KeyValueStore* settings = nullptr;  // "lastLogin"
    SystemInfo* system = nullptr;       // null: machine facts read as unknown
    Clock* clock = nullptr;             // the dialog's short pause
    ComputerId* computerId = nullptr;   // the run's identity, kept up by each online function that sends it
    const StringTable* strings = nullptr;
    std::function<void()> repaint;      // the game window, repainted while a dialog is moved
    Config config;

    // The translation of a string-table key; the key itself when there is no table.
    std::string text(const std::string& key) const;
    // The computer identity made current from the identity store and the system: kept in
    // *computerId, or made afresh each time when there is none.
    std::string computerIdText() const;
};
