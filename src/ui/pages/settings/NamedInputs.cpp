/*
 * Holds a table of text inputs, each with a function that reads its setting as text and one that
 * writes text back, so the page can treat them alike. save_named_input() trims the text, tries the
 * setter on a copy of the settings and runs an update only if the copy came out different. The
 * minimum duration is the one entry that converts, through parse_min_duration() and
 * min_duration_text().
 */
#include "ui/pages/settings/NamedInputs.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <charconv>
#include <cmath>

namespace kelvarin::ui::prefs {

namespace {

// The public server, whatever hosts this process uses.
const std::string& public_sponsorblock_server() {
  // Never deleted, so the placeholder in kInputs, which is a view of this text, stays valid to the
  // end of the process.
  static const std::string* server = new std::string(Endpoints().sponsorblock);
  return *server;
}

// An input over a text field, which keeps the text exactly as saved (no case change).
template <std::string Settings::*field>
NamedInputSpec text_input(std::string_view name, std::string_view placeholder) {
  // The field is a template argument because NamedInputSpec holds plain function pointers, and a
  // lambda turns into one only if it captures nothing.
  return {name, placeholder, [](const Settings& s) { return s.*field; },
          [](Settings& s, std::string text) { s.*field = std::move(text); }};
}

const NamedInputSpec kInputs[] = {
    text_input<&Settings::sponsorblock_server>("sb_server", public_sponsorblock_server()),
    text_input<&Settings::ytdlp_path>("ytdlp", "yt-dlp (from PATH)"),
    text_input<&Settings::proxy>("proxy", "e.g. socks5://127.0.0.1:9050 or http://host:port"),
    text_input<&Settings::external_player>("external", "Automatic"),
    // The folder as typed; whether the user chose it stays as it is.
    text_input<&Settings::download_dir>("download_dir", "Download folder"),
    {"sb_min", "0", [](const Settings& s) { return min_duration_text(s.sb_min_duration); },
     [](Settings& s, std::string text) { s.sb_min_duration = parse_min_duration(text); }},
    text_input<&Settings::sb_user_id>("sb_user_id", "Paste your private user ID"),
};

}  // namespace

std::span<const NamedInputSpec> named_inputs() { return kInputs; }

const NamedInputSpec* find_named_input(std::string_view name) {
  for (const NamedInputSpec& spec : kInputs)
    if (spec.name == name) return &spec;
  return nullptr;
}

double parse_min_duration(std::string_view text) {
  // from_chars reads the C locale's form whatever the process's locale; it takes no "+" itself.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || (digits.front() == '-' && text.front() == '+')) return 0;  // "+-1"
  double value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, error] = std::from_chars(digits.data(), end, value, std::chars_format::general);
  // Reading stops at the first character that does not fit, so "1,5" ends at the comma, short of
  // `end`, and gives 0; "1e999" is out of range and gives 0 too.
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return 0;
  return value <= 0 ? 0 : value;  // -0 too
}

std::string min_duration_text(double seconds) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

InputSave save_named_input(SettingsHolder& settings, const NamedInputSpec& spec, std::string_view text,
                           InputEvent event) {
  InputSave save;
  save.show_saved = event == InputEvent::Enter;
  std::string value(trim_unicode(text));
  const auto current = settings.current();
  Settings next = *current;
  spec.setter(next, value);
  // With 1.5 stored, "1.50" sets the same number, so the copy is equal and nothing is written.
  if (next == *current) return save;
  save.user_id_changed = spec.name == "sb_user_id";
  // The setter runs again on the settings the update hands over; `next` came from an earlier
  // snapshot and serves for the comparison alone.
  save.status = settings.update([&spec, &value](Settings& s) { spec.setter(s, value); });
  save.written = true;
  return save;
}

}  // namespace kelvarin::ui::prefs
