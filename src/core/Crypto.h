#pragma once
// Digests and byte encodings shared by every layer, over OpenSSL's libcrypto.
//
// Thread safety: pure functions (sha256_file reads a file); call from any thread.

#include "core/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;

Sha1Digest sha1(std::string_view bytes);
Sha256Digest sha256(std::string_view bytes);

// Lowercase hexadecimal, two digits a byte.
std::string hex_encode(std::string_view bytes);
template <size_t N>
std::string hex_encode(const std::array<uint8_t, N>& digest) {
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), N));
}
inline std::string sha1_hex(std::string_view bytes) { return hex_encode(sha1(bytes)); }
inline std::string sha256_hex(std::string_view bytes) { return hex_encode(sha256(bytes)); }

// The SHA-256 digest of a file's bytes as 64 lowercase hexadecimal digits, read through one 256 KiB
// buffer (never the whole file at once); "read {path}: {cause}" when the file cannot be read.
// Blocks on the file.
Result<std::string> sha256_file(const std::filesystem::path& file);

// Whether two secrets are equal, in a time that depends only on their lengths (never on where
// they first differ). Texts of different lengths are unequal.
bool constant_time_equal(std::string_view a, std::string_view b);

// Standard Base64 (RFC 4648 alphabet "+/") with "=" padding.
std::string base64_encode(std::string_view bytes);
// Reads standard, padded Base64. Nothing for any other text: a length not a multiple of 4, a
// character outside the alphabet, white space, or padding anywhere but at the end.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace kelvarin
