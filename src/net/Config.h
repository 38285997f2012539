// Run-time configuration of the online services: the three publisher hosts and the score scramble
// key, taken from the environment with the build's defaults behind them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct Config {
    std::string scoreHost;     // "name" or "name:port"
    std::string webHost;
    std::string redirectHost;
    std::array<uint8_t, 8> scrambleKey{};
};

// name -> value, or null when the variable is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// KRUGLAUF_SCORE_HOST, KRUGLAUF_WEB_HOST, KRUGLAUF_REDIRECT_HOST and KRUGLAUF_SCRAMBLE_KEY from
// `environment`; an unset, empty or malformed value falls back to the build default.
Config loadConfig(const EnvironmentLookup& environment);

// The process-wide configuration, read from the real environment on first use.
const Config& config();

// Exactly 16 hexadecimal digits (either case) into 8 bytes; false leaves `key` unchanged.
bool parseScrambleKey(std::string_view hex, std::array<uint8_t, 8>& key);

// A host name, IPv4 address or bracketed IPv6 address, optionally followed by ":port" (1-65535).
bool isValidHost(std::string_view host);
