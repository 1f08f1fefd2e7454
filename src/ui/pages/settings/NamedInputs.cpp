/*
 * Keeps the table that ties a text input's name to its placeholder, the function that reads its
 * setting and the setter that writes it. The page fills its inputs through `initial` and hands
 * edited text to `save_named_input`, which tries the setter on a copy and runs an update when the
 * copy differs. A new text setting needs one more row here.
 */
#include "ui/pages/settings/NamedInputs.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "settings/SettingsHolder.h"
#include "ui/pages/settings/SettingsSetters.h"

#include <charconv>

namespace kelvarin::ui::prefs {

namespace {

// The public server, whatever hosts this process uses.
const std::string& public_sponsorblock_server() {
  // Allocated once and not freed, so the `string_view` placeholder in `kInputs` stays valid until
  // the process ends.
  static const std::string* server = new std::string(Endpoints().sponsorblock);
  return *server;
}

const NamedInputSpec kInputs[] = {
    {"sb_server", public_sponsorblock_server(), [](const Settings& s) { return s.sponsorblock_server; },
     settings_set_sponsorblock_server},
    {"ytdlp", "yt-dlp (from PATH)", [](const Settings& s) { return s.ytdlp_path; }, settings_set_ytdlp_path},
    {"proxy", "e.g. socks5://127.0.0.1:9050 or http://host:port", [](const Settings& s) { return s.proxy; },
     settings_set_proxy},
    {"external", "Automatic", [](const Settings& s) { return s.external_player; }, settings_set_external_player},
    {"download_dir", "Download folder", [](const Settings& s) { return s.download_dir; }, settings_set_download_dir},
    {"sb_min", "0", [](const Settings& s) { return min_duration_text(s.sb_min_duration); },
     settings_set_sb_min_duration},
    {"sb_user_id", "Paste your private user ID", [](const Settings& s) { return s.sb_user_id; },
     settings_set_sb_user_id},
};

}  // namespace

std::span<const NamedInputSpec> named_inputs() { return kInputs; }

const NamedInputSpec* find_named_input(std::string_view name) {
  for (const NamedInputSpec& spec : kInputs)
    if (spec.name == name) return &spec;
  return nullptr;
}

std::string min_duration_text(double seconds) {
  // `to_chars` writes no terminator, hence the string built from the range; 32 bytes hold the
  // shortest form of any double.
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
  // Comparing after the setter has run means that a text the setter turns into the stored value
  // also counts as no change.
  spec.setter(next, value);
  if (next == *current) return save;
  save.user_id_changed = spec.name == "sb_user_id";
  // The setter runs again on the settings the update passes in; storing `next` could undo a change
  // made to another field since the snapshot.
  save.status = settings.update([&spec, &value](Settings& s) { spec.setter(s, value); });
  save.written = true;
  return save;
}

}  // namespace kelvarin::ui::prefs
