// The program's persistent settings (named in platform/Settings.h) over a key-value store; every
// failed read gives the default; why changes cannot be kept is told once (takeProblem).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Settings.h"

class KeyValueStore;

class SettingsStore {
public:
    static constexpr size_t kMaxStringBytes = 1024;

    explicit SettingsStore(KeyValueStore* store = nullptr) : store_(store) {}
    virtual ~SettingsStore() = default;

    // Chooses the backing store (before Open); null leaves the settings unusable.
    void setStore(KeyValueStore* store)
    {
        store_ = store;
        open_ = false;
    }
    // True when the store could be opened; otherwise reads give defaults and writes fail.
    bool Open();
    bool isOpen() const { return open_; }

    // The value as a little-endian 32-bit number, whatever its stored type; 0 when the store is
    // not open, the value is absent or its data is longer than 4 bytes (shorter data is
    // zero-extended).
    uint32_t ReadDword(const std::string& name);
    // The same, but none (instead of 0) when the value is absent or cannot be read, for settings
    // whose default is not 0.
    std::optional<uint32_t> FindDword(const std::string& name);
    // The value's bytes up to the first zero byte, whatever its stored type; none when the store
    // is not open, the value is absent or its data is longer than 1024 bytes.
    std::optional<std::string> ReadString(const std::string& name);
    bool WriteDword(const std::string& name, uint32_t value);
    // Adds `delta` (32-bit wrap-around) to the number stored at this very moment, read as
    // ReadDword reads it, in one step: two running copies that each add their share both count.
    bool AddDword(const std::string& name, uint32_t delta);
    // Stores the text without a terminating zero.
    bool WriteString(const std::string& name, const std::string& text);
    // Why the settings cannot be saved, the first time it is known; none after that.
    std::optional<std::string> takeProblem();

    // A setting of the table: its number, or its `absent` value when it is absent or cannot be
    // read; a switch reads as on unless it is stored as 0.
    uint32_t read(const Setting& setting);
    bool readSwitch(const Setting& setting) { return read(setting) != 0; }
    bool write(const Setting& setting, uint32_t value) { return WriteDword(setting.name, value); }

private:
    KeyValueStore* store_;
    bool open_ = false;
};
