// Named 32-bit numbers, strings and byte strings under one key: the settings and the computer identity.
#pragma once
#include <cstdint>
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
    // Adds `delta` (32-bit wrap-around) to the number stored at this moment, read as dwordOf
    // reads it, as update does.
    virtual bool addDword(const std::string& name, uint32_t delta)
    {
        return update(name, [delta](const std::optional<Value>& current) { return dword(dwordOf(current) + delta); });
    }
    // Why changes cannot be kept, once, for the player; a store that writes behind its callers
    // learns of it later than the write that failed.
    virtual std::optional<std::string> takeProblem() { return std::nullopt; }

    // A value as a little-endian 32-bit number: data up to 4 bytes zero-extended; 0 when absent
    // or longer.
    static uint32_t dwordOf(const std::optional<Value>& value)
    {
        if (!value || value->bytes.size() > 4) return 0;
        uint32_t v = 0;
        for (size_t i = value->bytes.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(value->bytes[i]);
        return v;
    }
    static Value dword(uint32_t value)
    {
        Value v;
        v.type = Type::Dword;
        for (int i = 0; i < 4; ++i) v.bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return v;
    }
};
