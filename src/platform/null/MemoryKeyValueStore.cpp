// In-memory key-value store used by tests.
#include "platform/null/MemoryKeyValueStore.h"

// Searches a vector of name and value pairs from the front. write() replaces a value in place or
// appends a pair, so it adds no duplicate name; `writable` off fails only write().
std::optional<KeyValueStore::Value> MemoryKeyValueStore::read(const std::string& name)
{
    if (!usable) return std::nullopt;
    for (const auto& [key, value] : values)
        if (key == name) return value;
    return std::nullopt;
}

bool MemoryKeyValueStore::write(const std::string& name, const Value& value)
{
    if (!usable || !writable) return false;
    for (auto& [key, stored] : values) {
        if (key == name) {
            stored = value;
            return true;
        }
    }
    values.emplace_back(name, value);
    return true;
}
