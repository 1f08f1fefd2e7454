/*
 * Builds the first page of Home for a category number: a category channel's page, the recent
 * uploads, or the mixed home feed. The mixed feed tries the browser session, then the signed-in
 * account, then local material, and reaches them all through the callbacks in HomeFeedSources. Its
 * items pass through mix_feed_items, which reads the run's shown ids and then replaces them, so
 * one build influences the order of the next. The calls block, through the retry pause and the
 * joined category threads too.
 */
#include "ui/pages/home/HomeFeed.h"

#include "api/accounts/TvFeeds.h"
#include "api/innertube/Browse.h"
#include "api/innertube/ChannelFeed.h"
#include "api/innertube/SignedIn.h"
#include "api/web/SignedRequests.h"
#include "core/Log.h"
#include "i18n/I18n.h"
#include "model/RelativeTime.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/ContentFilter.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>
#include <unordered_set>

namespace kelvarin::ui::home {

namespace {

// Fisher-Yates from the back: with three elements, the last swaps with one of indexes 0 to 2, then
// the middle one with 0 or 1. random_below(i) has to return a value below i, or the swap leaves
// the range. Empty and one-element ranges draw no number.
template <typename It>
void shuffle_range(It first, It last, const RandomBelow& random_below) {
  const auto n = static_cast<uint64_t>(last - first);
  for (uint64_t i = n; i > 1; --i) std::iter_swap(first + (i - 1), first + random_below(i));
}

std::vector<Item> as_items(const std::vector<VideoItem>& videos, size_t limit) {
  std::vector<Item> out;
  out.reserve(std::min(limit, videos.size()));
  for (size_t i = 0; i < videos.size() && i < limit; ++i) out.emplace_back(videos[i]);
  return out;
}

// An unset callback counts as false, so its source is passed over.
bool call(const std::function<bool()>& f) { return f && f(); }

// An answer without items counts like a failure, so home_feed tries again and then moves on to the
// next source.
bool has_items(const Result<ItemPage>& page) { return page && !page->items.empty(); }

// The prefix marks which feed the continuation came from, and the token follows it unchanged. A
// page without a continuation stays without one, so no bare prefix is handed out.
ItemPage prefixed(ItemPage page, std::string_view prefix, ShownFeedIds& shown, const RandomBelow& random_below) {
  ItemPage out;
  out.items = mix_feed_items(std::move(page.items), shown, random_below);
  if (page.continuation) out.continuation = std::string(prefix) + *page.continuation;
  return out;
}

void pause(const HomeFeedSources& sources) {
  if (sources.sleep) sources.sleep(kRetryPause);
}

// Recommendations come first when they are ready and not empty. Otherwise a user with
// subscriptions gets the channel feed, and only a user without any gets the category shelves.
// `shown` is dereferenced unchecked on these paths; build_home_feed makes sure it is set.
Result<std::vector<Item>> local_feed(const HomeFeedSources& s) {
  if (call(s.recommendations_ready)) {
    std::vector<VideoItem> recs = s.build_recommendations ? s.build_recommendations() : std::vector<VideoItem>{};
    if (!recs.empty()) {
      if (!call(s.has_subscriptions)) return mix_feed_items(as_items(recs, recs.size()), *s.shown, s.random_below);
      const CachedFeed cached = s.load_cached_feed ? s.load_cached_feed() : CachedFeed{};
      return mix_feed_items(weave_cached_feed(recs, cached.items.list()), *s.shown, s.random_below);
    }
  }
  if (call(s.has_subscriptions)) {
    CachedFeed cached = s.load_cached_feed ? s.load_cached_feed() : CachedFeed{};
    const int64_t now = s.clock->unix_seconds();
    // A feed without a fetch time or without items counts as stale; an age of exactly
    // kCachedFeedFreshSecs is still fresh.
    const bool fresh =
        cached.oldest_fetched_at && !cached.items.empty() && now - *cached.oldest_fetched_at <= kCachedFeedFreshSecs;
    // Only the videos shown are copied out of the feed, which the Subscriptions page may share.
    const FeedVideos videos =
        fresh ? std::move(cached.items) : (s.refresh_channel_feeds ? s.refresh_channel_feeds() : FeedVideos{});
    return mix_feed_items(as_items(videos.list(), kLocalFeedVideos), *s.shown, s.random_below);
  }
  std::optional<Error> failure;
  size_t failed = 0;
  std::vector<std::vector<Item>> shelves = fetch_category_shelves(s, &failure, &failed);
  // A partial failure stays silent: when one of the four categories answers, its items are shown
  // and the other three errors are dropped.
  if (failure && failed == shelves.size()) return std::move(*failure);  // not one category answered
  return mix_feed_items(merge_round_robin(shelves), *s.shown, s.random_below);
}

Result<ItemPage> home_feed(const HomeFeedSources& s) {
  if (call(s.has_web_session) && s.web_home_feed) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      Result<ItemPage> page = s.web_home_feed();
      if (has_items(page)) return prefixed(std::move(page).value(), kWebTokenPrefix, *s.shown, s.random_below);
      // Waiting before giving up on the session helps nobody: the pause only spaces the attempts.
      if (attempt == 0) pause(s);
    }
  }
  // Reached without a browser session, but also when both of its attempts failed or came back
  // empty; those errors are dropped because later sources may still answer.
  if (call(s.is_signed_in) && s.tv_home_feed) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      Result<ItemPage> page = s.tv_home_feed();
      if (has_items(page)) return prefixed(std::move(page).value(), kAccountTokenPrefix, *s.shown, s.random_below);
      if (attempt == 0) pause(s);
    }
  }
  KEL_TRY(std::vector<Item> items, local_feed(s));
  // Local items carry no continuation, so this feed is a single page.
  return ItemPage{std::move(items), std::nullopt};
}

