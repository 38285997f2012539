// Configuration from the environment over the build defaults.
#include "net/Config.h"

#include <cstdio>
#include <cstdlib>

#include "BuildConfig.h"
#include "platform/ShownText.h"

namespace {
// Gives -1 for any other character, since 0 is itself a digit value; parseScrambleKey tests for a
// negative result.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ASCII letters and digits by byte value (std::isalnum would follow the locale), '-', '_'.
bool isLabelByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

// True for an empty text as well, so callers that need at least one character check for that
// themselves.
bool allOf(std::string_view s, bool (*test)(unsigned char))
{
    for (char c : s)
        if (!test(static_cast<unsigned char>(c))) return false;
    return true;
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A decimal number without leading zeros, at most `max`.
bool isNumber(std::string_view digits, unsigned max)
{
    // Five digits hold at most 99999, so the sum below cannot overflow, and 65535 still fits the
    // length.
    if (digits.empty() || digits.size() > 5 || !allOf(digits, isDigit)) return false;
    // "0" alone passes, "010" does not: some resolvers read a leading zero as octal.
    if (digits.size() > 1 && digits.front() == '0') return false;
    unsigned value = 0;
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value <= max;
}

// isNumber accepts a plain "0", so port 0 has to be excluded here.
bool isPort(std::string_view digits) { return isNumber(digits, 65535) && digits != "0"; }

bool isIpv4(std::string_view s)
{
    for (int part = 0; part < 4; ++part) {
        const size_t dot = s.find('.');
        // A dot must follow each of the first three parts and not the fourth: "1.2.3" fails at
        // part 2, "1.2.3.4.5" at part 3.
        if ((dot == std::string_view::npos) != (part == 3)) return false;
        if (!isNumber(s.substr(0, dot), 255)) return false;
        s = part == 3 ? std::string_view() : s.substr(dot + 1);
    }
    return true;
}

// Up to eight groups of one to four hex digits, at most one "::" standing for the missing ones,
// the last two groups maybe written as an IPv4 address.
bool isIpv6(std::string_view s)
{
    int groups = 0;
    bool gap = false;
    size_t i = 0;
    // A leading "::" is taken before the loop, which would refuse the empty part in front of it. A
    // single leading ':' still gets there and fails.
    if (s.substr(0, 2) == "::") {
        gap = true;
        i = 2;
        if (i == s.size()) return true;
    }
    while (true) {
        const size_t colon = s.find(':', i);
        const std::string_view part = s.substr(i, colon == std::string_view::npos ? std::string_view::npos : colon - i);
        if (colon == std::string_view::npos && part.find('.') != std::string_view::npos) {
            if (!isIpv4(part)) return false;
            groups += 2;
            break;
        }
        if (part.empty() || part.size() > 4 || !allOf(part, isHex)) return false;
        ++groups;
        if (colon == std::string_view::npos) break;
        i = colon + 1;
        if (i == s.size()) return false;  // one trailing ':'
        // `i` is just past one colon, so a second one here is the gap. For "1::" the text then
        // ends, which is allowed; in "1:::2" the next part is empty and is refused.
        if (s[i] == ':') {
            if (gap) return false;
            gap = true;
            if (++i == s.size()) break;
        }
    }
    // The gap stands for at least one group, leaving room for seven written ones; without it all
    // eight must be there.
    return gap ? groups <= 7 : groups == 8;
}

bool isHostName(std::string_view name)
{
    if (name.empty() || name.size() > 253) return false;
    std::string_view last;
    for (std::string_view rest = name;;) {
        const size_t dot = rest.find('.');
        last = rest.substr(0, dot);
        // The empty-label test also refuses "a..b" and a trailing dot, and it must come before
        // front() and back().
        if (last.empty() || last.size() > 63 || !allOf(last, isLabelByte) || last.front() == '-' || last.back() == '-')
            return false;
        if (dot == std::string_view::npos) break;
        rest = rest.substr(dot + 1);
    }
    // "10.1" or "0" would be taken as an address by the resolver, not as a name.
    return !allOf(last, isDigit) || isIpv4(name);
}

void hostSetting(Config& c, const EnvironmentLookup& environment, const char* name, std::string& host,
                 const char* fallback)
{
    const char* value = environment ? environment(name) : nullptr;
    // Only an unset variable takes the build default, which is not checked here. One set to an
    // empty text goes on to isValidHost and fails.
    if (!value) {
        host = fallback;
        return;
    }
    if (isValidHost(value)) {
        host = value;
        return;
    }
    const std::string why = std::string(name) + " is not a host name[:port]: '" + shownText(value) + "'";
    c.warnings.push_back(why + "; the online functions are off");
    // The first malformed host gives the reason, while each one adds its own warning. A non-empty
    // reason is what makes online() false.
    if (c.offReason.empty()) c.offReason = why;
}
}  // namespace

bool parseScrambleKey(std::string_view hex, std::array<uint8_t, 8>& key)
{
    if (hex.size() != 16) return false;
    // Decoded into a local array first, so a bad digit near the end cannot leave `key` half
    // written.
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

// The prefix is matched in lower case only. `authority` is a view into the caller's text and must
// not outlive it.
HostParts splitHost(std::string_view host)
{
    constexpr std::string_view kTls = "https://";
    if (host.substr(0, kTls.size()) == kTls) return HostParts{true, host.substr(kTls.size())};
    return HostParts{false, host};
}

bool isValidHost(std::string_view value)
{
    const std::string_view host = splitHost(value).authority;
    // An IPv6 address contains colons, so the brackets mark where it ends and a port may begin, as
    // in "[::1]:8080".
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos || !isIpv6(host.substr(1, close - 1))) return false;
        const std::string_view rest = host.substr(close + 1);
        return rest.empty() || (rest.front() == ':' && isPort(rest.substr(1)));
    }
    const size_t colon = host.find(':');
    // Splits at the first colon, so an unbracketed "::1" fails on its port ":1", and "name:" on an
    // empty one.
    if (colon != std::string_view::npos && !isPort(host.substr(colon + 1))) return false;
    return isHostName(host.substr(0, colon));
}

Config loadConfig(const EnvironmentLookup& environment)
{
    Config c;
    hostSetting(c, environment, "KRUGLAUF_SCORE_HOST", c.scoreHost, KRUGLAUF_DEFAULT_SCORE_HOST);
    hostSetting(c, environment, "KRUGLAUF_WEB_HOST", c.webHost, KRUGLAUF_DEFAULT_WEB_HOST);
    hostSetting(c, environment, "KRUGLAUF_REDIRECT_HOST", c.redirectHost, KRUGLAUF_DEFAULT_REDIRECT_HOST);
    // Runs after all three lookups, because one malformed host also drops the valid ones.
    if (!c.online()) {
        c.scoreHost.clear();
        c.webHost.clear();
        c.redirectHost.clear();
    }
    // The build's key goes in first: a failed parse of the variable leaves the key as it is, which
    // keeps this one.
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
