#pragma once
// What the cards show, decided in plain C++: the grid's columns and card width, the row spacing of
// the card density, the title and thumbnail with DeArrow's substitutes, the thumbnail badge, the
// watched bar, the meta lines of videos and channels, where a click on a card goes, and the preview
// overlay's remaining time. The card models (VideoCardModel.h and its siblings) read these for every
// card they draw; nothing here touches Qt.
//
// Thread safety: pure functions.

#include "api/services/DeArrow.h"
#include "core/Clock.h"
#include "model/Items.h"
#include "store/Records.h"
#include "ui/app/Route.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui {

struct GridLayout {
  uint64_t columns = 1;
  float card_width = 1;
  bool operator==(const GridLayout&) const = default;
};

// The columns and card width of a grid `available` px wide, for cards of at least `min_card_width` px
// with `gap` px between them. With `grid_columns` 0 the count is automatic (1 to 6); any other value
// is taken, but never more columns than the width holds at two pixels a card (so a huge setting or a
// tiny window gives no negative sizes). The width is the floor of the share, less one pixel, at
// least 1.
GridLayout grid_columns(float available, float min_card_width, float gap, uint32_t grid_columns_setting);

// The space between card rows: "comfortable" 48, "compact" 20, anything else 36 (compared exactly).
float density_spacing(std::string_view density);

// The title and thumbnail a video card shows. `fetch` asks for a DeArrow lookup of the video (no
// cache entry yet while DeArrow is on); the caller starts at most one per video id.
struct CardSource {
  std::string title;
  std::string thumbnail;
  bool fetch = false;
  bool operator==(const CardSource&) const = default;
};
// `entry` is the DeArrow cache's entry for the video (none: not looked up yet); `thumbnails_origin`
// the DeArrow thumbnail service.
CardSource thumbnail_source(const VideoItem& video, bool dearrow_titles, bool dearrow_thumbnails,
                            const std::optional<BrandingEntry>& entry, std::string_view thumbnails_origin);

// "<origin>/api/v1/getThumbnail?videoID=<id>&time=<seconds>": the id percent-encoded, the time in the
// shortest decimal form that reads back the same (12 for 12.0), never with an exponent.
std::string dearrow_thumbnail_url(std::string_view origin, std::string_view video_id, double seconds);

// The decimal text of a time for the address above.
std::string shortest_decimal(double value);

// The badge over a thumbnail: LIVE (red), UPCOMING, SHORTS (untranslated) or the duration, first
// match wins; none for a plain video without a duration.
struct CardBadge {
  enum class Kind { None, Live, Upcoming, Shorts, Duration };
  Kind kind = Kind::None;
  std::string text;  // translated where it is an interface text
  bool operator==(const CardBadge&) const = default;
};
CardBadge card_badge(const VideoItem& video);

// How far the video was watched (0..1), or none without a usable entry (no entry, a duration of 0 or
// less, or a position that is not a number). The bar is drawn only above 0.01 (watched_bar_shown).
std::optional<double> watched_fraction(const std::optional<WatchProgress>& progress);
bool watched_bar_shown(const std::optional<double>& fraction);

// Views and age joined with ", ": a live video shows its views (or "LIVE" without them) and no age;
// the age is the published text, else the relative time of the published time. `hide_views`: the
// hide_view_counts setting; the clock for the relative time.
std::string video_meta_line(const VideoItem& video, bool hide_views, const Clock& clock = system_clock());

// The channel row's line: handle, subscribers and video count, the present ones joined with " • ".
std::string channel_meta_line(const ChannelItem& channel);

// A playlist card's count: the platform's text as it is, a bare count ("12") as "12 videos" in the
// catalog's count form; empty for none.
std::string playlist_count_text(const std::optional<std::string>& video_count_text);

// Where a click on a video's card goes: the Watch route of the video; a short card's opens the Shorts
// route at the short unless `shorts_in_player`.
Route video_route(const VideoItem& video);
Route short_card_route(const VideoItem& video, bool shorts_in_player);

// The compact card's image: the shown thumbnail when it is a DeArrow one or there is no compact
// thumbnail, else the compact thumbnail.
std::string compact_thumbnail(const VideoItem& video, const std::string& shown_thumbnail);

// A grid card of a short is at most 240 px wide.
float short_card_width(float card_width);

// The preview overlay's remaining time: d − p cut to whole seconds (at least 0), "m:ss" below an
// hour, "h:mm:ss" from an hour on.
std::string remaining_time_text(double position, double duration);
// The seek bar's fill: p / d clamped to 0..1, 0 without a duration.
double preview_progress(double position, double duration);

}  // namespace kelvarin::ui
