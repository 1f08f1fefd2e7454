/*
 * Decodes percent escapes in one pass into raw bytes and repairs them as UTF-8 only at the end.
 */
#include "api/streams/UrlDecode.h"

#include "api/streams/TextUtil.h"

namespace kelvarin {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string url_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      // One character may span several escapes: "%C3%A9" gives two bytes that only together form
      // "é". A cut-off "%4" is copied as it stands.
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return streams::utf8_lossy(bytes);
}

}  // namespace kelvarin