// Keeps the page's videos, or the first failure when `failure` holds none yet.
void collect(std::vector<Item>& into, const Result<ItemPage>& page, std::optional<Error>& failure) {
  if (!page) {
    if (!failure) failure = page.error();
    return;
  }
  for (const auto& item : page->items)
    if (as_video(item)) into.push_back(item);
}

// The main source is the first one available: browser session, account, or recommendations.
// Availability decides, not the answer, so a failed web feed does not lead to the account feed as
// it does in home_feed. Subscription videos are then added to whichever source was used.
Result<ItemPage> recently_uploaded(const HomeFeedSources& s) {
  std::vector<Item> collected;
  std::optional<Error> failure;
  const bool signed_in = call(s.is_signed_in);
  if (call(s.has_web_session) && s.web_home_feed) {
    Result<ItemPage> first = s.web_home_feed();
    collect(collected, first, failure);
    // One further page widens the pool the date filter picks from. The token is used right here,
    // so it needs no prefix.
    if (first && first->continuation && s.web_home_feed_continuation)
      collect(collected, s.web_home_feed_continuation(*first->continuation), failure);
  } else if (signed_in && s.tv_home_feed) {
    Result<ItemPage> first = s.tv_home_feed();
    collect(collected, first, failure);
    if (first && first->continuation && s.tv_browse_continuation)
      collect(collected, s.tv_browse_continuation(*first->continuation), failure);
  } else if (call(s.recommendations_ready) && s.build_recommendations) {
    for (auto& v : s.build_recommendations()) collected.emplace_back(std::move(v));
  }
  if (signed_in && s.tv_subscriptions_feed) collect(collected, s.tv_subscriptions_feed(), failure);
  // Overlap with the sources above is settled in recent_uploads, which keeps one copy of each id.
  if (call(s.has_subscriptions) && s.load_cached_feed) {
    const CachedFeed cached = s.load_cached_feed();
    for (size_t i = 0; i < cached.items.size() && i < kRecentCandidates; ++i) collected.emplace_back(cached.items[i]);
  }
  std::vector<VideoItem> recent = recent_uploads(collected, *s.clock);
  // Nothing to show because nothing could be fetched: that failure is what the user needs to read.
  if (recent.empty() && collected.empty() && failure) return std::move(*failure);
  // When videos were collected but none passed the filters, this is an empty page and not an
  // error, even if a source failed.
  ItemPage out;
  out.items = as_items(recent, recent.size());
  return out;
}

}  // namespace

