// Run-time configuration of the online services: the three publisher hosts and the score scramble
// key, taken from the environment with the build's defaults behind them.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <vector>

struct Config {
    std::string scoreHost;     // "name", "name:port", "[v6]:port", each maybe after "https://"
    std::string webHost;
    std::string redirectHost;
    std::array<uint8_t, 8> scrambleKey{};
    // Set when a host variable is malformed: the online functions are off for the run (the hosts
    // are then empty), and this says why.
    std::string offReason;
    // One line for every malformed variable, to be shown once.
    std::vector<std::string> warnings;

    bool online() const { return offReason.empty(); }
};

// name -> value, or null when the variable is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// KRUGLAUF_SCORE_HOST, KRUGLAUF_WEB_HOST, KRUGLAUF_REDIRECT_HOST and KRUGLAUF_SCRAMBLE_KEY from
// `environment` over the build defaults. A malformed (or empty) host is not used and turns the
// online functions off, so that a typo never sends a player's login to the built-in host; a
// malformed key is not used and the build's key stays.
Config loadConfig(const EnvironmentLookup& environment);

// The configuration of the real environment; its warnings go to stderr.
Config environmentConfig();

// Exactly 16 hexadecimal digits (either case) into 8 bytes; false leaves `key` unchanged.
bool parseScrambleKey(std::string_view hex, std::array<uint8_t, 8>& key);

// A host name (dot-separated labels of letters, digits, '-' and '_', no label starting or ending
// with '-'), a dotted IPv4 address or a bracketed IPv6 address, optionally followed by ":port"
// (1-65535), the whole optionally prefixed by "https://". A name whose last label is a number must
// be a whole IPv4 address.
bool isValidHost(std::string_view host);

// A valid host value taken apart: whether it asks for TLS, and the name or address with its port.
struct HostParts {
    bool tls = false;
    std::string_view authority;
};
HostParts splitHost(std::string_view host);
