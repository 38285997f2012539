// Settings reads and writes with silent defaults.
#include "platform/SettingsStore.h"

#include "platform/KeyValueStore.h"

// Named reads and writes check open_ before touching store_, so a null or unopened store is never
// dereferenced. Open must succeed first, and again after setStore, which clears open_.
bool SettingsStore::Open()
{
    open_ = store_ != nullptr && store_->open();
    return open_;
}

namespace {
uint32_t dwordOf(const std::optional<KeyValueStore::Value>& value) { return KeyValueStore::dwordOf(value); }
KeyValueStore::Value dwordValue(uint32_t value) { return KeyValueStore::dword(value); }
}  // namespace

uint32_t SettingsStore::ReadDword(const std::string& name)
{
    if (!open_) return 0;
    return dwordOf(store_->read(name));
}

std::optional<uint32_t> SettingsStore::FindDword(const std::string& name)
{
    if (!open_) return std::nullopt;
    const auto value = store_->read(name);
    // Checked before dwordOf, which would turn absent or oversized data into a plain 0; an empty
    // value still passes and reads as 0.
    if (!value || value->bytes.size() > 4) return std::nullopt;
    return dwordOf(value);
}

uint32_t SettingsStore::read(const Setting& setting)
{
    // A stored 0 wins over the default: autoPause saved as 0 reads 0, but missing or five bytes
    // long it reads 1.
    return FindDword(setting.name).value_or(setting.absent);
}

std::optional<std::string> SettingsStore::ReadString(const std::string& name)
{
    if (!open_) return std::nullopt;
    const auto value = store_->read(name);
    if (!value || value->bytes.size() > kMaxStringBytes) return std::nullopt;
    const size_t zero = value->bytes.find('\0');
    // Without a zero byte, find gives npos and substr keeps the whole text.
    return value->bytes.substr(0, zero);
}

bool SettingsStore::WriteDword(const std::string& name, uint32_t value)
{
    if (!open_) return false;
    return store_->write(name, dwordValue(value));
}

bool SettingsStore::AddDword(const std::string& name, uint32_t delta)
{
    if (!open_) return false;
    return store_->addDword(name, delta);
}

bool SettingsStore::WriteString(const std::string& name, const std::string& text)
{
    if (!open_) return false;
    return store_->write(name, KeyValueStore::Value{KeyValueStore::Type::String, text});
}

std::optional<std::string> SettingsStore::takeProblem()
{
    // Tests store_, not open_, so a store that failed to open can still be asked why.
    if (!store_) return std::nullopt;
    return store_->takeProblem();
}
