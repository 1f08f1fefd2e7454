#include "model/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

namespace kelvarin {

bool is_unicode_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }

std::string unicode_lower(std::string_view text) {
  bool ascii = true;
  for (unsigned char ch : text) {
    if (ch >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(text);
    for (char& ch : out) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
  }
  // UTF-8 -> UTF-16 (bad bytes become U+FFFD) -> lower -> UTF-8.
  UErrorCode status = U_ZERO_ERROR;
  int32_t len16 = 0;
  std::vector<UChar> src(text.size() + 1);
  u_strFromUTF8WithSub(src.data(), static_cast<int32_t>(src.size()), &len16, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(text);
  // Lower-casing can grow a string (İ becomes i + combining dot); retry once with the size asked for.
  std::vector<UChar> lower(static_cast<size_t>(len16) + 8);
  status = U_ZERO_ERROR;
  int32_t lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), src.data(), len16, "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.resize(static_cast<size_t>(lower_len));
    status = U_ZERO_ERROR;
    lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), src.data(), len16, "", &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  std::string out(static_cast<size_t>(lower_len) * 3, '\0');
  int32_t len8 = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len8, lower.data(), lower_len, &status);
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<size_t>(len8));
  return out;
}

}  // namespace kelvarin
