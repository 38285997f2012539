// Named 32-bit numbers, strings and byte strings under one key: the settings and the computer identity.
#pragma once
#include <functional>
#include <optional>
#include <string>

class KeyValueStore {
public:
    enum class Type { Dword, String, Binary };
    struct Value {
        Type type = Type::Binary;
        std::string bytes;  // Dword: 4 bytes little-endian; String: the text without a terminator
    };

    virtual ~KeyValueStore() = default;
    // Creates or opens the key; false when the store cannot be used (reads then fail, writes too).
    virtual bool open() = 0;
    virtual std::optional<Value> read(const std::string& name) = 0;
    // Atomic per write: a failed write leaves every value stored before intact.
    virtual bool write(const std::string& name, const Value& value) = 0;
    // Replaces a value by what `change` makes of the one stored at this moment (none when
    // absent), as one step that other writers of the same store cannot split. The file store
    // reads the file anew for it, so another running copy's latest value is the one changed.
    using Change = std::function<Value(const std::optional<Value>& current)>;
    virtual bool update(const std::string& name, const Change& change) { return write(name, change(read(name))); }
};
