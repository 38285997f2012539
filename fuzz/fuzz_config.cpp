// Outside text of the online functions: the environment's hosts and scramble key, and typed values
// and URLs through the escaping. Input: NUL-separated fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/Config.h"
#include "net/WebAccess.h"

namespace {
// A URL may only hold printable ASCII and well-formed %XX escapes after canonicalising.
bool canonical(const std::string& url)
{
    for (size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c >= 0x7F) return false;
        if (c == '%' && (i + 2 >= url.size() || !isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                         !isxdigit(static_cast<unsigned char>(url[i + 2]))))
            return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) fields.emplace_back();
        else fields.back() += static_cast<char>(data[i]);
    }
    fields.resize(5);

    const Config c = loadConfig([&](const char* name) -> const char* {
        const std::string n = name;
        if (n == "KRUGLAUF_SCORE_HOST") return fields[0].c_str();
        if (n == "KRUGLAUF_WEB_HOST") return fields[1].c_str();
        if (n == "KRUGLAUF_REDIRECT_HOST") return fields[2].c_str();
        if (n == "KRUGLAUF_SCRAMBLE_KEY") return fields[3].c_str();
        return nullptr;
    });
    // Whatever the environment says, the online functions are off or every host in use is valid.
    if (c.online() && (!isValidHost(c.scoreHost) || !isValidHost(c.webHost) || !isValidHost(c.redirectHost)))
        __builtin_trap();
    if (!c.online()) return 0;

    std::string url;
    const std::string value = ProtectQueryValue(fields[4]);
    if (CanonicalizeUrl("http://" + c.webHost + "/page.asp?user=" + value, url) && !canonical(url)) __builtin_trap();
    std::string small;
    (void)CanonicalizeUrl(fields[4], small, 64);
    if (small.size() > 64) __builtin_trap();
    return 0;
}
