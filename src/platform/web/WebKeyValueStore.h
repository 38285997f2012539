// Settings and the computer identity in the page's localStorage: one entry per value, under a
// prefix of its own per store, typed like the desktop's file ("dword:", "string:", "binary:"
// followed by the bytes as hexadecimal).
#pragma once
#include <string>

#include "platform/KeyValueStore.h"

class WebKeyValueStore : public KeyValueStore {
public:
    explicit WebKeyValueStore(std::string prefix) : prefix_(std::move(prefix)) {}
    // False when the browser refuses storage (private mode, disabled): reads and writes then fail.
    bool open() override;
    std::optional<Value> read(const std::string& name) override;
    bool write(const std::string& name, const Value& value) override;

    // The stored text of a value and its reading; a text that does not parse reads as absent.
    static std::string encode(const Value& value);
    static std::optional<Value> decode(const std::string& text);

private:
    std::string prefix_;
    bool open_ = false;
};
