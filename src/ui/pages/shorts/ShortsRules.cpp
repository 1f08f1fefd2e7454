/*
 * Works out how the Shorts page steps, grows its list, sizes its frame and labels the current
 * Short. A wheel event is first turned into pixels, then summed by the gesture, whose +1 or -1
 * serves as the direction of an index step. Batches are filtered into a list and a set of ids that
 * the caller owns and passes in together. Texts and channel data come from fetched votes or
 * details when present, with the item or a translated word as fallback.
 */
#include "ui/pages/shorts/ShortsRules.h"

#include "core/Endpoints.h"
#include "core/Url.h"
#include "i18n/I18n.h"
#include "model/Counts.h"
#include "model/Ids.h"
#include "ui/kit/ContentFilter.h"

#include <algorithm>
#include <cmath>

namespace kelvarin::ui::shorts {

std::chrono::nanoseconds elapsed_between(TimePoint then, TimePoint now) {
  return now < then ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(now - then);
}

std::optional<size_t> step_target(size_t index, size_t count, int direction) {
  if (direction < 0) {
    // An index equal to count may still step back, landing on the last item; an index beyond that
    // is refused, as is 0, where the subtraction would wrap.
    if (index == 0 || index > count) return std::nullopt;
    return index - 1;
  }
  if (index + 1 >= count) return std::nullopt;
  return index + 1;
}

// Adding to the index avoids count - 3, which would wrap for lists shorter than three. With 10
// items, index 7 is the first to qualify; an empty list qualifies too.
bool near_list_end(size_t index, size_t count) { return index + kLoadMoreWithin >= count; }

int WheelGesture::on_event(float delta_px, TimePoint now) {
  // The gap must be measured before the event time is overwritten on the next line. A gap of
  // exactly 220 ms still belongs to the running gesture.
  const bool new_gesture = elapsed_between(m_last_event, now) > kGestureGap;
  m_last_event = now;
  if (new_gesture) {
    m_sum = 0;
    m_stepped = false;
  } else if (m_stepped) {
    return 0;
  }
  m_sum += delta_px;
  // Opposite deltas cancel out in the sum. Two events of -30 px give -60, which passes the
  // threshold and returns +1.
  if (std::fabs(m_sum) < kGestureThreshold) return 0;
  const int direction = m_sum < 0 ? 1 : -1;
  m_sum = 0;
  m_stepped = true;
  return direction;
}

float wheel_delta_px(double angle_y, double pixel_y, double line_height, int lines_per_notch) {
  if (pixel_y != 0 && std::isfinite(pixel_y)) return static_cast<float>(pixel_y);
  if (!std::isfinite(angle_y)) return 0;
  // One notch down (-120) at 3 lines of 20 px gives -60 px, enough for a step by itself. A line
  // count below 1 is taken as 1.
  return static_cast<float>(angle_y / 120.0 * std::max(lines_per_notch, 1) * line_height);
}

size_t append_new_shorts(std::vector<VideoItem>& items, std::unordered_set<std::string>& ids,
                         std::vector<VideoItem> batch, const FilterRules& rules) {
  const VideoFilter filter(rules);
  size_t joined = 0;
  for (VideoItem& video : batch) {
    if (!is_valid_video_id(video.id)) continue;
    video.is_short = false;
    if (filter.blocks(video)) continue;
    // The insert both tests for a duplicate and records the id. It comes after the filter, so a
    // blocked video's id is not remembered and can still join from a later batch.
    if (!ids.insert(video.id).second) continue;
    video.is_short = true;
    items.push_back(std::move(video));
    ++joined;
  }
  return joined;
}

std::optional<VideoItem> placeholder_short(std::string_view video_id) {
  if (!is_valid_video_id(video_id)) return std::nullopt;
  VideoItem v;
  v.id = std::string(video_id);
  v.thumbnail = video_still_url(endpoints()->thumbnails, video_id, "hqdefault");
  v.is_short = true;
  return v;
}

FrameSize normal_frame(float viewport_height) {
  // A viewport 1000 px high gives a frame of 513 by 912; below 488 px the height stays at 400 and
  // the width at 225.
  const float h = std::max(viewport_height - 88.0f, 400.0f);
  return {h * 0.5625f, h};
}

FrameSize fullscreen_frame(float viewport_width, float viewport_height) {
  const float h = std::max(viewport_height, 240.0f);
  // Only the width is capped, so a window of 400 by 1080 gives 400 by 1080 rather than a width of
  // 607.5.
  return {std::min(viewport_width, h * 0.5625f), h};
}

LayoutSwitches layout_switches(const ShortsSettings& s) {
  LayoutSwitches l;
  l.youtube_layout = s.youtube_layout;
  l.edge_navigation = s.youtube_layout && s.edge_navigation;
  l.show_subscribe = s.youtube_layout && s.show_subscribe;
  l.show_dislike = !s.youtube_layout || s.show_dislike;
  return l;
}

std::string like_label(const std::optional<DislikeVotes>& votes) {
  return votes ? format_compact_count_kmb(votes->likes) : std::string(tr("Like"));
}

std::string dislike_label(const std::optional<DislikeVotes>& votes) {
  return votes ? format_compact_count_kmb(votes->dislikes) : std::string(tr("Dislike"));
}

std::string comments_label(const WatchNext* details) {
  if (details && details->comment_count_text) return *details->comment_count_text;
  return std::string(tr("Comments"));
}

std::optional<ChannelItem> short_channel(const VideoItem& item, const WatchNext* details) {
  ChannelItem c;
  // The two sources are never mixed: details without a channel id are ignored entirely, even if
  // they carry a name.
  if (details && !details->channel_id.empty()) {
    c.id = details->channel_id;
    c.name = details->channel_name;
    c.avatar = details->channel_avatar;
    c.subscribers_text = details->subscribers_text;
    return c;
  }
  if (!item.channel_id) return std::nullopt;
  c.id = *item.channel_id;
  c.name = item.channel_name;
  c.avatar = item.channel_avatar;
  return c;
}

std::string metadata_line(const WatchNext& details) {
  if (details.views_text.empty()) return details.date_text;
  if (details.date_text.empty()) return details.views_text;
  return details.views_text + " \u2022 " + details.date_text;
}

std::optional<std::string> share_link(std::string_view video_id) {
  if (!is_valid_video_id(video_id)) return std::nullopt;
  return "https://youtube.com/shorts/" + url_encode(video_id);
}

void fill_from_details(VideoItem& item, const WatchNext& details) {
  // Only gaps are filled, so values the item already has survive.
  if (item.title.empty()) item.title = details.title;
  if (item.channel_name.empty()) item.channel_name = details.channel_name;
  if (!item.channel_id && !details.channel_id.empty()) item.channel_id = details.channel_id;
  if (!item.channel_avatar) item.channel_avatar = details.channel_avatar;
}

}  // namespace kelvarin::ui::shorts
