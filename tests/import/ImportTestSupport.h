#pragma once
// A real store in a fresh folder, settings that persist nothing, and helpers to import a file and
// read back what the store holds.

#include "core/Clock.h"
#include "import/Import.h"
#include "settings/SettingsHolder.h"
#include "store/History.h"
#include "store/Store.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

namespace fs = std::filesystem;

// The hand-written samples of formats without a published one, beside this file.
inline fs::path import_sample(const std::string& name) { return source_path("tests/import/fixtures/" + name); }

class ImportTest : public ::testing::Test {
 protected:
  TempDir dir;
  ManualClock clock{1'710'000'000};
  std::unique_ptr<ScopedSettings> settings = std::make_unique<ScopedSettings>();
  std::unique_ptr<Store> db = open_store(dir / "kelvarin.db");

  // A store that records as the test's current settings say, as the program's root wires it.
  std::unique_ptr<Store> open_store(const fs::path& path) {
    StoreOptions options;
    options.recording_flags = [this] { return recording_flags_of(*settings->holder().current()); };
    auto r = Store::open(path, clock, std::move(options));
    if (!r) ADD_FAILURE() << r.error().to_string();
    return r ? std::move(r).value() : nullptr;
  }

  // Replaces the current settings (for the history switch, the kept keys).
  // A template, so that only the tests that pass a record need its fields (settings/Settings.h).
  template <std::same_as<Settings> Record>
  void use_settings(Record s) {
    settings.reset();
    settings = std::make_unique<ScopedSettings>(std::move(s));
  }

  Result<ImportSummary> import_text(const std::string& contents, const std::string& name = "import.txt") {
    return import_file(*db, settings->holder(), dir.write(name, contents));
  }
  Result<ImportSummary> import_path(const fs::path& path) { return import_file(*db, settings->holder(), path); }

  std::vector<SubscriptionRecord> subscriptions() { return db->list_subscriptions().value_or({}); }
  std::vector<HistoryEntry> history() { return db->list_history("", kNoLimit).value_or({}); }
  std::vector<Profile> profiles() { return db->list_profiles().value_or({}); }
  std::vector<PlaylistSummary> playlists() { return db->list_playlists().value_or({}); }

  std::optional<SubscriptionRecord> subscription(const std::string& id) {
    for (auto& s : subscriptions())
      if (s.channel_id == id) return s;
    return std::nullopt;
  }
  std::optional<HistoryEntry> history_entry(const std::string& id) {
    for (auto& h : history())
      if (h.video.id == id) return h;
    return std::nullopt;
  }
  std::vector<std::string> subscription_ids() {
    std::vector<std::string> ids;
    for (auto& s : subscriptions()) ids.push_back(s.channel_id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<std::string> history_ids() {
    std::vector<std::string> ids;
    for (auto& h : history()) ids.push_back(h.video.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The videos of the first playlist with this name; none when there is no such playlist.
  std::optional<std::vector<VideoItem>> playlist_videos(const std::string& name) {
    for (auto& p : playlists())
      if (p.name == name) return db->list_playlist_items(p.id).value_or({});
    return std::nullopt;
  }
};

inline std::string summary_text(const ImportSummary& s) {
  return std::to_string(s.subscriptions) + "/" + std::to_string(s.history) + "/" + std::to_string(s.playlists) + "/" +
         std::to_string(s.videos);
}

// "3/0/0/0" for a summary, the error's text for a failure.
inline std::string outcome(const Result<ImportSummary>& r) { return r ? summary_text(*r) : r.error().to_string(); }

}  // namespace kelvarin::test
