#include "ui/pages/shorts/ShortsFeed.h"

#include "model/ItemFilters.h"

#include <utility>

namespace kelvarin::ui::shorts {

namespace {

// A sequence that gives at least one Short ends the search for a source.
std::optional<ShortsFeed> from_sequence(Result<ShortsSequence> answer) {
  if (!answer || answer->items.empty()) return std::nullopt;
  return ShortsFeed{std::move(answer->items), std::move(answer->continuation), true};
}

}  // namespace

ShortsFeed load_shorts_feed(std::optional<std::string> seed, const ShortsFeedSources& sources) {
  if (!seed && sources.recent_history) {
    for (const VideoItem& v : sources.recent_history(kSeedHistoryEntries)) {
      if (v.is_short) {
        seed = v.id;
        break;
      }
    }
  }
  if (sources.start_sequence) {
    if (seed)
      if (auto feed = from_sequence(sources.start_sequence(seed))) return std::move(*feed);
    if (auto feed = from_sequence(sources.start_sequence(std::nullopt))) return std::move(*feed);
  }

  ShortsFeed feed;
  if (sources.cached_feed) {
    // The feed may be shared with the pages that show it: the Shorts kept are copied out of it.
    const FeedVideos cached = sources.cached_feed();
    for (const VideoItem& v : cached) {
      if (feed.items.size() == kFeedShortsKept) break;
      if (v.is_short) feed.items.push_back(v);
    }
  }
  if (sources.search_shorts) {
    if (Result<ItemPage> page = sources.search_shorts()) {
      for (VideoItem& v : videos_as_shorts(std::move(page->items))) feed.items.push_back(std::move(v));
      feed.continuation = std::move(page->continuation);
    }
  }
  return feed;
}

}  // namespace kelvarin::ui::shorts
