// The store's view of the settings it obeys, made from the snapshot its owner reads before the
// store's lock is taken: a settings update holds the settings locks while it writes the store's row,
// so the store never takes them under its own.
#include "settings/Settings.h"
#include "store/Feed.h"
#include "store/Records.h"

namespace kelvarin {

RecordingFlags recording_flags_of(const Settings& s) {
  return RecordingFlags{s.history_enabled, s.search_history_enabled};
}

FeedFlags feed_flags_of(const Settings& s) {
  return FeedFlags{s.feed_source != "rss", s.feed_include_shorts && !s.hide_shorts, s.feed_include_live};
}

}  // namespace kelvarin
