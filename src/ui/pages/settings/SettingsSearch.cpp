#include "ui/pages/settings/SettingsSearch.h"

#include "model/Unicode.h"

namespace kelvarin::ui::prefs {

std::string normalize_search_text(std::string_view text) {
  // İ is C4 B0 and ı is C4 B1 in UTF-8; nothing else starts with those two bytes.
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\xC4' && i + 1 < text.size() && (text[i + 1] == '\xB0' || text[i + 1] == '\xB1')) {
      plain += 'i';
      ++i;
    } else {
      plain += text[i];
    }
  }
  return unicode_lower(plain);
}

bool settings_search_matches(std::string_view query, std::initializer_list<std::string_view> texts) {
  if (query.empty()) return true;
  for (std::string_view text : texts)
    if (normalize_search_text(text).find(query) != std::string::npos) return true;
  return false;
}

}  // namespace kelvarin::ui::prefs
