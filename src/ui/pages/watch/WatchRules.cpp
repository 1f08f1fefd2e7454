/*
 * Holds the watch page's decisions as free functions and one small state machine, so that the page
 * only passes values in and applies the results. Opening a video sets the Player's queue and
 * starts a placeholder item; the arriving details later complete that item and extend the queue.
 * Ratings are stored as text, parsed with a strict number reader and merged into public counts by
 * rating_view, while RatingSender orders the account requests. The remaining functions turn sizes,
 * times and descriptions into what is shown.
 */
#include "ui/pages/watch/WatchRules.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Url.h"
#include "i18n/I18n.h"
#include "model/Counts.h"
#include "model/Ids.h"
#include "player/controller/Player.h"
#include "store/Store.h"
#include "ui/kit/ContentFilter.h"
#include "ui/widgets/RichTextRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvarin::ui::watch {

namespace {

// A signed decimal number with an optional sign, within the range of T.
template <typename T>
std::optional<T> parse_signed(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Magnitudes up to the largest value, one more for the negative end.
  using U = std::make_unsigned_t<T>;
  // The negative end reaches one further: for int8_t the limit is 127, or 128 after a minus sign.
  const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
  U value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    U digit = U(c - '0');
    // Tested before multiplying so that value never passes the limit. For int8_t, "128" stops at
    // its last digit, as 12 > (127 - 8) / 10 = 11, while "-128" passes, as (128 - 8) / 10 = 12.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = U(value * 10 + digit);
  }
  if (!negative) return T(value);
  // The lowest value is returned directly because its magnitude does not fit in T and could not be
  // negated there.
  return value == limit ? std::numeric_limits<T>::min() : T(-T(value));
}

}  // namespace

std::optional<int64_t> parse_local_playlist(std::string_view playlist_id) {
  constexpr std::string_view kPrefix = "local:";
  if (playlist_id.size() < kPrefix.size() || !playlist_id.starts_with(kPrefix)) return std::nullopt;
  return parse_signed<int64_t>(playlist_id.substr(kPrefix.size()));
}

std::optional<LocalQueue> read_local_queue(Store& store, const std::optional<std::string>& playlist_id) {
  if (!playlist_id) return std::nullopt;
  auto number = parse_local_playlist(*playlist_id);
  if (!number) return std::nullopt;
  // From here on a queue is always returned: an unknown number or a failed read leaves the name or
  // the items empty. Callers thus still see a local playlist, not the absence of one.
  LocalQueue q;
  q.id = *number;
  for (const auto& p : store.list_playlists().value_or(std::vector<PlaylistSummary>{}))
    if (p.id == *number) q.name = p.name;
  q.items = store.list_playlist_items(*number).value_or(std::vector<VideoItem>{});
  return q;
}

VideoItem placeholder_item(const std::string& video_id) {
  VideoItem v;
  v.id = video_id;
  v.thumbnail = video_still_url(endpoints()->thumbnails, video_id, "hqdefault");
  return v;
}

void open_in_player(player::Player& player, const std::string& video_id, const std::optional<LocalQueue>& local,
                    std::optional<double> start) {
  // The same video is already loaded, so playback and queue stay untouched apart from the optional
  // seek.
  if (player.video() && player.video()->id == video_id) {
    if (start) player.seek(*start);
    return;
  }
  const auto& queue = player.queue();
  // The queue's own place first: a playlist that holds the video twice plays the entry asked for.
  const std::optional<size_t> at = player.queue_position();
  // The position is checked against the queue's size and the id before it is trusted; otherwise
  // the first entry with this id is taken.
  auto in_queue = at && *at < queue.size() && queue[*at].id == video_id
                      ? queue.begin() + static_cast<std::ptrdiff_t>(*at)
                      : std::find_if(queue.begin(), queue.end(), [&](const VideoItem& v) { return v.id == video_id; });
  if (in_queue != queue.end()) {
    player.set_queue_position(size_t(in_queue - queue.begin()));
  } else if (!local) {
    // A position can be set even when the queue is empty, so either one is reason to clear.
    if (!queue.empty() || player.queue_position()) player.clear_queue();
  } else {
    // Stays empty when the local playlist does not hold the video; the playlist still becomes the
    // queue.
    std::optional<size_t> position;
    for (size_t i = 0; i < local->items.size(); ++i)
      if (local->items[i].id == video_id) {
        position = i;
        break;
      }
    player.replace_queue(local->items, position);
  }
  // Reached by all three queue cases, after the queue is settled.
  player.play_video(placeholder_item(video_id), start);
}

