/*
 * Decides what cards and the preview overlay show from plain values: grid sizes, titles and
 * images, badges, watch fractions, text lines and routes. The functions keep no state, so the
 * caller passes in settings, cache entries and the clock. thumbnail_source runs first for a video
 * card, and its thumbnail then goes into compact_thumbnail; watched_fraction likewise feeds
 * watched_bar_shown. Numeric input may be zero, negative or NaN, and the comparisons are written
 * so that such values end in a fixed fallback.
 */
#include "ui/cards/CardRules.h"

#include "core/Text.h"
#include "core/Url.h"
#include "i18n/I18n.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace kelvarin::ui {

namespace {

// float to unsigned with saturation: negative and NaN give 0.
uint64_t saturating_count(float value) {
  if (!(value > 0)) return 0;
  // The limit rounds up to 2^64 as a float, so this test must include equality: converting a float
  // that large to uint64_t is undefined.
  if (value >= static_cast<float>(std::numeric_limits<uint64_t>::max())) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(value);
}

}  // namespace

GridLayout grid_columns(float available, float min_card_width, float gap, uint32_t grid_columns_setting) {
  uint64_t n = 0;
  // With 100 px, a gap of 12 and a setting of 50, (100 + 12) / (2 + 12) allows 8 columns. The
  // share is then (100 - 84) / 8 = 2 px and the card 1 px wide.
  if (grid_columns_setting != 0) {
    n = grid_columns_setting;
    // No more columns than cards of two pixels (one after the pixel taken off) and their gaps fill.
    const uint64_t fits = std::max<uint64_t>(1, saturating_count(std::floor((available + gap) / (2.0f + gap))));
    n = std::min(n, fits);
  } else {
    // With 1000 px, cards of 220 and a gap of 16, 1016 / 236 gives 4 columns, a share of 238 and
    // cards of 237 px. The lower clamp also keeps the division below from meeting zero columns.
    n = saturating_count(std::floor((available + gap) / (min_card_width + gap)));
    n = std::clamp<uint64_t>(n, 1, 6);
  }
  const float share = (available - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
  float width = std::floor(share) - 1.0f;
  if (!(width >= 1.0f)) width = 1.0f;  // NaN included
  return {n, width};
}

float density_spacing(std::string_view density) {
  if (density == "comfortable") return 48;
  if (density == "compact") return 20;
  return 36;
}

std::string shortest_decimal(double value) {
  if (!std::isfinite(value)) return "0";
  // Fixed notation writes out each place, and the largest double has 309 digits, so the buffer
  // must hold far more than a usual number needs.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

std::string dearrow_thumbnail_url(std::string_view origin, std::string_view video_id, double seconds) {
  return fmt::format("{}/api/v1/getThumbnail?videoID={}&time={}", origin, url_encode(video_id),
                     shortest_decimal(seconds));
}

CardSource thumbnail_source(const VideoItem& video, bool dearrow_titles, bool dearrow_thumbnails,
                            const std::optional<BrandingEntry>& entry, std::string_view thumbnails_origin) {
  // Starts from the platform's own title and thumbnail, so each early return below still gives a
  // complete card.
  CardSource out{video.title, video.thumbnail, false};
  if (!dearrow_titles && !dearrow_thumbnails) return out;
  if (!entry) {
    out.fetch = true;
    return out;
  }
  // An entry without branding means the lookup was made and found nothing, so fetch stays false
  // and the card does not ask again.
  if (!entry->branding) return out;
  const Branding& b = *entry->branding;
  // Title and thumbnail are replaced independently, each needing its own setting and its own value
  // in the branding.
  if (dearrow_titles && b.title) out.title = *b.title;
  if (dearrow_thumbnails && b.thumbnail_timestamp)
    out.thumbnail = dearrow_thumbnail_url(thumbnails_origin, video.id, *b.thumbnail_timestamp);
  return out;
}

CardBadge card_badge(const VideoItem& video) {
  if (video.is_live) return {CardBadge::Kind::Live, std::string(tr("LIVE"))};
  if (video.is_upcoming) return {CardBadge::Kind::Upcoming, std::string(tr("UPCOMING"))};
  // A short that has a duration text falls through to the next line and shows that duration
  // instead.
  if (video.is_short && !video.duration_text) return {CardBadge::Kind::Shorts, "SHORTS"};
  if (video.duration_text) return {CardBadge::Kind::Duration, *video.duration_text};
  return {};
}

std::optional<double> watched_fraction(const std::optional<WatchProgress>& progress) {
  // Negating the comparison also rejects a NaN duration. A position of 30 in 600 gives 0.05 and a
  // bar; 5 in 600 gives about 0.008, too little for one.
  if (!progress || !(progress->duration > 0) || std::isnan(progress->progress)) return std::nullopt;
  return std::clamp(progress->progress / progress->duration, 0.0, 1.0);
}

bool watched_bar_shown(const std::optional<double>& fraction) { return fraction && *fraction > 0.01; }

std::string video_meta_line(const VideoItem& video, bool hide_views, const Clock& clock) {
  std::vector<std::string> parts;
  if (hide_views || !video.views_text) {
    // Live videos return from either branch before the age is added. Hidden view counts make a
    // live video read as if it had none.
    if (video.is_live) return std::string(tr("LIVE"));
  } else {
    if (video.is_live) return *video.views_text;
    parts.push_back(*video.views_text);
  }
  if (video.published_text) parts.push_back(*video.published_text);
  else if (video.published_ts) parts.push_back(format_relative_time(*video.published_ts, clock));
  return fmt::format("{}", fmt::join(parts, ", "));
}

std::string channel_meta_line(const ChannelItem& channel) {
  std::vector<std::string_view> parts;
  // The list holds pointers and the parts are views, so no text is copied before the join; the
  // views stay valid because channel outlives it.
  for (const auto* part : {&channel.handle, &channel.subscribers_text, &channel.video_count_text})
    if (*part) parts.push_back(**part);
  return fmt::format("{}", fmt::join(parts, " \u2022 "));
}

std::string playlist_count_text(const std::optional<std::string>& video_count_text) {
  if (!video_count_text) return {};
  const std::string& text = *video_count_text;
  uint64_t count = 0;
  // The whole text must parse as a number to be counted. "12" does, while "1,234" stops at the
  // comma and a number too large for 64 bits reports an error, so both are returned unchanged.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return text;
  return tr_count(count, "{0} video", "{0} videos");
}

Route video_route(const VideoItem& video) { return route::Watch{video.id, std::nullopt, std::nullopt}; }

Route short_card_route(const VideoItem& video, bool shorts_in_player) {
  if (shorts_in_player) return video_route(video);
  return route::Shorts{video.id};
}

std::string compact_thumbnail(const VideoItem& video, const std::string& shown_thumbnail) {
  // A shown thumbnail that differs from the video's own has been substituted, and the compact
  // image would undo that substitution.
  if (shown_thumbnail != video.thumbnail || !video.compact_thumbnail) return shown_thumbnail;
  return *video.compact_thumbnail;
}

float short_card_width(float card_width) { return std::min(card_width, 240.0f); }

std::string remaining_time_text(double position, double duration) {
  double s = duration - position;
  // Also turns NaN into 0. The cap below keeps an infinite or huge duration within what the
  // integer can hold; 65.5 of 130 leaves 64.5, cut to 64 and shown as "1:04".
  if (!(s > 0)) s = 0;
  const auto whole = static_cast<uint64_t>(std::min(s, 1e15));
  return clock_time_text(whole);
}

double preview_progress(double position, double duration) {
  if (!(duration > 0)) return 0;
  const double f = position / duration;
  return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

}  // namespace kelvarin::ui