// The copy is made under the lock, so the caller can go on reading it while another thread
// replaces the list.
std::vector<std::string> ShownFeedIds::copy() const {
  std::lock_guard lock(m_mutex);
  return m_ids;
}

void ShownFeedIds::replace(std::vector<std::string> ids) {
  std::lock_guard lock(m_mutex);
  m_ids = std::move(ids);
}

// Puts items not shown last time first and the already shown ones after them. Items that are not
// videos have no id to look up and count as fresh.
std::vector<Item> mix_feed_items(std::vector<Item> items, ShownFeedIds& shown, const RandomBelow& random_below) {
  const std::vector<std::string> remembered = shown.copy();
  // The set holds views into `remembered`, which therefore has to outlive it.
  const std::unordered_set<std::string_view> seen_ids(remembered.begin(), remembered.end());
  std::vector<Item> fresh;
  std::vector<Item> seen;
  for (auto& item : items) {
    const VideoItem* v = as_video(item);
    if (v && seen_ids.contains(v->id)) seen.push_back(std::move(item));
    else fresh.push_back(std::move(item));
  }
  // Shuffling in short runs roughly keeps the feed's own ranking, since no item leaves its run.
  // With a run of 10, 25 items would be shuffled as 0-9, 10-19 and 20-24.
  for (size_t start = 0; start < fresh.size(); start += kMixRun)
    shuffle_range(fresh.begin() + static_cast<std::ptrdiff_t>(start),
                  fresh.begin() + static_cast<std::ptrdiff_t>(std::min(start + kMixRun, fresh.size())), random_below);
  shuffle_range(seen.begin(), seen.end(), random_below);
  for (auto& item : seen) fresh.push_back(std::move(item));

  // Taken from the final order, so already shown videos are remembered again when fresh ones are
  // few. Non-videos use up places without adding an id. The new list replaces the old one, so ids
  // do not pile up over builds.
  std::vector<std::string> top;
  for (size_t i = 0; i < fresh.size() && i < kMixRemembered; ++i)
    if (const VideoItem* v = as_video(fresh[i])) top.push_back(v->id);
  shown.replace(std::move(top));
  return fresh;
}

std::vector<Item> weave_cached_feed(const std::vector<VideoItem>& recommendations,
                                    const std::vector<VideoItem>& cached) {
  const size_t cached_count = std::min(cached.size(), kWovenCachedVideos);
  std::vector<Item> out;
  out.reserve(recommendations.size() + cached_count);
  size_t next_cached = 0;
  for (size_t i = 0; i < recommendations.size(); ++i) {
    out.emplace_back(recommendations[i]);
    // One cached video follows every third recommendation: r1 r2 r3 c1 r4 r5 r6 c2. Seven
    // recommendations therefore take in two cached videos at most.
    if ((i + 1) % 3 == 0 && next_cached < cached_count) out.emplace_back(cached[next_cached++]);
  }
  return out;
}

std::vector<Item> merge_round_robin(const std::vector<std::vector<Item>>& lists) {
  std::vector<Item> out;
  std::unordered_set<std::string> taken;
  std::vector<size_t> cursor(lists.size(), 0);
  bool any = true;
  while (any) {
    // Another round follows while some list still had items at its turn. Each such turn moves a
    // cursor forward, so the loop ends.
    any = false;
    for (size_t l = 0; l < lists.size(); ++l) {
      const auto& list = lists[l];
      if (cursor[l] >= list.size()) continue;
      any = true;
      // Skips non-videos, then uses up one video, whether it is kept or a repeat. Lists [a, b] and
      // [a, c] give a, b, c: the second list's first turn goes to the repeated a.
      while (cursor[l] < list.size()) {
        const Item& item = list[cursor[l]++];
        const VideoItem* v = as_video(item);
        if (!v) continue;
        if (taken.insert(v->id).second) out.push_back(item);
        break;
      }
    }
  }
  return out;
}