std::optional<std::string> duration_text(uint64_t seconds) {
  if (seconds == 0) return std::nullopt;
  return clock_time_text(seconds);
}

uint64_t whole_seconds(double seconds) {
  // Written as a negated comparison because every comparison with NaN is false, so NaN ends up
  // here too.
  if (!(seconds > 0)) return 0;  // negative or not a number
  // The bound is 2^64, which a double holds exactly, unlike the largest uint64_t. Converting a
  // value at or above it would be undefined behaviour.
  if (seconds >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(seconds);
}

VideoItem details_item(const WatchNext& w) {
  VideoItem v;
  v.id = w.id;
  v.title = w.title;
  v.channel_name = w.channel_name;
  // An empty id leaves the field unset, so that "no channel" has a single form.
  if (!w.channel_id.empty()) v.channel_id = w.channel_id;
  v.channel_avatar = w.channel_avatar;
  v.thumbnail = video_still_url(endpoints()->thumbnails, w.id, "hqdefault");
  v.views_text = w.views_text;
  v.published_text = w.date_text;
  v.is_live = w.is_live;
  return v;
}

bool update_player_from_details(player::Player& player, const WatchNext& w,
                                const std::function<void(const VideoItem&)>& record_history) {
  // Details may arrive after the user has moved on; this check keeps them off another video's
  // item, history and queue.
  if (!player.video() || player.video()->id != w.id) return false;
  player.set_chapters(w.chapters, w.heatmap);
  VideoItem item = details_item(w);
  // A duration the current item already carries wins over the one the Player reports. If neither
  // is known, d is 0 and the text below stays empty.
  uint64_t d = player.video()->duration_secs ? *player.video()->duration_secs : whole_seconds(player.duration());
  item.duration_secs = d;
  item.duration_text = duration_text(d);
  player.update_current_item(item);
  if (record_history) record_history(item);

  if (w.playlist && !w.playlist->videos.empty()) {
    const auto& queue = player.queue();
    auto playing = std::find_if(queue.begin(), queue.end(), [&](const VideoItem& v) { return v.id == w.id; });
    if (playing != queue.end()) {
      size_t k = size_t(playing - queue.begin());
      // Works on a copy, since queue refers to the Player's own list. Entries are only appended,
      // so index k still names the playing video. With queue A, B playing B and a panel of B, C,
      // C, the result is A, B, C with k = 1: the search covers grown, so C is added once.
      std::vector<VideoItem> grown = queue;
      for (const auto& v : w.playlist->videos) {
        bool known = std::any_of(grown.begin(), grown.end(), [&](const VideoItem& q) { return q.id == v.id; });
        if (!known) grown.push_back(v);
      }
      player.replace_queue(std::move(grown), k);
    } else {
      // The queue does not hold the playing video, so the panel replaces it whole.
      const auto& panel = w.playlist->videos;
      std::optional<size_t> position;
      for (size_t i = 0; i < panel.size(); ++i)
        if (panel[i].id == w.id) {
          position = i;
          break;
        }
      player.replace_queue(panel, position);
    }
  }
  return true;
}

std::optional<VideoItem> up_next_candidate(const std::vector<Item>& related, const FilterRules& rules) {
  const VideoFilter filter(rules);
  for (const auto& item : related) {
    const auto* v = std::get_if<VideoItem>(&item);
    // The null test comes first, as get_if gives null for playlists and channels.
    if (!v || v->is_live || v->is_short || filter.blocks(*v)) continue;
    return *v;
  }
  return std::nullopt;
}

UpNextRows up_next_rows(const std::vector<Item>& related, const FilterRules& rules) {
  UpNextRows out;
  const VideoFilter filter(rules);
  for (size_t i = 0; i < related.size(); ++i) {
    // Playlists are listed without passing the video filter.
    if (std::holds_alternative<PlaylistItem>(related[i])) {
      out.rows.push_back(i);
      continue;
    }
    const auto* v = std::get_if<VideoItem>(&related[i]);
    if (!v || filter.blocks(*v)) continue;
    // Live videos stay in the list here, although up_next_candidate skips them.
    if (!v->is_short) out.rows.push_back(i);
    else if (!rules.hide_shorts && out.shorts.size() < 3) out.shorts.push_back(i);
  }
  return out;
}

// ---- ratings ----

std::optional<int8_t> parse_rating_text(std::string_view text) { return parse_signed<int8_t>(text); }

int8_t load_local_rating(Store& store, const std::string& video_id) {
  auto row = store.kv_get("rating:" + video_id);
  // Text outside the 8-bit range, such as "300", also ends as 0. A number like 5 is returned
  // unchanged, and the rules below treat it as neither liked nor disliked.
  if (!row) return 0;
  return parse_rating_text(*row).value_or(0);
}

void save_local_rating(Store& store, const std::string& video_id, int8_t rating) {
  (void)store.kv_set("rating:" + video_id, std::to_string(int(rating)));  // a failed write keeps the old value
}

int8_t rating_after_click(int8_t current, bool like) {
  // Clicking the active button clears the rating; clicking the other one switches straight over,
  // from -1 to 1 without passing 0.
  if (like) return current == 1 ? 0 : 1;
  return current == -1 ? 0 : -1;
}

std::string_view rating_endpoint(int8_t rating) {
  if (rating == 1) return "like";
  if (rating == -1) return "dislike";
  return "removelike";
}

namespace {
bool has_ascii_digit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
uint64_t corrected(uint64_t base, bool now, bool then) {
  // Adding comes before subtracting: with base 0 and both flags set the result is 0, whereas the
  // reverse order would stop at 0 and then give 1. The guard keeps an unsigned 0 from wrapping.
  uint64_t v = base + (now ? 1 : 0);
  if (then) v = v > 0 ? v - 1 : 0;
  return v;
}
}  // namespace

// Takes out the rating the counts already hold and puts in the current one. With 90 likes, 10
// dislikes, counted 1 and current -1, it shows 89 and 11, and a ratio of 0.89.
RatingView rating_view(const std::optional<DislikeVotes>& votes, const std::optional<std::string>& like_text,
                       int8_t current, int8_t counted) {
  RatingView view;
  std::optional<uint64_t> base;
  if (votes) base = votes->likes;
  else if (like_text) base = parse_count_text(*like_text);
  if (base) {
    view.likes = corrected(*base, current == 1, counted == 1);
    // A number is shown grouped. Text without digits is a label and is shown as it came; text with
    // digits that could not be parsed gives way to the translated "Like".
    view.like_label = format_count_grouped(*view.likes);
  } else if (like_text && !has_ascii_digit(*like_text)) {
    view.like_label = *like_text;
  } else {
    view.like_label = std::string(tr("Like"));
  }
  if (votes) {
    view.dislikes = corrected(votes->dislikes, current == -1, counted == -1);
    view.dislike_label = format_count_grouped(*view.dislikes);
    // likes is set whenever votes exist, so both values can be read here. A total of 0 leaves the
    // ratio empty instead of dividing by zero.
    uint64_t total = *view.likes + *view.dislikes;
    if (total > 0) view.ratio = float(*view.likes) / float(total);
  }
  return view;
}

std::optional<int8_t> RatingSender::want(int8_t rating) {
  if (m_in_flight) {
    // Overwrites any earlier waiting rating. After want(1), want(0) and want(-1), only 1 and then
    // -1 are sent.
    m_wanted = rating;
    return std::nullopt;
  }
  m_in_flight = rating;
  return rating;
}

std::optional<int8_t> RatingSender::finished() {
  std::optional<int8_t> sent = m_in_flight;
  m_in_flight.reset();
  std::optional<int8_t> next = m_wanted;
  m_wanted.reset();
  // Returning here leaves nothing in flight, so the next want() sends at once. Choosing 1, 0 and 1
  // again during the first request therefore needs no second one.
  if (!next || next == sent) return std::nullopt;
  // Marked as in flight before it is returned, so the caller must send it and call finished()
  // again when it ends.
  m_in_flight = next;
  return next;
}

// ---- layout ----

WatchLayout watch_layout(double vw, double vh, bool theater) {
  WatchLayout l;
  // The wide layout starts just above a viewport of 1048. At 1400 the main column is 1400 - 48 -
  // 402 - 24 = 926 wide, and it stops growing at 1280.
  l.wide = vw - 48 > 1000;
  l.main_width = l.wide ? std::min(vw - 48 - 402 - 24, 1280.0) : vw - 48;
  l.side_width = l.wide ? 402 : vw - 48;
  // 0.5625 is 9/16. Theater mode spans the whole viewport width but limits the height: 1400 by 900
  // gives min(724, 787.5) = 724.
  l.player_height = theater ? std::min(vh - 176, vw * 0.5625) : l.main_width * 0.5625;
  l.player_width = theater ? vw : l.main_width;
  return l;
}

// ---- chapters and times ----

std::optional<size_t> current_chapter_index(const std::vector<Chapter>& chapters, double position) {
  double p = position + 0.01;
  // Searches from the end, which relies on chapters being in ascending order of start. The 0.01
  // margin lets a position of 59.995 count as inside a chapter starting at 60. A position before
  // the first chapter gives none.
  for (size_t i = chapters.size(); i-- > 0;)
    if (chapters[i].start <= p) return i;
  return std::nullopt;
}

std::string clock_text(double seconds) { return clock_time_text(whole_seconds(seconds)); }

std::string queue_counter(std::optional<size_t> position, size_t count) {
  return fmt::format("{} / {}", position ? *position + 1 : 0, count);
}

const std::vector<DownloadChoice>& download_choices() {
  static const std::vector<DownloadChoice> choices = {
      {"1080", "1080p (recommended)", "film"}, {"best", "Best available (up to 4K, large files)", "film"},
      {"720", "Up to 720p", "film"},           {"480", "Up to 480p", "film"},
      {"audio", "Audio only", "music"},
  };
  return choices;
}

std::string short_link(std::string_view video_id) { return "https://youtu.be/" + url_encode(video_id); }

std::string display_title(const std::string& title, bool dearrow_titles, const std::optional<BrandingEntry>& entry) {
  // The entry and its branding can each be absent, so both are tested before the title is read.
  if (!dearrow_titles || !entry || !entry->branding) return title;
  const std::optional<std::string>& replaced = entry->branding->title;
  return replaced && !replaced->empty() ? *replaced : title;
}

std::string shown_description(std::string_view description, bool expanded) {
  if (expanded) return std::string(description);
  std::string out;
  size_t start = 0;
  for (int line = 0; line < 3; ++line) {
    size_t end = description.find('\n', start);
    if (line > 0) out += '\n';
    out += description.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end == std::string_view::npos) break;
    // After a trailing newline start equals the length, which find and substr both accept: the
    // next line is then empty and ends the loop.
    start = end + 1;
  }
  // The three lines are all there is of them: only the characters can be too many.
  if (auto cut = text_preview(out, 3, kCollapsedDescriptionChars)) return *cut;
  return out;
}

}  // namespace kelvarin::ui::watch
