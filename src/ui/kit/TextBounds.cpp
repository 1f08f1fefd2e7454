#include "ui/kit/TextBounds.h"

#include "core/Text.h"
#include "core/Utf8.h"

#include <QChar>

namespace kelvarin::ui {

namespace {

bool is_mark(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
  }
}

}  // namespace

std::string capped_marks(std::string_view text, size_t per_character) {
  std::string out;
  size_t kept_from = 0;  // the start of the bytes not yet copied to `out`
  size_t marks = 0;      // marks on the current character so far
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    // ASCII is never a mark.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      marks = 0;
      continue;
    }
    if (!is_mark(next_code_point(text, i))) {
      marks = 0;
    } else if (++marks > per_character) {
      out.append(text.substr(kept_from, at - kept_from));
      kept_from = i;
    }
  }
  if (kept_from == 0) return std::string(text);
  out.append(text.substr(kept_from));
  return out;
}

std::string bounded_line(std::string_view text, size_t limit) {
  // A text of at most `limit` bytes has at most `limit` characters: the common case needs no count.
  if (text.size() <= limit) return capped_marks(text);
  size_t end = 0;
  for (size_t count = 0; end < text.size() && count < limit; ++count) next_code_point(text, end);
  if (end >= text.size()) return capped_marks(text);
  std::string_view kept = trim_unicode_end(text.substr(0, end));
  return capped_marks(kept) + "\u2026";
}

QString shown_line(std::string_view text, size_t limit) {
  const std::string line = bounded_line(text, limit);
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace kelvarin::ui
