/*
 * Checks and decodes UTF-8 through one judge, sequence_length(), so the validity test, the lossy
 * copy and the code point reader agree on what is well-formed. These three handle ASCII bytes
 * themselves before calling it. When it returns 0, `consumed` says how many bytes to pass over as
 * one error. utf8_prefix() does not call it and relies on well-formed input.
 */
#include "core/Utf8.h"

#include <cstdint>

namespace kelvarin {

namespace {

// The length of the well-formed sequence that starts at `i`, or 0 when it is ill-formed; `consumed`
// is set to the number of bytes that form its maximal ill-formed prefix (at least 1).
size_t sequence_length(std::string_view s, size_t i, size_t& consumed) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(i);
  consumed = 1;
  if (lead < 0x80) return 1;
  size_t need = 0;
  // Narrowing this range is enough to exclude the forbidden values: after E0 and F0 it bars
  // overlong forms, after ED surrogates (ED A0 80 would be U+D800), after F4 anything past
  // U+10FFFF.
  uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    need = 2;
  } else if (lead == 0xED) {
    need = 2, hi = 0x9F;
  } else if (lead == 0xF0) {
    need = 3, lo = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    need = 3;
  } else if (lead == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    uint8_t c = byte(i + k);
    uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return 0;
    // Counts only accepted bytes, so E2 82 41 reports 2 and the 41 is read afresh as "A".
    consumed = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t consumed = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = sequence_length(bytes, i, consumed);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes, std::string_view replacement) {
  std::string out;
  out.reserve(bytes.size());
  size_t consumed = 0;
  size_t run = 0;  // start of the current run of well-formed bytes
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = sequence_length(bytes, i, consumed);
    if (n > 0) {
      i += n;
      continue;
    }
    // Well-formed bytes are copied a whole run at a time, when an error or the end closes the run.
    out.append(bytes.substr(run, i - run));
    out.append(replacement);
    i += consumed;
    run = i;
  }
  out.append(bytes.substr(run));
  return out;
}

char32_t next_code_point(std::string_view text, size_t& pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t consumed = 0;
  const size_t n = sequence_length(text, pos, consumed);
  if (n == 0) {
    pos += consumed;
    return U'\uFFFD';
  }
  // The lead keeps five, four or three payload bits for two, three or four bytes: C3 A9 gives 3 <<
  // 6 | 0x29, U+00E9.
  char32_t c = lead & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(text[pos + k]) & 0x3F);
  pos += n;
  return c;
}

std::string_view utf8_prefix(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

}  // namespace kelvarin
