#pragma once
// The subscriptions feed page's rules in plain C++: the kind tabs, which cached uploads the page
// shows (content filters, watched videos, the kind), their day groups by upload age, the status
// text of the last refresh or the running one, whether opening the page refreshes the feed, and what
// a refresh covers.
//
// Thread safety: pure functions.

#include "core/Clock.h"
#include "model/Items.h"
#include "store/Feed.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::ui {
struct FilterRules;
}  // namespace kelvarin::ui

namespace kelvarin::ui::feed {

enum class FeedKind : uint8_t { All = 0, Videos = 1, Shorts = 2, Live = 3 };

// The kind tabs in order with their English labels ("k-<label>"); Shorts only while Shorts are not
// hidden.
std::vector<std::pair<FeedKind, std::string_view>> kind_tabs(bool hide_shorts);

// Rows are drawn in steps of this many; more within this distance of the list's end. Cards are at
// least this wide (Shorts: 200 px).
inline constexpr size_t kFeedStep = 60;
inline constexpr double kNearEndDistance = 800;
inline constexpr float kMinCardWidth = 300;
inline constexpr float kMinShortCardWidth = 200;
// A cache at most this old spares the refresh when the page opens signed out.
inline constexpr int64_t kFreshCacheSecs = 1800;
// The progress text follows the running refresh at this interval.
inline constexpr int kProgressTickMs = 250;
// The account's feed is read as at most this many pages.
inline constexpr uint32_t kAccountFeedPages = 4;

// The indices of the rows the page shows, in order: not hidden by the content filters, not watched
// while watched videos are hidden, and of the kind (Videos: neither Shorts nor live; Shorts; Live:
// live or upcoming).
std::vector<size_t> filter_feed_rows(const std::vector<VideoItem>& rows, const FilterRules& rules,
                                     const std::function<bool(const std::string&)>& watched, FeedKind kind);

// The day group of an upload by its age (now minus its time): "Today" (below a day, the future
// included), "Yesterday", "This week", "This month", "Older" (30 days and more, or no time).
std::string_view day_group(std::optional<int64_t> published_ts, int64_t now);

// The status beside the buttons: "Updated {0}" after a refresh or from the cache, "Refreshing
// {0}/{1}…" while channels are fetched, "Refreshing…" while the account's feed is read (or before
// the first channel is counted), else nothing.
std::string status_text(std::optional<int64_t> fetched_at, bool refreshing, uint64_t done, uint64_t total,
                        const Clock& clock);

// Whether opening the page refreshes: always when signed in; otherwise with a followed channel and
// a cache older than 1,800 s, or no cache time.
bool refresh_on_open(bool signed_in, std::optional<int64_t> fetched_at, int64_t now, bool has_subscriptions);

// A refresh of the chosen profile's channels (none: all) reads the account's feed only when signed
// in with no profile chosen; the progress starts at 0 of all followed channels (0 with the account).
struct RefreshPlan {
  bool use_account = false;
  uint64_t total = 0;
};
RefreshPlan refresh_plan(bool signed_in, const ProfileFilter& channels, size_t followed);

// What a finished refresh tells. One that failed whole (the job, or every channel it covered)
// refreshed nothing: the feed keeps its rows and its time, and the toast says "Couldn't refresh: {0}"
// with the reason (`friendly` of the error's text). One in which some channels failed says how
// many; one without a failure says nothing.
struct RefreshReport {
  bool refreshed = true;
  std::optional<std::string> toast;
};
RefreshReport refresh_report(const Result<FeedRefreshResult>& result,
                             const std::function<std::string(std::string_view error_text)>& friendly);

}  // namespace kelvarin::ui::feed
