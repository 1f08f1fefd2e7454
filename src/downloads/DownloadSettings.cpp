/*
 * Gives the downloads their own small copy of the program's settings and writes the chosen folder
 * back. The port's reader calls the holder for its current snapshot and passes it through
 * download_settings_of, the same mapping that makes the defaults.
 */
#include "downloads/DownloadSettings.h"

#include "downloads/DownloadFolder.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

namespace kelvarin {

namespace {

// A field added to DownloadSettings must be copied here too, or it keeps its empty value in the
// defaults and in the port alike.
DownloadSettings download_settings_of(const Settings& s) {
  DownloadSettings d;
  d.download_dir = s.download_dir;
  d.download_dir_chosen = s.download_dir_chosen;
  d.download_format = s.download_format;
  d.ytdlp_path = s.ytdlp_path;
  d.sponsorblock = s.sponsorblock;
  d.ipv4_only = s.ipv4_only;
  d.proxy = s.proxy;
  d.language = s.language;
  d.region = s.region;
  d.default_quality = s.default_quality;
  d.external_player = s.external_player;
  return d;
}

}  // namespace

DownloadSettings default_download_settings() { return download_settings_of(default_settings()); }

DownloadSettingsPort::DownloadSettingsPort(const SettingsHolder* holder) {
  // A null holder leaves m_read as the default constructor does.
  if (!holder) return;
  m_read = SnapshotReader<DownloadSettings>::over([holder] { return holder->current(); }, download_settings_of);
}

std::shared_ptr<const DownloadSettings> DownloadSettingsPort::current() const {
  return m_read.read("downloads", "kelvarin: the downloads were handed no settings");
}

// The folder choice writes the two settings it stands for (declared with the folder rules).
void choose_download_dir(SettingsHolder& settings, const std::filesystem::path& folder) {
  // Both values go in one update, since the flag decides whether a download asks for a folder
  // first.
  update_settings(settings, [text = platform::path_to_utf8(folder)](Settings& s) {
    s.download_dir = text;
    s.download_dir_chosen = true;
  });
}

}  // namespace kelvarin
