// Password hashes (Argon2id through libsodium) and the random tokens of sessions and resets.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Argon2id cost. The default is 3 passes over 64 MiB: about a tenth of a second on one core of
// the reference machine, so that a guessed password costs an attacker as much, while one
// registration still takes a fraction of a second and a server with N cores verifies about
// 10 N logins a second.
struct HashLimits {
    unsigned long long ops = 3;
    size_t memBytes = size_t{64} << 20;
};

// libsodium's start-up; false when it cannot start (the server then refuses to run).
bool initCrypto();

class PasswordHasher {
public:
    explicit PasswordHasher(HashLimits limits = {}) : limits_(limits) {}
    // The encoded hash with its salt and limits; nullopt when memory ran out.
    std::optional<std::string> hash(std::string_view password) const;
    bool verify(const std::string& encoded, std::string_view password) const;
    // True when `encoded` was made with other limits than the current ones.
    bool needsRehash(const std::string& encoded) const;
    const HashLimits& limits() const { return limits_; }

private:
    HashLimits limits_;
};

// 32 random bytes as 64 hex digits.
std::string randomToken();
// The hex BLAKE2b hash of a token: what the store keeps instead of the token.
std::string tokenHash(std::string_view token);
// SHA-256 in hexadecimal: the digest the prize draw and the audit publish, so anyone can recompute it.
std::string sha256Hex(std::string_view bytes);
