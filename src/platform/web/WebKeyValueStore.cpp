// localStorage entries as typed values.
#include "platform/web/WebKeyValueStore.h"

#include <emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(int, kr_storage_usable, (), { return KR.storageUsable() ? 1 : 0; });
// Returns a malloc'd UTF-8 copy of the entry, or 0 when there is none.
EM_JS(char*, kr_storage_get, (const char* key), {
    const v = KR.storageGet(UTF8ToString(key));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});
EM_JS(int, kr_storage_set, (const char* key, const char* value), {
    return KR.storageSet(UTF8ToString(key), UTF8ToString(value)) ? 1 : 0;
});
// clang-format on

namespace {
constexpr const char* kHex = "0123456789abcdef";

// Accepts only the lowercase digits that encode writes; an uppercase letter gives -1 and makes
// decode reject the entry.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string WebKeyValueStore::encode(const Value& value)
{
    std::string text = value.type == Type::Dword ? "dword:" : value.type == Type::String ? "string:" : "binary:";
    // The bytes are read as unsigned so that one above 0x7F does not become a negative index into
    // kHex. A string value "Hi" ends up as "string:4869".
    for (unsigned char c : value.bytes) {
        text += kHex[c >> 4];
        text += kHex[c & 15];
    }
    return text;
}

// Reads encode's text back, all or nothing: an unknown kind, a missing colon or one bad digit
// gives nullopt, not a partial value. No digits after the colon is a valid, empty value.
std::optional<KeyValueStore::Value> WebKeyValueStore::decode(const std::string& text)
{
    Value value;
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string kind = text.substr(0, colon);
    if (kind == "dword")
        value.type = Type::Dword;
    else if (kind == "string")
        value.type = Type::String;
    else if (kind == "binary")
        value.type = Type::Binary;
    else
        return std::nullopt;
    const size_t digits = text.size() - colon - 1;
    // Each byte takes two digits, and the loop below reads them in pairs.
    if (digits % 2 != 0) return std::nullopt;
    for (size_t i = colon + 1; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        value.bytes += char(hi << 4 | lo);
    }
    return value;
}

bool WebKeyValueStore::open()
{
    open_ = kr_storage_usable() != 0;
    return open_;
}

std::optional<KeyValueStore::Value> WebKeyValueStore::read(const std::string& name)
{
    if (!open_) return std::nullopt;
    char* text = kr_storage_get((prefix_ + name).c_str());
    if (!text) return std::nullopt;
    // A missing entry and one that does not parse both come back as nullopt, so callers cannot
    // tell them apart.
    std::optional<Value> value = decode(text);
    std::free(text);
    return value;
}

bool WebKeyValueStore::write(const std::string& name, const Value& value)
{
    // Until open has succeeded, the page is not called and the write reports failure.
    return open_ && kr_storage_set((prefix_ + name).c_str(), encode(value).c_str()) != 0;
}
