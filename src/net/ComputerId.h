// The machine's lasting 16-byte identifier, kept in the identity store and sent with every report
// and member request.
#pragma once
#include <array>
#include <cstdint>
#include <string>

class KeyValueStore;
class SystemInfo;

// This program's own key for deriving the computer identity from the machine's identifier. It is
// no secret: it only makes the identity specific to this program, so that the machine's own
// identifier never leaves the machine.
constexpr std::array<uint8_t, 16> kComputerIdKey = {0xEF, 0xFD, 0x61, 0x38, 0x76, 0xF3, 0x2A, 0xF7,
                                                    0x94, 0x9B, 0x2A, 0xD4, 0x86, 0xA3, 0xFB, 0x56};

// Laid out as a GUID: a 32-bit and two 16-bit numbers (little-endian), then 8 single bytes.
struct ComputerId {
    std::array<uint8_t, 16> bytes{};
};

// Makes `id` the machine's identity: derived from the machine's own identifier
// when the system has one (the same for every user of the machine), else the stored "ID". The
// stored "ID" is kept up either way as the fallback: a new random one is created and stored when
// none of the right size is stored. An unusable store leaves the stored part, and `id`, as they were.
void EnsureComputerId(ComputerId& id, KeyValueStore* store, SystemInfo* system = nullptr);

// HMAC-SHA-256 of the machine identifier under kComputerIdKey, cut to 16 bytes, with the
// version-4 GUID marks.
ComputerId DeriveComputerId(const std::array<uint8_t, 16>& machineId);

// Upper-case GUID text without braces, e.g. 12345678-1234-5678-0123-456789ABCDEF.
std::string FormatComputerId(const ComputerId& id);

// 16 fresh random bytes with the version-4 GUID marks.
ComputerId NewComputerId();
