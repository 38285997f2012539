// Addresses and ranges of them (CIDR), and the client behind trusted proxies.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

// An IPv4 or IPv6 address; IPv4 is kept as IPv4-mapped IPv6 so that one comparison serves both.
struct IpAddress {
    std::array<uint8_t, 16> bytes{};
    static std::optional<IpAddress> parse(std::string_view text);
    static std::optional<IpAddress> fromSockaddr(const sockaddr* address);
    bool isV4() const;
    std::string str() const;  // "192.0.2.1", "2001:db8::1"
    bool operator==(const IpAddress&) const = default;
};

class AddressRanges {
public:
    // "10.0.0.0/8,::1,192.168.1.5/32": a comma-separated list; false with `error` when malformed.
    static bool parse(std::string_view text, AddressRanges& out, std::string& error);
    bool contains(const IpAddress& address) const;
    bool contains(std::string_view address) const;
    bool empty() const { return ranges_.empty(); }

private:
    struct Range {
        IpAddress base;
        int bits;  // of the 128, IPv4 ranges counted from 96
    };
    std::vector<Range> ranges_;
};

// The address the limits and the log use: the peer itself unless it is a trusted proxy; then the
// last address in X-Forwarded-For that is not a trusted proxy (the nearest hop a proxy of ours
// vouches for). Entries that are not addresses end the walk at the last trusted hop.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const AddressRanges& trusted);