std::vector<VideoItem> recent_uploads(const std::vector<Item>& collected, const Clock& clock) {
  const int64_t limit = clock.unix_seconds() - kRecentWindowSecs;
  struct Dated {
    VideoItem video;
    int64_t at;
  };
  std::vector<Dated> kept;
  std::unordered_set<std::string> ids;
  for (const auto& item : collected) {
    const VideoItem* v = as_video(item);
    if (!v || v->is_live || v->is_short || v->is_upcoming) continue;
    // The exact time wins, and the relative text is parsed only without one. A video that yields
    // no time cannot be placed in the window and is dropped.
    std::optional<int64_t> at = v->published_ts;
    if (!at && v->published_text) at = parse_relative_published(*v->published_text, clock);
    if (!at || *at < limit) continue;
    // An id is claimed only after the date checks, so an undated copy does not block a later,
    // dated copy of the same video.
    if (!ids.insert(v->id).second) continue;
    kept.push_back({*v, *at});
  }
  // Stable, so videos with equal times stay in the order they were collected. The sort has to
  // precede the cut below, which keeps the newest.
  std::stable_sort(kept.begin(), kept.end(), [](const Dated& a, const Dated& b) { return a.at > b.at; });
  if (kept.size() > kRecentKept) kept.resize(kRecentKept);
  std::vector<VideoItem> out;
  out.reserve(kept.size());
  for (auto& d : kept) {
    // Rewritten from the time used for sorting, so the ages shown agree with the order.
    d.video.published_text = format_relative_time(d.at, clock);
    out.push_back(std::move(d.video));
  }
  return out;
}

// Fetches the categories side by side, one thread each. A thread writes only its own slot of
// `lists` and `errors`, which are sized beforehand, so no lock is needed; browse_items has to bear
// concurrent calls. Both out pointers may be null.
std::vector<std::vector<Item>> fetch_category_shelves(const HomeFeedSources& sources, std::optional<Error>* failure,
                                                      size_t* failed) {
  // The index also picks from kExploreCategories, so this count has to stay within that table.
  std::vector<std::vector<Item>> lists(4);
  std::vector<std::optional<Error>> errors(lists.size());
  if (!sources.browse_items) return lists;
  std::vector<std::thread> threads;
  for (size_t i = 0; i < lists.size(); ++i) {
    try {
      threads.emplace_back([&sources, &lists, &errors, i] {
        try {
          Result<ItemPage> page = sources.browse_items(kExploreCategories[i].channel_id);
          if (page) lists[i] = std::move(page->items);
          else errors[i] = page.error();
        } catch (...) {
          // An exception leaving a thread's function would end the program. Caught here, it leaves
          // an empty shelf and no error, so it is not counted in `failed`.
          lists[i].clear();
        }
      });
    } catch (const std::exception&) {
      // A category whose thread cannot start stays empty.
    }
  }
  // The threads hold references to this function's locals, so all have to finish before the
  // results are read or the function returns.
  for (auto& t : threads) t.join();
  if (failed) *failed = static_cast<size_t>(std::count_if(errors.begin(), errors.end(), [](auto& e) { return e; }));
  // The first error in category order is reported, whichever thread finished first; one the caller
  // already holds is kept.
  if (failure)
    for (auto& e : errors)
      if (e && !*failure) *failure = std::move(e);
  return lists;
}

// Categories count from 1, so 1 takes kExploreCategories[0]. A number that is neither in that
// range nor kRecentCategory gives the home feed.
Result<ItemPage> build_home_feed(int64_t category, const HomeFeedSources& sources) {
  if (category >= 1 && category <= static_cast<int64_t>(kExploreCategories.size())) {
    if (!sources.browse_items) return Error("browse is not available");
    return sources.browse_items(kExploreCategories[static_cast<size_t>(category - 1)].channel_id);
  }
  if (category == kRecentCategory) return recently_uploaded(sources);
  // Only the mixed feed needs the shown ids, so the other categories work with a null pointer.
  if (!sources.shown) {
    log_error("home", "the Home feed was asked for without the run's shown ids");
    std::abort();
  }
  return home_feed(sources);
}

}  // namespace kelvarin::ui::home
