#pragma once
// The entries of the settings dropdowns, built from the option tables: one entry per option in the
// table's order (nothing sorted, merged or dropped), labelled with the option's translated label,
// selected where its value equals the stored one, with the button showing the first selected
// entry's label (nothing when none is). Code tables (regions, languages) show the code as the
// entry's detail and match it without regard to the case of ASCII letters; the interface languages
// are listed under their own names, untranslated.
//
// Thread safety: pure functions (they read the interface language for the translations).

#include "i18n/I18n.h"
#include "ui/pages/settings/SettingsTables.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::prefs {

struct DropdownEntry {
  std::string label;   // shown, already translated
  std::string detail;  // after the label, smaller; empty for most
  bool selected = false;

  bool operator==(const DropdownEntry&) const = default;
};

// Exact comparison: texts byte for byte, floats exactly (a stored value that is not exactly one of
// the options selects none).
template <typename T, typename Current>
std::vector<DropdownEntry> collect_translated_options(std::span<const Option<T>> options, const Current& current) {
  std::vector<DropdownEntry> entries;
  entries.reserve(options.size());
  for (const Option<T>& o : options) entries.push_back({std::string(tr(o.label)), {}, o.value == current});
  return entries;
}

// The label of the first selected entry, or empty.
std::string selected_label(const std::vector<DropdownEntry>& entries);

// A code table's entries: the translated name with the code as its detail, selected where the code
// equals `current` but for the case of ASCII letters.
std::vector<DropdownEntry> code_entries(std::span<const CodeName> table, std::string_view current);
// The button of a code dropdown: "{name} ({current})", the translated name of the first row whose
// code matches (as above), else the stored code itself, and the code exactly as stored.
std::string code_button_label(std::span<const CodeName> table, std::string_view current);

// The interface languages under their own names, the current one selected.
std::vector<DropdownEntry> app_language_entries(AppLanguage current);

}  // namespace kelvarin::ui::prefs
