// The machine's lasting 16-byte identifier, kept in the identity store and sent with every report
// and member request.
#pragma once
#include <array>
#include <cstdint>
#include <string>

class KeyValueStore;

// Laid out as a GUID: a 32-bit and two 16-bit numbers (little-endian), then 8 single bytes.
struct ComputerId {
    std::array<uint8_t, 16> bytes{};
};

// The process-wide value; all zero until a read or creation succeeded.
ComputerId& computerId();

// Makes the process-wide value equal to the stored "ID"; creates and stores a new random one when
// none of the right size is stored. An unusable store leaves the value as it was.
void EnsureComputerId(KeyValueStore* store);

// Upper-case GUID text without braces, e.g. 12345678-1234-5678-0123-456789ABCDEF.
std::string FormatComputerId(const ComputerId& id);
std::string FormatComputerId();

// 16 fresh random bytes with the version-4 GUID marks.
ComputerId NewComputerId();
