/*
 * Turns option tables and a stored value into dropdown entries and button labels. Each function
 * makes one pass over its table and keeps the table's order, so an entry's index is also its row's
 * index.
 */
#include "ui/pages/settings/SettingsOptions.h"

#include "core/Text.h"

#include <fmt/format.h>

namespace kelvarin::ui::prefs {

std::string selected_label(const std::vector<DropdownEntry>& entries) {
  for (const DropdownEntry& e : entries)
    if (e.selected) return e.label;
  return {};
}

std::vector<DropdownEntry> code_entries(std::span<const CodeName> table, std::string_view current) {
  std::vector<DropdownEntry> entries;
  entries.reserve(table.size());
  for (const CodeName& row : table)
    entries.push_back({std::string(tr(row.name)), std::string(row.code), ascii_iequals(row.code, current)});
  return entries;
}

std::string code_button_label(std::span<const CodeName> table, std::string_view current) {
  // With a row {"US", "United States"} and "us" stored, the English label is "United States (us)";
  // without a matching row the code takes the name's place too.
  std::string_view name = current;
  for (const CodeName& row : table) {
    if (ascii_iequals(row.code, current)) {
      name = row.name;
      break;
    }
  }
  return fmt::format("{} ({})", tr(name), current);
}

std::vector<DropdownEntry> app_language_entries(AppLanguage current) {
  std::vector<DropdownEntry> entries;
  entries.reserve(kAppLanguageNames.size());
  for (const LanguageName& row : kAppLanguageNames)
    entries.push_back({std::string(row.name), {}, row.language == current});
  return entries;
}

}  // namespace kelvarin::ui::prefs
