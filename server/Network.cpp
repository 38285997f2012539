// Addresses, ranges and the forwarded client.
#include "server/Network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

// IPv4 is tried first and stored in the last four bytes, after ten zero bytes and two of FF. The
// mapped IPv6 spelling of the same address yields the same bytes, so the two compare equal.
std::optional<IpAddress> IpAddress::parse(std::string_view text)
{
    // 45 characters is the longest text form of an IPv6 address. The view is then copied because
    // inet_pton needs a terminated string.
    if (text.empty() || text.size() > 45) return std::nullopt;
    const std::string s(text);
    IpAddress a;
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        a.bytes[10] = a.bytes[11] = 0xFF;
        std::memcpy(a.bytes.data() + 12, &v4, 4);
        return a;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
        std::memcpy(a.bytes.data(), &v6, 16);
        return a;
    }
    return std::nullopt;
}

// The socket structures hold addresses in network order, most significant byte first, which the
// prefix comparison in contains() depends on. Null and other families, such as local sockets, give
// no address.
std::optional<IpAddress> IpAddress::fromSockaddr(const sockaddr* address)
{
    if (!address) return std::nullopt;
    IpAddress a;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        a.bytes[10] = a.bytes[11] = 0xFF;
        std::memcpy(a.bytes.data() + 12, &in->sin_addr, 4);
        return a;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::memcpy(a.bytes.data(), &in6->sin6_addr, 16);
        return a;
    }
    return std::nullopt;
}

bool IpAddress::isV4() const
{
    for (int i = 0; i < 10; ++i)
        if (bytes[i]) return false;
    return bytes[10] == 0xFF && bytes[11] == 0xFF;
}

std::string IpAddress::str() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (isV4())
        inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    return text;
}

// The list is emptied first and filled item by item, so after a failure it holds the ranges before
// the bad one and must not be used.
bool AddressRanges::parse(std::string_view text, AddressRanges& out, std::string& error)
{
    out.ranges_.clear();
    size_t p = 0;
    // The test is <= so that an empty text or a trailing comma still yields one empty item, which
    // is then refused as no address. After the last item p is one past the size and the loop ends.
    while (p <= text.size()) {
        size_t end = text.find(',', p);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(p, end - p);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        const size_t slash = item.find('/');
        const auto base = IpAddress::parse(item.substr(0, slash));
        if (!base) return error = "not an address: \"" + std::string(item) + "\"", false;
        const int width = base->isV4() ? 32 : 128;
        int bits = width;
        if (slash != std::string_view::npos) {
            const std::string_view digits = item.substr(slash + 1);
            // Three digits at most keep bits far from overflow before it is compared with the
            // width.
            if (digits.empty() || digits.size() > 3) return error = "not a prefix length in \"" + std::string(item) + "\"", false;
            bits = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return error = "not a prefix length in \"" + std::string(item) + "\"", false;
                bits = bits * 10 + (c - '0');
            }
            if (bits > width) return error = "prefix longer than the address in \"" + std::string(item) + "\"", false;
        }
        // An IPv4 prefix also has to cover the 96 bits of the mapped form: /8 is stored as 104,
        // and /0 as 96, which matches every IPv4 address and no other IPv6 one.
        out.ranges_.push_back({*base, bits + (width == 32 ? 96 : 0)});
        p = end + 1;
    }
    return true;
}

bool AddressRanges::contains(const IpAddress& a) const
{
    for (const auto& r : ranges_) {
        int bits = r.bits;
        size_t i = 0;
        for (; bits >= 8; bits -= 8, ++i)
            if (a.bytes[i] != r.base.bytes[i]) break;
        // Eight or more bits left means the loop stopped at a differing byte.
        if (bits >= 8) continue;
        // Must come before the masked comparison: after a full 128-bit match i is 16, past the end
        // of the array.
        if (bits == 0) return true;
        // An IPv4 /20 is 116 bits: 14 whole bytes, then 4 bits under the mask F0. Bits of the base
        // beyond the prefix are ignored, so the base may be any address in the range.
        const auto mask = static_cast<uint8_t>(0xFF << (8 - bits));
        if ((a.bytes[i] & mask) == (r.base.bytes[i] & mask)) return true;
    }
    return false;
}

bool AddressRanges::contains(std::string_view address) const
{
    const auto a = IpAddress::parse(address);
    return a && contains(*a);
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const AddressRanges& trusted)
{
    // Any client can write the header, so it counts only when the peer is a listed proxy.
    if (trusted.empty() || !trusted.contains(peer)) return peer;
    std::string client = peer;
    // One header may list several hops, and several headers may each list some: walk all from the end.
    std::vector<std::string> hops;
    for (const auto& header : forwardedFor) {
        size_t p = 0;
        while (p <= header.size()) {
            size_t end = header.find(',', p);
            if (end == std::string::npos) end = header.size();
            std::string hop = header.substr(p, end - p);
            const size_t b = hop.find_first_not_of(" \t"), e = hop.find_last_not_of(" \t");
            hops.push_back(b == std::string::npos ? "" : hop.substr(b, e - b + 1));
            p = end + 1;
        }
    }
    // With hops A, B, P and P trusted, the walk passes P and stops at B; A is merely B's claim.
    // The client is set before the trust test, so if all hops are trusted the first one listed is
    // returned. An empty entry does not parse and ends the walk too.
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        const auto a = IpAddress::parse(*it);
        if (!a) break;
        client = a->str();
        if (!trusted.contains(*a)) break;
    }
    return client;
}
