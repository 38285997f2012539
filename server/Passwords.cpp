// Argon2id hashes with libsodium's string format, and random tokens.
#include "server/Passwords.h"

#include <sodium.h>

// Wraps libsodium's password hashing, random bytes and digests in std::string results. sodium_init
// has to succeed before the rest is used; it returns 1 when already started, which counts as
// success.
bool initCrypto() { return sodium_init() >= 0; }

std::optional<std::string> PasswordHasher::hash(std::string_view password) const
{
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), limits_.ops, limits_.memBytes) != 0)
        return std::nullopt;
    return std::string(out);
}

bool PasswordHasher::verify(const std::string& encoded, std::string_view password) const
{
    // crypto_pwhash_STRBYTES counts the closing zero, so an encoded hash is always shorter; an
    // empty or longer string is a mismatch before libsodium sees it.
    if (encoded.empty() || encoded.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(encoded.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(const std::string& encoded) const
{
    // libsodium answers -1 for a string it cannot parse, so that asks for a new hash too.
    return crypto_pwhash_str_needs_rehash(encoded.c_str(), limits_.ops, limits_.memBytes) != 0;
}

namespace {
std::string hex(const unsigned char* bytes, size_t n)
{
    std::string out(2 * n + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    // sodium_bin2hex also writes a closing zero: 32 bytes need 65 characters, and dropping the
    // last leaves 64.
    out.pop_back();
    return out;
}
}  // namespace

std::string randomToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return hex(bytes, sizeof bytes);
}

std::string tokenHash(std::string_view token)
{
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(digest, sizeof digest);
}

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(digest, sizeof digest);
}
