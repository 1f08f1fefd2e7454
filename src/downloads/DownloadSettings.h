#pragma once
// What the downloads and the external players read of the settings: the folder, the format,
// yt-dlp's options, the quality and the player to open.
//
// A DownloadSettingsPort is where they read: over a settings holder it hands the struct of the
// holder's current snapshot (so every update is seen at the next read), made once per snapshot;
// tests build the struct and a port of their own.
//
// Thread safety: a DownloadSettings is never changed once made; a port may be read from any thread
// (one of functions as safely as they are called).

#include "core/SnapshotCache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvarin {

class SettingsHolder;

// Made from a snapshot (default_download_settings() for a fresh record's); a struct made here
// otherwise starts all off, zero and empty.
struct DownloadSettings {
  std::string download_dir;  // as stored; empty: the system's Downloads folder
  bool download_dir_chosen{};
  std::string download_format;
  // yt-dlp's runs
  std::string ytdlp_path;
  bool sponsorblock{};
  bool ipv4_only{};
  std::string proxy;
  // The language and region of the iOS player request
  std::string language;
  std::string region;
  // The external players
  uint32_t default_quality{};
  std::string external_player;

  bool operator==(const DownloadSettings&) const = default;
};

// The program's defaults, as a fresh settings record has them.
DownloadSettings default_download_settings();

class DownloadSettingsPort {
 public:
  using Read = SnapshotReader<DownloadSettings>::Read;

  // No settings: reading ends the process with a line saying so.
  DownloadSettingsPort() = default;
  // Over a holder (not owned; it outlives the port and its copies). Not explicit: services that
  // name the program's holder take it as it is.
  DownloadSettingsPort(const SettingsHolder* holder);  // NOLINT(google-explicit-constructor)
  explicit DownloadSettingsPort(Read read) : m_read(std::move(read)) {}

  explicit operator bool() const { return static_cast<bool>(m_read); }

  // The settings of the current snapshot; the same struct until the snapshot changes.
  std::shared_ptr<const DownloadSettings> current() const;

 private:
  SnapshotReader<DownloadSettings> m_read;
};

}  // namespace kelvarin
