#pragma once
// The records the store hands out.

#include "model/Items.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

struct Settings;

// A followed channel.
struct SubscriptionRecord {
  std::string channel_id;
  std::string name;
  std::optional<std::string> avatar;

  bool operator==(const SubscriptionRecord&) const = default;
};

// A named, coloured group of followed channels.
struct Profile {
  int64_t id = 0;
  std::string name;
  uint32_t color = 0;  // 0xRRGGBB
  std::vector<std::string> channels;

  bool operator==(const Profile&) const = default;
};

// A channel's videos from its last successful fetch.
struct FeedCacheEntry {
  std::vector<VideoItem> videos;
  int64_t fetched_at = 0;  // Unix seconds
};

// One row of the watch history.
struct HistoryEntry {
  VideoItem video;
  int64_t watched_at = 0;  // Unix seconds of the latest watch
  double progress = 0;     // resume position, seconds; 0 when none
  double duration = 0;     // seconds; 0 while unknown

  bool operator==(const HistoryEntry&) const = default;
};

// Where a page of the history ends: the last entry's watch time and row. The next page starts with
// the entry after it (older, or as old and written later).
struct HistoryCursor {
  int64_t watched_at = 0;
  int64_t rowid = 0;

  bool operator==(const HistoryCursor&) const = default;
};

// One page of the watch history, newest first, and where the next one starts: none when the page
// reached the end of the history (it may then hold fewer entries than asked for).
struct HistoryPage {
  std::vector<HistoryEntry> entries;
  std::optional<HistoryCursor> next;
};

// Where a video of the history can be resumed.
struct WatchProgress {
  double progress = 0;
  double duration = 0;

  bool operator==(const WatchProgress&) const = default;
};

// Video id to its resume position, for the whole watch history: a snapshot that does not follow
// later writes.
using ProgressMap = std::unordered_map<std::string, WatchProgress>;

// One local playlist as lists show it.
struct PlaylistSummary {
  int64_t id = 0;
  std::string name;
  bool is_protected = false;  // "Watch later" and "Favorites"
  int64_t item_count = 0;
  std::optional<std::string> thumbnail;  // of the first video, when it reads

  bool operator==(const PlaylistSummary&) const = default;
};

// The two recording switches of the settings, read at the start of an operation.
struct RecordingFlags {
  bool history_enabled = true;
  bool search_history_enabled = true;
};

// The switches of the settings snapshot. Any thread; takes no store lock.
RecordingFlags recording_flags_of(const Settings& settings);

}  // namespace kelvarin
