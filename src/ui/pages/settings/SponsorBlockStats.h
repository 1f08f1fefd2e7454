#pragma once
// What the SponsorBlock section shows of the user's own contributions and private ID: the statistics
// state with its numbered requests, the number formats of the statistics card, the rule for when the
// card is drawn, the private ID generator and the actions each category offers.
//
// Thread safety: SbStatsState is the page's (UI thread); the functions are pure, but for
// generate_sponsorblock_user_id, which reads the system's random source.

#include "api/services/SponsorBlock.h"
#include "core/Result.h"
#include "settings/SettingsValues.h"
#include "ui/pages/settings/SettingsTables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui::prefs {

struct SbStatsLoading {
  bool operator==(const SbStatsLoading&) const = default;
};
struct SbStatsFailed {
  std::string message;  // one sentence for the user

  bool operator==(const SbStatsFailed&) const = default;
};
using SbStats = std::variant<SbStatsLoading, SponsorBlockUserInfo, SbStatsFailed>;

// The statistics and their requests. Every refresh starts a new numbered request (also when no
// request is made, for an empty ID), so only the answer to the latest one is ever stored.
class SbStatsState {
 public:
  // Back to loading; returns the new request's number.
  uint64_t refresh();
  // Stores request `number`'s answer; false (and nothing changes) when a later refresh began.
  bool store(uint64_t number, const Result<SponsorBlockUserInfo>& answer);

  const SbStats& stats() const { return m_stats; }
  uint64_t request() const { return m_request; }

 private:
  SbStats m_stats = SbStatsLoading{};
  uint64_t m_request = 0;
};

// Whether statistics are asked for this ID: it has more than white space.
bool sb_stats_requested(std::string_view user_id);
// Whether the card is drawn: an ID with more than white space and a search (if any) that matches the
// card's keywords in the interface language.
bool sb_stats_card_shown(std::string_view user_id, std::string_view query);

// 999, 1K, 1.1K, 12.3K, 1000K, 1M, 2500M: one decimal, ".0" left out.
std::string format_compact_count(uint64_t count);
// "0 minutes", "1 hour 1 minute", "1 day 0 hours" (translated): whole minutes, negative and NaN as 0.
std::string format_minutes_long(double minutes);
// One decimal with its sign: "0.0", "12.3", "-1.5".
std::string format_reputation(double reputation);

// A new private user ID: 36 characters of A-Z, a-z and 0-9, each drawn uniformly from the system's
// strong random source; none when that source fails (no weaker ID is made instead).
std::optional<std::string> generate_sponsorblock_user_id();
inline constexpr size_t kSponsorBlockIdLength = 36;

// The actions a category offers, in order: "skip", "ask", "show", "off"; the highlight category
// ("poi_highlight") only "show" and "off".
std::vector<Option<std::string_view>> sb_action_options(std::string_view category);
// The category's action in the map, "off" when it has none.
std::string_view sb_action_of(const SbActionMap& actions, std::string_view category);

}  // namespace kelvarin::ui::prefs
