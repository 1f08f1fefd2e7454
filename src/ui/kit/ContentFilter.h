#pragma once
// Shared decisions of the pages: which videos the user's content filters hide, how an exact count is
// written, and whether the local recommendation feed has history to work from.
//
// Thread safety: is_blocked_video and format_count_grouped are pure; recommendations_ready takes the
// store's lock for one short read.

#include "model/Items.h"
#include "settings/SettingsValues.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct Settings;
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {

// The content filters of a settings snapshot, as the rules that build a page's list read them:
// made once where the page reads its snapshot (filter_rules_of, defined with the kit's other readers
// of the record in AppSettings.cpp), not per item.
struct FilterRules {
  bool hide_shorts = false;
  bool hide_live = false;
  bool hide_upcoming = false;
  bool hide_watched_in_feed = false;
  std::vector<std::string> blocked_keywords;
  std::vector<BlockedChannel> blocked_channels;

  bool operator==(const FilterRules&) const = default;
};
FilterRules filter_rules_of(const Settings& settings);

// Shorts, live or upcoming videos when those are hidden; videos of a blocked channel id (exact);
// titles containing a blocked keyword (trimmed, non-empty, compared lower-cased).
bool is_blocked_video(const VideoItem& video, const FilterRules& rules);

// The same test for many videos against one set of rules, which must outlive the filter: the
// keywords are trimmed and lower-cased once, each title once per video.
class VideoFilter {
 public:
  explicit VideoFilter(const FilterRules& rules);
  explicit VideoFilter(FilterRules&&) = delete;  // the filter keeps a reference to its rules
  bool blocks(const VideoItem& video) const;
  // Whether a blocked channel has exactly this id.
  bool blocks_channel(std::string_view channel_id) const;
  const FilterRules& rules() const { return m_rules; }

 private:
  const FilterRules& m_rules;
  std::vector<std::string> m_keywords;
};

// Up to 999,999 the digits with a comma before each group of three; above, the compact "1.2M" form.
std::string format_count_grouped(uint64_t count);

// False with history switched off; otherwise whether the store holds at least one history row (a
// failed read is logged and counts as none). Defined in AppSettings.cpp.
bool recommendations_ready(Store& store, const Settings& settings);

// The holder's blocked channels: whether one has exactly this id, and the menus' two changes (each
// one update; a copy that could not be saved is logged, the change holds). block_channel adds the
// channel, with `unless_listed` only when no entry has its id; unblock_channel removes every entry
// with the id. Defined in AppSettings.cpp.
bool channel_blocked(const SettingsHolder& settings, std::string_view channel_id);
void block_channel(SettingsHolder& settings, const std::string& channel_id, const std::string& channel_name,
                   bool unless_listed);
void unblock_channel(SettingsHolder& settings, std::string_view channel_id);

}  // namespace kelvarin::ui
