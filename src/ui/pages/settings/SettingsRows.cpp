/*
 * Builds a settings section's controls and rows from one settings snapshot, and decides whether
 * two rows draw alike. The control builders read the current value for display and pair it with
 * edits that capture what they will store, so an edit run later no longer needs the snapshot. A
 * section adds these controls to a RowList, which applies the search as rows arrive, and calls
 * take last to get the result.
 */
#include "ui/pages/settings/SettingsRows.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "ui/pages/settings/SettingsSearch.h"

#include <algorithm>

namespace kelvarin::ui::prefs {

namespace {

// Compares only what is drawn. Callbacks are left out because std::function has no equality
// between two targets, so a true result says nothing about whether the edits or clicks match.
bool same_control(const Control& a, const Control& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Relies on the index check above: std::get throws when b holds another alternative.
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, Toggle>) return x.on == y.on;
        else if constexpr (std::is_same_v<T, Segments>) return x.entries == y.entries;
        else if constexpr (std::is_same_v<T, Dropdown>)
          return x.entries == y.entries && x.button_label == y.button_label && x.width == y.width &&
                 x.swatch == y.swatch;
        else if constexpr (std::is_same_v<T, TextBox>) return x.name == y.name && x.width == y.width;
        else if constexpr (std::is_same_v<T, Button>) return x.icon == y.icon && x.label == y.label && x.id == y.id;
        else if constexpr (std::is_same_v<T, Swatches>) return x.swatches == y.swatches;
        else if constexpr (std::is_same_v<T, CaptionPreview>) return x.look == y.look;
        else if constexpr (std::is_same_v<T, Progress>) return x == y;
        else if constexpr (std::is_same_v<T, NoControl>) return true;
        else if constexpr (std::is_same_v<T, Intro>) return x == y;
        else if constexpr (std::is_same_v<T, Entries>)
          return x.look == y.look && x.labels == y.labels && x.keys == y.keys && x.button_label == y.button_label &&
                 x.empty_text == y.empty_text;
        else if constexpr (std::is_same_v<T, WideInput>) {
          // The size comparison must come before the loop, which indexes both button lists by x's
          // count.
          if (x.name != y.name || x.masked != y.masked || x.buttons.size() != y.buttons.size()) return false;
          for (size_t i = 0; i < x.buttons.size(); ++i)
            if (x.buttons[i].id != y.buttons[i].id || x.buttons[i].icon != y.buttons[i].icon ||
                x.buttons[i].label != y.buttons[i].label)
              return false;
          // The final branch serves StatsCard alone. A new Control alternative needs its own
          // branch, or it lands there and compiles only if it has the same members.
          return true;
        } else
          return x.state == y.state && x.text == y.text && x.vip == y.vip && x.tiles == y.tiles && x.notes == y.notes;
      },
      a);
}

}  // namespace

// The card counts as part of the look, so a row that only moved to another card is reported as
// different.
bool same_look(const Row& a, const Row& b) {
  return a.id == b.id && a.card == b.card && a.label == b.label && a.description == b.description &&
         same_control(a.control, b.control);
}

CaptionLook caption_look(const Settings& s) {
  CaptionLook look;
  if (s.caption_font == "serif") look.font_family = "Georgia";
  else if (s.caption_font == "casual") look.font_family = "Comic Sans MS";
  else if (s.caption_font == "mono") look.font_family = "Consolas";
  else look.font_family = "Segoe UI";
  // A stored size of 40 previews at 18 px.
  look.pixel_size = s.caption_size * 0.45;
  look.color = s.caption_color;
  // Capped before dividing, so a stored 250 gives 1.0 and the look stays within 0 to 1.
  look.opacity = std::min<uint32_t>(s.caption_opacity, 100) / 100.0;
  if (s.caption_background) {
    look.background = s.caption_bg_color;
    look.background_opacity = std::min<uint32_t>(s.caption_bg_opacity, 100) / 100.0;
  }
  return look;
}

Control toggle(const Settings& s, bool Settings::*field) {
  const bool on = s.*field;
  // Stores the opposite of the drawn state rather than flipping the stored one, so two clicks on
  // the same drawn switch write the same value twice.
  return Toggle{on, [field, on](Settings& t) { t.*field = !on; }};
}

Control choice(std::span<const Option<std::string_view>> options, std::string_view current,
               std::string Settings::*field) {
  std::vector<DropdownEntry> entries = collect_translated_options(options, current);
  std::vector<SettingsEdit> picks;
  picks.reserve(options.size());
  // Picks follow the order of the options, since a pick is matched to its entry by position. Each
  // owns a copy of its value.
  for (const auto& o : options) picks.push_back([field, v = std::string(o.value)](Settings& t) { t.*field = v; });
  if (options.size() < 4) return Segments{std::move(entries), std::move(picks)};
  // Must be read before the entries are moved: braced initialisers run left to right, so calling
  // it inside the Dropdown would see a moved-from list.
  std::string label = selected_label(entries);
  return Dropdown{std::move(entries), std::move(label), 200, std::move(picks)};
}

Control choice(std::span<const Option<std::string_view>> options, const Settings& s, std::string Settings::*field) {
  return choice(options, std::string_view(s.*field), field);
}

Control code_dropdown(std::span<const CodeName> table, const Settings& s, std::string Settings::*field) {
  const std::string_view current = s.*field;
  Dropdown d{code_entries(table, current), code_button_label(table, current), 280, {}};
  d.picks.reserve(table.size());
  for (const CodeName& row : table)
    d.picks.push_back([field, code = std::string(row.code)](Settings& t) { t.*field = code; });
  return d;
}

Control app_language_dropdown(const Settings& s) {
  Dropdown d{app_language_entries(s.app_language), {}, 280, {}};
  d.button_label = selected_label(d.entries);
  for (const LanguageName& row : kAppLanguageNames)
    d.picks.push_back([language = row.language](Settings& t) { t.app_language = language; });
  return d;
}

// The search reads both texts before they are moved into the row. The query is held as a view, so
// its string must outlive the list.
bool RowList::add(std::string id, std::string label, std::string description, Control control) {
  if (!settings_search_matches(m_query, {label, description})) return false;
  m_rows.push_back({std::move(id), std::move(label), std::move(description), std::move(control), m_card});
  m_found = true;
  return true;
}

void RowList::add_found(std::string id, Control control) {
  add_always(std::move(id), std::move(control));
  m_found = true;
}

// With a query typed, two add_always rows and no match give an empty result. Otherwise the rows
// are moved out, so call this once, after the last add.
std::vector<Row> RowList::take() {
  if (!m_query.empty() && !m_found) return {};
  return std::move(m_rows);
}

void RowList::add_always(std::string id, Control control) { add_always(std::move(id), {}, {}, std::move(control)); }

// The label is translated here, so the button keeps that language until its row is built again.
Control button(std::string_view icon, std::string_view label, std::function<void()> click) {
  return Button{std::string(icon), std::string(tr(label)), std::move(click), {}};
}

void RowList::add_always(std::string id, std::string label, std::string description, Control control) {
  m_rows.push_back({std::move(id), std::move(label), std::move(description), std::move(control), m_card});
}

// An empty description bypasses tr and stays empty.
bool RowList::add_tr(std::string id, std::string_view label, std::string_view description, Control control) {
  return add(std::move(id), std::string(tr(label)), description.empty() ? std::string() : std::string(tr(description)),
             std::move(control));
}

}  // namespace kelvarin::ui::prefs
