/*
 * Turns a playlist's source and loaded videos into what the page shows and what the player
 * receives. Rows are positions in the unsorted video vector: playlist_order filters and sorts the
 * positions, playlist_rows pairs each with a copy of its video, and play_entry takes such a
 * position back. A position therefore holds only for the vector it was made from, and drop_videos,
 * the one function here that changes its argument, shifts the positions behind a removed video.
 */
#include "ui/pages/playlist/PlaylistRules.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "model/Ids.h"
#include "model/Unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace kelvarin::ui::playlist {

std::string list_id(const PlaylistSource& source) {
  if (const auto* local = std::get_if<LocalSource>(&source)) return fmt::format("local:{}", local->id);
  return std::get<YouTubeSource>(source).id;
}

std::optional<std::string> playlist_link(const PlaylistSource& source, std::string_view web_origin) {
  const auto* youtube = std::get_if<YouTubeSource>(&source);
  if (!youtube) return std::nullopt;
  return playlist_url(web_origin, youtube->id);
}

std::vector<size_t> playlist_order(const std::vector<VideoItem>& videos, std::string_view search, PlaylistSort sort) {
  std::vector<size_t> order = matching_playlist_positions(videos, unicode_lower(trim_unicode(search)));
  // The sort goes over as a plain int, so the numbers of the PlaylistSort enumerators are part of
  // the contract with sort_playlist_positions.
  sort_playlist_positions(videos, order, static_cast<int>(sort));
  return order;
}

std::vector<PlaylistEntry> playlist_rows(const std::vector<VideoItem>& videos, std::string_view search,
                                         PlaylistSort sort) {
  std::vector<PlaylistEntry> entries;
  for (size_t i : playlist_order(videos, search, sort)) entries.emplace_back(i, videos[i]);
  return entries;
}

std::string count_line(const std::optional<std::string>& count_text, const std::vector<VideoItem>& videos) {
  std::string count = count_text ? *count_text : kelvarin::tr_count(videos.size(), "{0} video", "{0} videos");
  // The 64-bit start value sets the type the sum is kept in; a plain 0 would keep it in an int. A
  // video without a duration adds nothing.
  const uint64_t total =
      std::accumulate(videos.begin(), videos.end(), uint64_t{0},
                      [](uint64_t sum, const VideoItem& v) { return sum + v.duration_secs.value_or(0); });
  if (total == 0) return count;
  // Rounds down to whole minutes: 3725 seconds give 3725 / 3600 = 1 h and 125 / 60 = 2 min, while
  // 59 seconds give 0 min.
  const std::string duration = total >= 3600 ? kelvarin::tr_fmt("{0} h {1} min", total / 3600, total % 3600 / 60)
                                             : kelvarin::tr_fmt("{0} min", total / 60);
  return fmt::format("{}, {}", count, duration);
}

std::string shown_title(const std::string& title, bool is_protected_local, bool youtube_without_record) {
  // The title itself is the translation key here.
  if (is_protected_local || youtube_without_record) return std::string(kelvarin::tr(title));
  return title;
}

HeaderButtons header_buttons(const PlaylistSource& source, bool is_protected, const std::string& title,
                             bool has_record) {
  HeaderButtons b;
  const bool local = is_local(source);
  b.save = !local && has_record;
  // The comparison is with the English text, so the caller must pass the untranslated title, not
  // the result of shown_title. std::get cannot throw in the other branch, because a source that is
  // not local holds a YouTubeSource.
  b.remove_watched = local ? is_protected && title == "Watch later" : std::get<YouTubeSource>(source).id == "WL";
  b.rename = local && !is_protected;
  b.row_buttons = local;
  return b;
}

std::vector<std::string> watched_video_ids(const std::vector<VideoItem>& videos,
                                           const std::function<bool(const std::string&)>& watched) {
  std::vector<std::string> out;
  // Calling an empty std::function would throw, so without a check no video counts as watched.
  if (!watched) return out;
  for (const VideoItem& v : videos)
    if (watched(v.id)) out.push_back(v.id);
  return out;
}

namespace {
std::string_view videos_word(size_t count) { return count == 1 ? "video" : "videos"; }
}  // namespace

std::string remove_watched_question(size_t count, std::string_view playlist_title) {
  return fmt::format("{} watched {} will be removed from {}.", count, videos_word(count), playlist_title);
}

std::string removed_watched_toast(size_t count) {
  return fmt::format("Removed {} watched {}", count, videos_word(count));
}

std::string no_watched_toast(std::string_view playlist_title) {
  return fmt::format("No watched videos in {}", playlist_title);
}

void drop_videos(std::vector<VideoItem>& videos, const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> gone(ids.begin(), ids.end());
  std::erase_if(videos, [&](const VideoItem& v) { return gone.contains(v.id); });
}

std::optional<PlayRequest> play_entry(const std::vector<VideoItem>& videos, size_t position,
                                      const PlaylistSource& source) {
  // The position counts in the playlist, not in the rows shown. The check also covers an empty
  // playlist.
  if (position >= videos.size()) return std::nullopt;
  return PlayRequest{videos, position, list_id(source)};
}

std::optional<PlayRequest> play_all(const std::vector<VideoItem>& videos, const PlaylistSource& source, bool shuffle,
                                    const std::function<uint64_t(uint64_t)>& shuffle_below) {
  if (videos.empty()) return std::nullopt;
  PlayRequest request{videos, 0, list_id(source)};
  if (shuffle) {
    // A Fisher-Yates shuffle from the back: three videos ask for a number below 3, then below 2.
    // The bound i + 1 lets a video stay where it is. The result is used as an index unchecked, so
    // shuffle_below must be set and keep to its range; the empty-list return above keeps size() -
    // 1 from wrapping.
    for (size_t i = request.queue.size() - 1; i > 0; --i)
      std::swap(request.queue[i], request.queue[static_cast<size_t>(shuffle_below(i + 1))]);
    request.list_id.reset();
  }
  return request;
}

}  // namespace kelvarin::ui::playlist
