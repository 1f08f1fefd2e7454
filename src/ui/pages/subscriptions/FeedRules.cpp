/*
 * Decides what the subscriptions feed shows and when it refreshes, through functions that keep no
 * state between calls. The time-based rules take the current time or a clock from the caller
 * instead of reading it themselves. Row filtering answers with indices into the caller's list, and
 * the refresh rules follow a refresh from the decision to start, through its scope and progress
 * text, to its closing toast.
 */
#include "ui/pages/subscriptions/FeedRules.h"

#include "i18n/I18n.h"
#include "ui/kit/ContentFilter.h"

namespace kelvarin::ui::feed {

std::vector<std::pair<FeedKind, std::string_view>> kind_tabs(bool hide_shorts) {
  std::vector<std::pair<FeedKind, std::string_view>> tabs = {{FeedKind::All, "All"}, {FeedKind::Videos, "Videos"}};
  if (!hide_shorts) tabs.emplace_back(FeedKind::Shorts, "Shorts");
  tabs.emplace_back(FeedKind::Live, "Live");
  return tabs;
}

std::vector<size_t> filter_feed_rows(const std::vector<VideoItem>& rows, const FilterRules& rules,
                                     const std::function<bool(const std::string&)>& watched, FeedKind kind) {
  const VideoFilter filter(rules);
  // An empty `watched` turns this check off, because calling an empty std::function would throw.
  const bool hide_watched = rules.hide_watched_in_feed && watched;
  std::vector<size_t> kept;
  kept.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const VideoItem& v = rows[i];
    if (filter.blocks(v)) continue;
    if (hide_watched && watched(v.id)) continue;
    switch (kind) {
      case FeedKind::All: break;
      case FeedKind::Videos:
        // `continue` moves on to the next row, not just out of the switch. The kinds overlap: a
        // live Short is left out of Videos but kept under both Shorts and Live.
        if (v.is_short || v.is_live) continue;
        break;
      case FeedKind::Shorts:
        if (!v.is_short) continue;
        break;
      case FeedKind::Live:
        if (!v.is_live && !v.is_upcoming) continue;
        break;
    }
    kept.push_back(i);
  }
  return kept;
}

std::string_view day_group(std::optional<int64_t> published_ts, int64_t now) {
  if (!published_ts) return "Older";
  const int64_t age = now - *published_ts;
  // A future time gives a negative age and stops here. The groups go by elapsed seconds, not
  // calendar days: 90,000 s is past this limit and gives "Yesterday".
  if (age < 86'400) return "Today";
  if (age < 172'800) return "Yesterday";
  if (age < 604'800) return "This week";
  if (age < 2'592'000) return "This month";
  return "Older";
}

std::string status_text(std::optional<int64_t> fetched_at, bool refreshing, uint64_t done, uint64_t total,
                        const Clock& clock) {
  if (refreshing) {
    if (total != 0) return kelvarin::tr_fmt("Refreshing {0}/{1}…", done, total);
    return std::string(kelvarin::tr("Refreshing…"));
  }
  if (fetched_at) return kelvarin::tr_fmt("Updated {0}", format_relative_time(*fetched_at, clock));
  return {};
}

bool refresh_on_open(bool signed_in, std::optional<int64_t> fetched_at, int64_t now, bool has_subscriptions) {
  if (signed_in) return true;
  // The + 1 makes the limit inclusive: an age of 1,800 s spares the refresh, 1,801 s does not.
  if (fetched_at && now - *fetched_at < kFreshCacheSecs + 1) return false;
  return has_subscriptions;
}

RefreshPlan refresh_plan(bool signed_in, const ProfileFilter& channels, size_t followed) {
  RefreshPlan plan;
  plan.use_account = signed_in && !channels;
  plan.total = plan.use_account ? 0 : followed;
  return plan;
}

RefreshReport refresh_report(const Result<FeedRefreshResult>& result,
                             const std::function<std::string(std::string_view error_text)>& friendly) {
  auto couldnt = [&](std::string_view why) {
    return RefreshReport{false, kelvarin::tr_fmt("Couldn't refresh: {0}", friendly ? friendly(why) : std::string(why))};
  };
  if (!result) return couldnt(result.error().to_string());
  if (result->failed == 0) return {};
  // The counts separate a whole failure from a partial one: 3 failed of 3 is whole, while 2 of 3
  // still counts as refreshed and only gets a toast.
  if (result->channels != 0 && result->failed >= result->channels) return couldnt(result->error.value_or(""));
  return {true, kelvarin::tr_fmt("{0} channels could not be refreshed", result->failed)};
}

}  // namespace kelvarin::ui::feed
