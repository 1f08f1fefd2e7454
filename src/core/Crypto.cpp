/*
 * Wraps OpenSSL's digests, its constant-time comparison and its base64 block coder for C++
 * strings. The functions share no state. File hashing streams through a fixed buffer, and base64
 * runs in slices because OpenSSL takes int lengths.
 */
#include "core/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace kelvarin {

namespace {

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// EVP_EncodeBlock/DecodeBlock take an int length; larger inputs go through in slices whose sizes
// keep the 3:4 ratio, so the pieces join into the same text.
constexpr size_t kSliceBytes = size_t(3) << 28;

}  // namespace

bool constant_time_equal(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same length from both sides, so the sizes must match first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sha1Digest sha1(std::string_view bytes) {
  Sha1Digest out{};
  SHA1(bytes_of(bytes), bytes.size(), out.data());
  return out;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest out{};
  SHA256(bytes_of(bytes), bytes.size(), out.data());
  return out;
}

Result<std::string> sha256_file(const std::filesystem::path& file) {
  auto u8 = file.u8string();
  const std::string name(reinterpret_cast<const char*>(u8.data()), u8.size());
  // An error number of 0 becomes EIO, so the message still names an error. Clearing errno before
  // the open keeps an older value out of it.
  auto failed = [&](int err) { return Error("read " + name, Error(std::generic_category().message(err ? err : EIO))); };
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return failed(errno);
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return Error("read " + name, Error("no SHA-256"));
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = in.gcount();
    if (n > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
    // The last read, usually a short one, sets both eofbit and failbit. Its bytes are therefore
    // hashed first, and the end of the file is tested before the stream's failure; otherwise a
    // normal end would be reported as an error.
    if (in.eof()) break;
    if (!in) return failed(errno);
  }
  Sha256Digest out{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), out.data(), &length);
  return hex_encode(out);
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type keeps the shifted index within 0 to 15 for bytes from 0x80 up: 0xAF gives
  // "af".
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4 + 1);
  while (!bytes.empty()) {
    // A full slice of 805,306,368 bytes encodes to 1,073,741,824 characters, which still fits an
    // int.
    auto piece = bytes.substr(0, kSliceBytes);
    bytes.remove_prefix(piece.size());
    size_t at = out.size();
    // Four bytes need 8 characters, so the string grows by 9 and is cut back to 8 afterwards.
    out.resize(at + (piece.size() + 2) / 3 * 4 + 1);  // EVP_EncodeBlock adds a NUL
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes_of(piece),
                            static_cast<int>(piece.size()));
    out.resize(at + static_cast<size_t>(n));
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t pad = 0;
  // The length is a multiple of 4 here, so non-empty text has a second-last character. "TQ=="
  // gives a pad of 2: it decodes to 3 bytes, and the final resize leaves the single byte "M".
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  // EVP_DecodeBlock skips white space around its input, so the alphabet is checked here first. An
  // "=" before the final padding fails as well.
  for (size_t i = 0; i + pad < text.size(); ++i)
    if (!is_base64_char(text[i])) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  // Slices of a multiple of 4 characters; only the last may hold padding.
  constexpr size_t kSliceChars = kSliceBytes / 3 * 4;
  while (!text.empty()) {
    auto piece = text.substr(0, kSliceChars);
    text.remove_prefix(piece.size());
    size_t at = out.size();
    out.resize(at + piece.size() / 4 * 3);
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes_of(piece),
                            static_cast<int>(piece.size()));
    if (n < 0) return std::nullopt;
    out.resize(at + static_cast<size_t>(n));
  }
  // EVP_DecodeBlock counts the padding as zero bytes.
  out.resize(out.size() - pad);
  return out;
}

}  // namespace kelvarin
