#pragma once
// The rows of the settings sections as plain records: a label, an optional one-line description and
// one control, built from one settings snapshot. The page draws them (SettingsPage.qml); what a
// control writes is part of the control: the control names its field of the record
// (`toggle(s, &Settings::loop_video)`), and each of its picks stores one value there, run through
// the settings holder's update when the user clicks or picks.
//
// The settings search is applied here: while the page has a query, a row whose texts (label and
// description, as shown, in the interface language) do not contain it is left out, control and all.
// Sections need no list of their own for the search.
//
// A section is one function from the section's inputs to its rows (section_rows): General, Player and
// Tweaks here, the others beside them. Adding one: write its `xxx_rows(const SectionInput&)`
// (SettingsSections.h) and name it in section_rows() (SettingsSections.cpp).
//
// Thread safety: pure functions over the snapshot they are given; the controls' edits run inside a
// settings update.

#include "ui/pages/settings/SettingsOptions.h"
#include "ui/pages/settings/SettingsTables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui::prefs {

// What a control writes: one setter with its value, applied to the settings copy of an update.
using SettingsEdit = std::function<void(Settings&)>;

// A switch; `flip` stores the opposite of `on`, the state it was drawn with.
struct Toggle {
  bool on = false;
  SettingsEdit flip;
};

// Segmented buttons (a choice of fewer than four options): one pick per entry.
struct Segments {
  std::vector<DropdownEntry> entries;
  std::vector<SettingsEdit> picks;
};

// The settings dropdown: its button shows `button_label`; one pick per entry.
struct Dropdown {
  std::vector<DropdownEntry> entries;
  std::string button_label;
  int width = 200;  // px
  std::vector<SettingsEdit> picks;
  std::optional<uint32_t> swatch;  // a round colour (0xRRGGBB) before the button
};

// A named text input of the page (NamedInputs.h), framed `width` px wide.
struct TextBox {
  std::string name;
  int width = 320;
};

// A button with an icon and a translated label; `click` asks the shell or the page. `id` names it
// where a row holds several (empty: the row's id).
struct Button {
  std::string icon;
  std::string label;
  std::function<void()> click;
  std::string id;
};

// The accent colours: one round swatch per preset, the stored colour's ringed and checked.
struct Swatch {
  std::string name;  // the preset's name, for its element id "accent-{name}"
  uint32_t rgb = 0;
  bool selected = false;

  bool operator==(const Swatch&) const = default;
};
struct Swatches {
  std::vector<Swatch> swatches;
  std::vector<SettingsEdit> picks;
};

// How captions look with the stored style: the Player section's preview.
struct CaptionLook {
  std::string font_family;
  double pixel_size = 18;
  uint32_t color = 0xFFFFFF;
  double opacity = 1;  // 0 to 1
  std::optional<uint32_t> background;
  double background_opacity = 0;

  bool operator==(const CaptionLook&) const = default;
};
struct CaptionPreview {
  CaptionLook look;
};

// Work under way instead of a control: a label over a bar filled to `fraction` (0 to 1; negative:
// a share not known, drawn moving).
struct Progress {
  std::string label;
  double fraction = 0;
  // Buttons beside the bar (a running import's Cancel and Choose file…), each named by its id.
  std::vector<Button> buttons;

  bool operator==(const Progress& o) const {
    if (label != o.label || fraction != o.fraction || buttons.size() != o.buttons.size()) return false;
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].id != o.buttons[i].id || buttons[i].icon != o.buttons[i].icon ||
          buttons[i].label != o.buttons[i].label)
        return false;
    return true;
  }
};

// No control: the row's texts alone.
struct NoControl {
  bool operator==(const NoControl&) const = default;
};

// An introduction across the card: an icon and a text on the accent's tint.
struct Intro {
  std::string icon;
  std::string text;

  bool operator==(const Intro&) const = default;
};

// A list kept in the settings, drawn under its row: removable chips (the entries as typed), or names
// each with a button (`button_label`), `empty_text` standing in for an empty list. `keys` are the
// entries' element ids; a pick is entry i's edit.
struct Entries {
  enum class Look { Chips, Names };
  Look look = Look::Chips;
  std::vector<std::string> labels;
  std::vector<std::string> keys;
  std::string button_label;
  std::string empty_text;
  std::vector<SettingsEdit> picks;
};

