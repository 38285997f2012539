// SHA-256 and HMAC-SHA-256, for deriving the computer identity from the machine's own identifier.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(std::string_view bytes);
Sha256Digest HmacSha256(std::string_view key, std::string_view message);
