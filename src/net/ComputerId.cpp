// Computer identity: read once per call from the identity store, created there on first use.
#include "net/ComputerId.h"

#include <cstdio>
#include <random>
#include <sys/random.h>

#include "platform/KeyValueStore.h"

namespace {
const char* const kValueName = "ID";

bool fillRandom(uint8_t* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}
}  // namespace

ComputerId& computerId()
{
    static ComputerId id;
    return id;
}

ComputerId NewComputerId()
{
    ComputerId id;
    if (!fillRandom(id.bytes.data(), id.bytes.size())) {
        std::random_device device;
        for (auto& b : id.bytes) b = static_cast<uint8_t>(device());
    }
    id.bytes[7] = static_cast<uint8_t>((id.bytes[7] & 0x0F) | 0x40);  // version 4 (high nibble of the third number)
    id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

void EnsureComputerId(KeyValueStore* store)
{
    if (!store || !store->open()) return;
    const auto stored = store->read(kValueName);
    // Only a value of exactly 16 bytes is an identifier; a shorter one would leave part of the
    // previous value in place, so it is replaced like a longer one.
    if (stored && stored->bytes.size() == 16) {
        for (size_t i = 0; i < 16; ++i) computerId().bytes[i] = static_cast<uint8_t>(stored->bytes[i]);
        return;
    }
    const ComputerId fresh = NewComputerId();
    computerId() = fresh;
    // A failed write keeps the new value for this run; the next call makes another one.
    store->write(kValueName, KeyValueStore::Value{KeyValueStore::Type::Binary,
                                                  std::string(fresh.bytes.begin(), fresh.bytes.end())});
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

std::string FormatComputerId() { return FormatComputerId(computerId()); }