// A named input of the page across the card's width under the row's texts (masked: one bullet per
// character), with buttons beside it.
struct WideInput {
  std::string name;
  bool masked = false;
  std::vector<Button> buttons;
};

// The SponsorBlock statistics card: loading, failed (its text with a retry) or loaded (a heading,
// four tiles and notes); both of its buttons run `refresh`.
struct StatTile {
  std::string value;
  std::string caption;

  bool operator==(const StatTile&) const = default;
};
struct StatsCard {
  enum class State { Loading, Failed, Loaded };
  State state = State::Loading;
  std::string text;  // the loading line, the error sentence or the heading
  bool vip = false;
  std::vector<StatTile> tiles;
  std::vector<std::string> notes;
  std::function<void()> refresh;
};

using Control = std::variant<Toggle, Segments, Dropdown, TextBox, Button, Swatches, CaptionPreview, Progress, NoControl,
                             Intro, Entries, WideInput, StatsCard>;

struct Row {
  // The control's element id, also the key a change reports ("theme", "acct-in"); for a text input
  // its input's name, for the swatches "accent", for the caption preview "cap-preview".
  std::string id;
  std::string label;        // as shown
  std::string description;  // as shown; may be empty
  Control control;
  int card = 0;  // which of the section's cards holds it (sections of several cards)
};

// Whether two rows draw the same (their edits and clicks aside).
bool same_look(const Row& a, const Row& b);

// The caption preview's look for a snapshot.
CaptionLook caption_look(const Settings& s);

// The controls over one field of the record: each shows the field's value in `s` and stores into
// that field of the copy an update builds, the value exactly as its option holds it.
// A switch storing the opposite of what it shows.
Control toggle(const Settings& s, bool Settings::*field);
// Segments for fewer than four options, else a 200 px dropdown; `current` is compared byte for byte
// (the field's value, or what the section shows for it).
Control choice(std::span<const Option<std::string_view>> options, std::string_view current,
               std::string Settings::*field);
Control choice(std::span<const Option<std::string_view>> options, const Settings& s, std::string Settings::*field);
// (The record is complete where a section calls it, which includes settings/Settings.h.)
template <typename T, size_t N>
Control dropdown(const std::array<Option<T>, N>& options, const Settings& s, T Settings::*field) {
  Dropdown d;
  d.entries = collect_translated_options(std::span<const Option<T>>(options), s.*field);
  d.button_label = selected_label(d.entries);
  for (const Option<T>& o : options) d.picks.push_back([field, v = o.value](Settings& t) { t.*field = v; });
  return d;
}
// A 280 px dropdown over a code table; a pick stores the row's code as the table spells it.
Control code_dropdown(std::span<const CodeName> table, const Settings& s, std::string Settings::*field);
// The interface languages (app_language), 280 px.
Control app_language_dropdown(const Settings& s);
// A button with an icon and the English label, translated.
Control button(std::string_view icon, std::string_view label, std::function<void()> click);

// The rows of one section as it is drawn for `query` (trimmed and normalised; empty shows all).
// While a search is typed, a section none of whose rows the search found has no rows at all: the
// rows it does not filter stand only beside one it found, so its name is never listed over nothing.
class RowList {
 public:
  explicit RowList(std::string_view query) : m_query(query) {}

  // A row whose label and description are shown as given (translated by the caller, or data);
  // whether the search lets it through.
  bool add(std::string id, std::string label, std::string description, Control control);
  // The same with English texts, translated first.
  bool add_tr(std::string id, std::string_view label, std::string_view description, Control control);
  // A row shown whatever the search.
  void add_always(std::string id, std::string label, std::string description, Control control);
  // A row without texts that the search does not filter (a list under its row, an introduction).
  void add_always(std::string id, Control control);
  // A row without texts that the section matched to the search by keywords of its own.
  void add_found(std::string id, Control control);
  // The rows added from now on lie on card `card` of the section.
  void card(int card) { m_card = card; }

  std::vector<Row> take();

 private:
  std::string_view m_query;
  std::vector<Row> m_rows;
  bool m_found = false;
  int m_card = 0;
};

}  // namespace kelvarin::ui::prefs
