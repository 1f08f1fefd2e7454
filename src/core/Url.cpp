/*
 * Encodes and decodes URL components and checks http(s) addresses by scanning their text, without
 * any network access. http_scheme_length is the shared first step of both address checks: its
 * result says where the host begins, and 0 ends the check. parse_origin also uses it to tell the
 * two schemes apart when it builds its normalized copy.
 */
#include "core/Url.h"

#include "core/Decimal.h"
#include "core/Text.h"
#include "core/Utf8.h"

#include <cctype>

namespace kelvarin {

namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Bytes from 0x80 up may be negative as plain char, and shifting one would index outside kHex.
    auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string url_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      // Skips both digits, so decoded output is not decoded again: "%2541" gives "%41".
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  // Checked after all bytes are joined, because one character may span several escapes, as
  // "%C3%A9" does.
  return utf8_lossy(bytes);
}

size_t http_scheme_length(std::string_view url) {
  auto starts_with_nocase = [&](std::string_view prefix) {
    return url.size() >= prefix.size() && ascii_iequals(url.substr(0, prefix.size()), prefix);
  };
  if (starts_with_nocase("http://")) return 7;
  if (starts_with_nocase("https://")) return 8;
  return 0;
}

bool is_plain_http_url(std::string_view url) {
  const size_t scheme = http_scheme_length(url);
  // A bare scheme is refused here, which also keeps the index below in range.
  if (scheme == 0 || scheme == url.size()) return false;
  if (std::string_view("/?#\\:@").find(url[scheme]) != std::string_view::npos) return false;
  // Must precede the loop, where ill-formed bytes would read as U+FFFD and pass.
  if (!is_valid_utf8(url)) return false;
  for (size_t i = 0; i < url.size();) {
    const char32_t c = next_code_point(url, i);
    // Compares code points, not bytes, since 0x80 to 0x9F also occur inside ordinary characters
    // such as U+00C9 (C3 89).
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

std::string_view url_without_query(std::string_view url) {
  auto end = url.find_first_of("?#");
  return end == std::string_view::npos ? url : url.substr(0, end);
}

std::optional<std::string> parse_origin(std::string_view text) {
  size_t scheme = http_scheme_length(text);
  if (scheme == 0) return std::nullopt;
  std::string_view rest = text.substr(scheme);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  std::string_view host = rest.substr(0, rest.find(':'));
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return std::nullopt;
  // A shorter host means a ":" follows it. The 16-bit type bounds the port at 65535, and the "+"
  // test comes last because a parsed port guarantees there is a character to look at.
  if (host.size() < rest.size()) {
    auto port = parse_unsigned<uint16_t>(rest.substr(host.size() + 1));
    if (!port || *port == 0 || rest[host.size() + 1] == '+') return std::nullopt;
  }
  std::string out(scheme == 8 ? "https://" : "http://");
  out.append(rest);
  return out;
}

}  // namespace kelvarin
