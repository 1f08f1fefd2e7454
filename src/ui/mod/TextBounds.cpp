#include "ui/mod/TextBounds.h"

#include "core/Text.h"
#include "core/Utf8.h"

namespace kelvarin::ui {

std::string bounded_line(std::string_view text, size_t limit) {
  // A text of at most `limit` bytes has at most `limit` characters: the common case costs nothing.
  if (text.size() <= limit) return std::string(text);
  size_t end = 0;
  for (size_t count = 0; end < text.size() && count < limit; ++count) next_code_point(text, end);
  if (end >= text.size()) return std::string(text);
  std::string_view kept = trim_unicode_end(text.substr(0, end));
  return std::string(kept) + "\u2026";
}

QString shown_line(std::string_view text, size_t limit) {
  const std::string line = bounded_line(text, limit);
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

}  // namespace kelvarin::ui
