// Computer identity: read once per call from the identity store, created there on first use.
#include "net/ComputerId.h"

#include <cstdio>
#include <random>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sodium.h>
#endif

#include "platform/KeyValueStore.h"
#include "platform/SystemInfo.h"

namespace {
const char* const kValueName = "ID";

void markVersion4(ComputerId& id)
{
    id.bytes[7] = static_cast<uint8_t>((id.bytes[7] & 0x0F) | 0x40);  // version 4 (high nibble of the third number)
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

// getentropy rather than getrandom: the browser build's C library has only the former. It fills
// at most 256 bytes a call.
bool fillRandom(uint8_t* out, size_t n)
{
    for (size_t done = 0; done < n;) {
        const size_t piece = n - done < 256 ? n - done : 256;
        if (getentropy(out + done, piece) != 0) return false;
        done += piece;
    }
    return true;
}
}  // namespace

ComputerId NewComputerId()
{
    ComputerId id;
    if (!fillRandom(id.bytes.data(), id.bytes.size())) {
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<uint8_t>(device());
    }
    markVersion4(id);
    return id;
}

namespace {
void ensureStored(ComputerId& id, KeyValueStore* store)
{
    if (!store || !store->open()) return;
    const auto stored = store->read(kValueName);
    // Only a value of exactly 16 bytes is an identifier; a shorter one would leave part of the
    // previous value in place, so it is replaced like a longer one.
    if (stored && stored->bytes.size() == 16) {
        for (size_t i = 0; i < 16; ++i) id.bytes[i] = static_cast<uint8_t>(stored->bytes[i]);
        return;
    }
    const ComputerId fresh = NewComputerId();
    id = fresh;
    // A failed write keeps the new value for this run; the next call makes another one.
    store->write(kValueName, KeyValueStore::Value{KeyValueStore::Type::Binary,
                                                  std::string(fresh.bytes.begin(), fresh.bytes.end())});
}
}  // namespace

#ifndef __EMSCRIPTEN__
// A page has no machine identifier (its system gives none), so only the desktop derives one.
ComputerId DeriveComputerId(const std::array<uint8_t, 16>& machineId)
{
    // The key is shorter than a block: the streaming form takes it as it is, as HMAC defines.
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, kComputerIdKey.data(), kComputerIdKey.size());
    crypto_auth_hmacsha256_update(&state, machineId.data(), machineId.size());
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    ComputerId id;
    for (size_t i = 0; i < id.bytes.size(); ++i) id.bytes[i] = mac[i];
    markVersion4(id);
    return id;
}
#endif

void EnsureComputerId(ComputerId& id, KeyValueStore* store, SystemInfo* system)
{
    // The stored value is kept up (created, repaired) in every case, so that it is there should the
    // machine's identifier go away; where the identifier exists it names the machine instead.
    ensureStored(id, store);
#ifndef __EMSCRIPTEN__
    if (system) {
        if (const auto machine = system->machineId()) id = DeriveComputerId(*machine);
    }
#else
    (void)system;
#endif
}

std::string FormatComputerId(const ComputerId& id)
{
    const auto& b = id.bytes;
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return text;
}

