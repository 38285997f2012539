// Configuration from the environment over the build defaults.
#include "net/Config.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "BuildConfig.h"

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ASCII letters and digits by byte value (std::isalnum would follow the locale), '.', '-', '_'.
bool isHostNameByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' || c == '_';
}

bool isPort(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

void hostSetting(Config& c, const EnvironmentLookup& environment, const char* name, std::string& host,
                 const char* fallback)
{
    const char* value = environment ? environment(name) : nullptr;
    if (!value) {
        host = fallback;
        return;
    }
    if (isValidHost(value)) {
        host = value;
        return;
    }
    const std::string why = std::string(name) + " is not a host name[:port]: '" + value + "'";
    c.warnings.push_back(why + "; the online functions are off");
    if (c.offReason.empty()) c.offReason = why;
}
}  // namespace

bool parseScrambleKey(std::string_view hex, std::array<uint8_t, 8>& key)
{
    if (hex.size() != 16) return false;
    std::array<uint8_t, 8> bytes{};
    for (size_t i = 0; i < 8; ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    key = bytes;
    return true;
}

bool isValidHost(std::string_view host)
{
    std::string_view name = host;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        const std::string_view rest = host.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && isPort(rest.substr(1));
    }
    const size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        if (!isPort(port)) return false;
    }
    if (name.empty() || name.size() > 253) return false;
    for (char c : name)
        if (!isHostNameByte(static_cast<unsigned char>(c))) return false;
    return true;
}

Config loadConfig(const EnvironmentLookup& environment)
{
    Config c;
    hostSetting(c, environment, "KRUGLAUF_SCORE_HOST", c.scoreHost, KRUGLAUF_DEFAULT_SCORE_HOST);
    hostSetting(c, environment, "KRUGLAUF_WEB_HOST", c.webHost, KRUGLAUF_DEFAULT_WEB_HOST);
    hostSetting(c, environment, "KRUGLAUF_REDIRECT_HOST", c.redirectHost, KRUGLAUF_DEFAULT_REDIRECT_HOST);
    if (!c.online()) {
        c.scoreHost.clear();
        c.webHost.clear();
        c.redirectHost.clear();
    }
    parseScrambleKey(KRUGLAUF_DEFAULT_SCRAMBLE_KEY, c.scrambleKey);
    const char* key = environment ? environment("KRUGLAUF_SCRAMBLE_KEY") : nullptr;
    if (key && !parseScrambleKey(key, c.scrambleKey))
        c.warnings.push_back("KRUGLAUF_SCRAMBLE_KEY is not 16 hex digits; the built-in key is used");
    return c;
}

Config environmentConfig()
{
    Config c = loadConfig([](const char* name) { return std::getenv(name); });
    for (const std::string& line : c.warnings) std::fprintf(stderr, "kruglauf: %s\n", line.c_str());
    return c;
}
