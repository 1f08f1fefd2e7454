#pragma once
// The sections of the settings page as plain functions: each takes what its rows show (one
// settings snapshot, the search query and the little outside state some rows need) and returns its
// rows, in display order, leaving out those the query does not match and those another key hides.
//
// Adding a section: a function `xxx_rows(const SectionInput&)` in the section's own files, named in
// section_rows(); the state it needs beyond the settings goes into SectionInput, filled by the page,
// and its buttons' calls into SectionActions. A section of several cards sets RowList::card().
//
// Thread safety: pure functions of their input (the actions run on the UI thread when clicked).

#include "downloads/Release.h"
#include "downloads/ToolLocation.h"
#include "ui/pages/settings/DataSections.h"
#include "ui/pages/settings/SettingsRows.h"
#include "ui/pages/settings/SponsorBlockStats.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::prefs {

// What the sections' buttons do (the page binds them).
struct SectionActions {
  std::function<void()> sign_in;             // the device sign-in dialog
  std::function<void()> sign_out;            // the device account
  std::function<void()> connect_browser;     // the browser sign-in
  std::function<void()> disconnect_browser;  // the browser session
  // The data sections' buttons.
  std::function<void()> get_ytdlp;  // fetches yt-dlp
  std::function<void()> get_ffmpeg;
  std::function<void()> import_files;                                            // the open-files dialog
  std::function<void()> cancel_import;                                           // the running import
  std::function<void(ExportKind kind, std::string_view file_name)> export_data;  // the save dialog
  std::function<void()> clear_search_history;
  std::function<void()> clear_watch_history;
  std::function<void()> refresh_stats;  // the SponsorBlock statistics, asked again
  std::function<void()> copy_id;        // the stored private ID to the clipboard
  std::function<void()> generate_id;    // a new private ID, stored
  std::function<void()> update_ytdlp;   // yt-dlp's own updater
  std::function<void()> check_updates;  // a manual update check
  std::function<void()> show_update;    // the update dialog
  std::function<void()> open_releases;  // the releases page in the browser
};

struct SectionInput {
  const Settings& settings;
  std::string_view query;  // trimmed and normalised; empty: every row
  // The device account's name when it is signed in (a record with a refresh token and an account).
  std::optional<std::string> device_account;
  // The browser session's account name when a session with an account is stored.
  std::optional<std::string> browser_account;
  // The external player found on this computer ("VLC", "mpv", "Celluloid"), when one is.
  std::optional<std::string> installed_player;
  const SectionActions* actions = nullptr;
  // The Downloads section: the tool detection's answers (none before the page has one) and the
  // tools' fetch progress cells (-1 while no fetch runs).
  const ToolDetection* tools = nullptr;
  int32_t ytdlp_fetch = -1;
  int32_t ffmpeg_fetch = -1;
  // The Import / export section: the store's counts once read, and whether an import runs.
  std::optional<DataCounts> counts;
  bool importing = false;
  // The page's SponsorBlock statistics; null: no card.
  const SbStats* sb_stats = nullptr;
  // Whether the video engine's library loaded.
  bool player_engine = false;
  // The update check's state; null: idle.
  const UpdateState* update = nullptr;
};

std::vector<Row> general_rows(const SectionInput& in);
std::vector<Row> player_rows(const SectionInput& in);
std::vector<Row> tweaks_rows(const SectionInput& in);

using SectionRows = std::vector<Row> (*)(const SectionInput&);
// The section's rows function; null for a section that is not part of the page yet.
SectionRows section_rows(Section section);

}  // namespace kelvarin::ui::prefs
