#pragma once
// The settings page's text inputs whose contents are settings: each starts with its setting's value
// and is saved into it when Enter is pressed (with a "Saved" toast) or when it loses focus (silently):
// the text as given, or for the minimum segment duration the number it reads as. The text is trimmed
// first; a text that would change nothing writes nothing.
// Saving does not re-apply anything: a text setting takes effect where it is next read.
//
// Thread safety: UI thread (the save runs a settings update on it).

#include "core/Result.h"

#include <span>
#include <string>
#include <string_view>

namespace kelvarin {

struct Settings;
class SettingsHolder;
}  // namespace kelvarin

namespace kelvarin::ui::prefs {

struct NamedInputSpec {
  std::string_view name;         // how a section finds its input
  std::string_view placeholder;  // English, translated where shown
  std::string (*initial)(const Settings&);
  void (*setter)(Settings&, std::string);
};

// The inputs in their order: "sb_server", "ytdlp", "proxy", "external", "download_dir", "sb_min",
// "sb_user_id".
std::span<const NamedInputSpec> named_inputs();
// The input of that name, or null.
const NamedInputSpec* find_named_input(std::string_view name);

// The minimum segment duration as typed: a decimal number with an optional sign, point and exponent
// ("1.5", "2e1", "+3"), read the same in every locale. Text that is not wholly such a number ("1,5",
// "abc", "") is 0; so are infinity and not-a-number, which the settings file could not keep, and a
// negative value is raised to 0.
double parse_min_duration(std::string_view text);

// The minimum segment duration as its input shows it: the shortest decimal text ("0", "1.5").
std::string min_duration_text(double seconds);

enum class InputEvent { Enter, FocusLost };

struct InputSave {
  bool written = false;          // an update ran
  bool show_saved = false;       // Enter: the "Saved" toast, also when nothing changed
  bool user_id_changed = false;  // "sb_user_id" now holds another id: its statistics are asked again
  Status status;                 // the update's outcome (a copy that could not be written)
};

// The save of `spec`'s input holding `text` after `event`.
InputSave save_named_input(SettingsHolder& settings, const NamedInputSpec& spec, std::string_view text,
                           InputEvent event);

}  // namespace kelvarin::ui::prefs
