#pragma once
// Where the Shorts page's first list comes from. load_shorts_feed asks for a Shorts sequence seeded
// with the opened Short (or, without one, with the newest Short among the 60 newest history
// entries), then for a seedless sequence; only when neither yields anything does it make a list of
// its own: the first 30 Shorts of the followed channels' cached feed, followed by the videos of a
// "#shorts" search (videos under 4 minutes). Failures are never reported: each failing or empty
// source gives way to the next, and the worst outcome is an empty list without continuation.
//
// The continuation says what it continues: the sequence (from_sequence) or the search, so that
// later batches (shorts_more_job) ask the right service.
//
// Threads: load_shorts_feed blocks (worker threads only).

#include "api/innertube/Shorts.h"
#include "core/Result.h"
#include "model/Items.h"
#include "store/Feed.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::shorts {

inline constexpr uint64_t kSeedHistoryEntries = 60;
inline constexpr size_t kFeedShortsKept = 30;

struct ShortsFeed {
  std::vector<VideoItem> items;
  std::optional<std::string> continuation;
  bool from_sequence = false;
};

struct ShortsFeedSources {
  // The newest history entries' videos, newest first, at most `limit`.
  std::function<std::vector<VideoItem>(uint64_t limit)> recent_history;
  // The first batch of a Shorts sequence, seeded or seedless.
  std::function<Result<ShortsSequence>(std::optional<std::string> seed)> start_sequence;
  // The followed channels' cached feed, newest first, each id once.
  std::function<FeedVideos()> cached_feed;
  // The first page of the "#shorts" search among videos under 4 minutes.
  std::function<Result<ItemPage>()> search_shorts;
};

ShortsFeed load_shorts_feed(std::optional<std::string> seed, const ShortsFeedSources& sources);

}  // namespace kelvarin::ui::shorts
