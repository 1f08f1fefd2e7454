// What the cards show, as tables: the grid's columns and widths, the density spacing, DeArrow's
// titles and thumbnails, the badge, the watched bar, the meta lines, click routes and the preview's
// remaining time.
#include "ui/cards/CardRules.h"

#include "core/Clock.h"
#include "settings/SettingsHolder.h"

#include "SettingsKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarin::ui {
namespace {

// With no set count, the expected columns are the whole cards that fit, counting one gap per card:
// (1000 + 16) / (260 + 16) = 3.68, so 3. The width left after the gaps is shared, rounded down and
// reduced by one pixel: (1000 - 2 * 16) / 3 = 322.67 gives 321.
TEST(CardRules, GridColumnsAndWidths) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float available, min, gap;
    // Zero means that the count follows from the width, held between 1 and 6: 3000 pixels with a
    // minimum of 200 would hold 13. Any other value in the table is the count itself and overrides
    // the minimum width.
    uint32_t setting;
    GridLayout want;
  } cases[] = {
      {1000, 260, 16, 0, {3, 321}}, {100, 260, 16, 0, {1, 99}},
      {3000, 200, 16, 0, {6, 485}}, {1000, 260, 16, 8, {8, 110}},  // a set count is not capped at 6
      {260, 260, 16, 0, {1, 259}},  {0, 260, 16, 0, {1, 1}},  // no width at all: one card of one pixel, never 0 or less
      {-50, 260, 16, 0, {1, 1}},    {nan, 260, 16, 0, {1, 1}},
  };
  for (const auto& c : cases) {
    const GridLayout got = grid_columns(c.available, c.min, c.gap, c.setting);
    EXPECT_EQ(got, c.want) << c.available << " " << c.setting;
  }
}

// A large grid_columns gave negative card widths (and negative-size elements).
TEST(CardRules, AHugeColumnSettingKeepsCardsAtLeastOnePixelWide) {
  // The gaps alone can use up the width: 1000 columns need 999 * 16 = 15984 pixels of them. The
  // setting therefore has to give way to the width here, unlike the 8 columns in the table above.
  struct Case {
    float available;
    uint32_t setting;
  } cases[] = {{1000, 1000}, {1000, 4'000'000'000u}, {300, 64}, {10, 3}, {0, 12}};
  for (const auto& c : cases) {
    const GridLayout g = grid_columns(c.available, 260, 16, c.setting);
    EXPECT_GE(g.card_width, 1.0f) << c.setting;
    EXPECT_GE(g.columns, 1u);
    // The cards and their gaps fit in the width (or one card when nothing fits).
    if (g.columns > 1) {
      // The sum has one gap fewer than columns. A single column is left out because its one-pixel
      // minimum may exceed the width, as with 0 available.
      EXPECT_LE(g.columns * g.card_width + (g.columns - 1) * 16.0f, c.available) << c.setting;
    }
  }
  // Each column needs 2 pixels plus a gap, since one pixel is taken off the shared width. With 56
  // columns, (1000 - 55 * 16) / 56 = 2.14, which becomes a card of 1 pixel.
  EXPECT_EQ(grid_columns(1000, 260, 16, 1000).columns, 56u);  // (1000 + 16) / (2 + 16)
}

TEST(CardRules, DensitySpacing) {
  EXPECT_EQ(density_spacing("comfortable"), 48);
  EXPECT_EQ(density_spacing("compact"), 20);
  EXPECT_EQ(density_spacing("default"), 36);
  // Names match by exact case, and an unknown or empty one gets the default spacing.
  EXPECT_EQ(density_spacing("Compact"), 36);
  EXPECT_EQ(density_spacing(""), 36);
}

// Flags, duration, views and dates stay unset, so each test adds just the fields its rule reads.
VideoItem video(std::string id = "abcdefghijk") {
  VideoItem v;
  v.id = std::move(id);
  v.title = "Own title";
  v.channel_name = "Channel";
  v.thumbnail = "https://i.ytimg.com/vi/x/hq.jpg";
  return v;
}

TEST(CardRules, ThumbnailSourceWithAndWithoutDearrow) {
  const VideoItem v = video("abc");
  const std::string origin = "https://dearrow-thumb.example";
  const BrandingEntry full{Branding{"DeArrow title", 12.0}};
  const BrandingEntry title_only{Branding{"Only title", std::nullopt}};
  // Two levels of absence differ: an entry without branding is a lookup that found nothing, while
  // no entry at all means that none has been made yet.
  const BrandingEntry nothing{std::nullopt};
  struct Case {
    bool titles, thumbs;
    std::optional<BrandingEntry> entry;
    // The last member is true only when a DeArrow option is on and there is no entry, which is
    // when a lookup is wanted. Until then the card shows its own title and thumbnail.
    CardSource want;
  } cases[] = {
      {false, false, full, {"Own title", v.thumbnail, false}},  // the cache is not even consulted
      {true, false, std::nullopt, {"Own title", v.thumbnail, true}},
      {true, false, full, {"DeArrow title", v.thumbnail, false}},
      {false, true, full, {"Own title", origin + "/api/v1/getThumbnail?videoID=abc&time=12", false}},
      {true, true, title_only, {"Only title", v.thumbnail, false}},
      {true, true, nothing, {"Own title", v.thumbnail, false}},  // a failed lookup: no retry
  };
  for (const auto& c : cases)
    EXPECT_EQ(thumbnail_source(v, c.titles, c.thumbs, c.entry, origin), c.want) << c.titles << c.thumbs;
}

TEST(CardRules, DearrowThumbnailTimesAndIds) {
  EXPECT_EQ(shortest_decimal(12.0), "12");
  EXPECT_EQ(shortest_decimal(12.5), "12.5");
  EXPECT_EQ(shortest_decimal(0.1), "0.1");
  EXPECT_EQ(shortest_decimal(1e-7), "0.0000001");  // never an exponent
  EXPECT_EQ(shortest_decimal(1e21), "1000000000000000000000");
  // The id is percent-encoded, so an "&" or "=" in it cannot start another query parameter.
  EXPECT_EQ(dearrow_thumbnail_url("https://t", "a&b=c", 3), "https://t/api/v1/getThumbnail?videoID=a%26b%3Dc&time=3");
}

TEST(CardRules, BadgeFirstMatchWins) {
  // Every case changes a fresh video, so no flag carries over from the case before.
  auto with = [](auto change) {
    VideoItem v = video();
    change(v);
    return card_badge(v);
  };
  using K = CardBadge::Kind;
  // Both flags are set on purpose: live comes before upcoming.
  EXPECT_EQ(with([](VideoItem& v) { v.is_live = v.is_upcoming = true; }), (CardBadge{K::Live, "LIVE"}));
  EXPECT_EQ(with([](VideoItem& v) { v.is_upcoming = true; }), (CardBadge{K::Upcoming, "UPCOMING"}));
  EXPECT_EQ(with([](VideoItem& v) { v.is_short = true; }), (CardBadge{K::Shorts, "SHORTS"}));
  // A known duration comes before the Shorts label, which is left for shorts without one.
  EXPECT_EQ(with([](VideoItem& v) {
              v.is_short = true;
              v.duration_text = "0:42";
            }),
            (CardBadge{K::Duration, "0:42"}));
  EXPECT_EQ(with([](VideoItem& v) { v.duration_text = "12:01"; }), (CardBadge{K::Duration, "12:01"}));
  EXPECT_EQ(with([](VideoItem&) {}), CardBadge{});
}

TEST(CardRules, WatchedBar) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<WatchProgress> progress;
    // Position divided by length, held within 0 and 1. A length of zero or a NaN position gives no
    // fraction at all, which is not the same as 0.0.
    std::optional<double> fraction;
    bool bar;
  } cases[] = {
      {std::nullopt, std::nullopt, false},  {WatchProgress{30, 0}, std::nullopt, false},
      {WatchProgress{1, 100}, 0.01, false},                                        // exactly 0.01: no bar
      {WatchProgress{2, 100}, 0.02, true},  {WatchProgress{500, 100}, 1.0, true},  // beyond the end: a full bar
      {WatchProgress{-5, 100}, 0.0, false}, {WatchProgress{nan, 100}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto f = watched_fraction(c.progress);
    EXPECT_EQ(f.has_value(), c.fraction.has_value());
    // The check above doesn't end the test when it fails, so both values are tested again before
    // they are read.
    if (f && c.fraction) {
      EXPECT_DOUBLE_EQ(*f, *c.fraction);
    }
    EXPECT_EQ(watched_bar_shown(f), c.bar);
  }
}

TEST(CardRules, MetaLines) {
  // A fixed clock keeps the relative date stable: a timestamp 7200 seconds before it reads "2
  // hours ago" on every run.
  ManualClock clock(1'700'000'000);
  struct Case {
    std::optional<std::string> views, published;
    std::optional<int64_t> ts;
    // Hiding drops the views text. A live video also leaves out its published text, and falls back
    // to "LIVE" when nothing else remains.
    bool live, hide;
    std::string want;
  } cases[] = {
      {"1.2M views", "3 days ago", std::nullopt, false, false, "1.2M views, 3 days ago"},
      {"1.2M views", "3 days ago", std::nullopt, false, true, "3 days ago"},
      {std::nullopt, std::nullopt, std::nullopt, true, true, "LIVE"},
      {"900 watching", "started", std::nullopt, true, false, "900 watching"},
      {std::nullopt, std::nullopt, 1'700'000'000 - 7200, false, false, "2 hours ago"},
      {std::nullopt, std::nullopt, std::nullopt, false, false, ""},
  };
  for (const auto& c : cases) {
    VideoItem v = video();
    v.views_text = c.views;
    v.published_text = c.published;
    v.published_ts = c.ts;
    v.is_live = c.live;
    EXPECT_EQ(video_meta_line(v, c.hide, clock), c.want);
  }
  ChannelItem ch{"UC1", "Name"};
  EXPECT_EQ(channel_meta_line(ch), "");
  ch.subscribers_text = "1M subscribers";
  ch.video_count_text = "300 videos";
  // The missing handle leaves no separator behind; once it is set it goes first.
  EXPECT_EQ(channel_meta_line(ch), "1M subscribers \u2022 300 videos");
  ch.handle = "@name";
  EXPECT_EQ(channel_meta_line(ch), "@name \u2022 1M subscribers \u2022 300 videos");
}

TEST(CardRules, APlaylistsBareCountIsWrittenInTheCatalogsCountForm) {
  // Regression: a playlist the platform counted only by number read "1 videos".
  struct Case {
    AppLanguage language;
    std::optional<std::string> count_text;
    std::string expected;
  } cases[] = {
      {AppLanguage::En, "1", "1 video"},
      {AppLanguage::En, "0", "0 videos"},
      {AppLanguage::En, "12", "12 videos"},
      {AppLanguage::En, "18446744073709551615", "18446744073709551615 videos"},
      {AppLanguage::De, "1", "1 Video"},
      {AppLanguage::Fr, "0", "0 vidéo"},
      {AppLanguage::Ja, "3", "動画 3 本"},
      // The platform's own texts, and whatever is not a bare count, stay as they are.
      {AppLanguage::De, "12 videos", "12 videos"},
      {AppLanguage::En, "50+", "50+"},
      {AppLanguage::En, "1,234", "1,234"},
      {AppLanguage::En, "-1", "-1"},
      {AppLanguage::En, " 12", " 12"},
      {AppLanguage::En, "18446744073709551616", "18446744073709551616"},
      {AppLanguage::En, "", ""},
      {AppLanguage::En, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // Names the failing row, and tells an absent text from an empty one.
    SCOPED_TRACE(c.count_text.value_or("(none)"));
    // The function takes no language argument, so the language has to be set before the call and
    // stay in force during it. The largest count written in its form is 2^64 - 1; one more is
    // returned as it came.
    test::ScopedSettingsWith language(c.language);
    EXPECT_EQ(playlist_count_text(c.count_text), c.expected);
  }
}

TEST(CardRules, WhereAClickGoesAndWhichImageACompactCardShows) {
  VideoItem v = video("abcdefghijk");
  v.is_short = true;
  // The flag sends a short to the ordinary watch page instead of the Shorts player. video_route
  // goes there even for a short.
  EXPECT_EQ(short_card_route(v, false), Route(route::Shorts{"abcdefghijk"}));
  EXPECT_EQ(short_card_route(v, true), Route(route::Watch{"abcdefghijk", std::nullopt, std::nullopt}));
  EXPECT_EQ(video_route(v), Route(route::Watch{"abcdefghijk", std::nullopt, std::nullopt}));
  // The width given is used up to a limit of 240.
  EXPECT_EQ(short_card_width(300), 240);
  EXPECT_EQ(short_card_width(180), 180);

  v.compact_thumbnail = "https://i.ytimg.com/small.jpg";
  EXPECT_EQ(compact_thumbnail(v, v.thumbnail), "https://i.ytimg.com/small.jpg");
  // The small image replaces only the video's own thumbnail. Any other source passed in, such as a
  // DeArrow one, is kept.
  EXPECT_EQ(compact_thumbnail(v, "https://dearrow/x"), "https://dearrow/x");
  v.compact_thumbnail.reset();
  EXPECT_EQ(compact_thumbnail(v, v.thumbnail), v.thumbnail);
}

TEST(CardRules, PreviewRemainingTimeAndProgress) {
  struct Case {
    double p, d;
    std::string want;
  } cases[] = {{0, 3599.9, "59:59"}, {0, 3600, "1:00:00"}, {10, 75, "1:05"},
               {80, 75, "0:00"},     {0, 0, "0:00"},       {0, 90061, "25:01:01"}};
  // Fractions of a second are dropped, a position past the end counts as nothing left, and hours
  // run on beyond a day: 90061 = 25 * 3600 + 60 + 1.
  for (const auto& c : cases) EXPECT_EQ(remaining_time_text(c.p, c.d), c.want) << c.p << "/" << c.d;
  EXPECT_DOUBLE_EQ(preview_progress(30, 120), 0.25);
  // An unknown length of 0 gives no progress rather than a division by zero.
  EXPECT_DOUBLE_EQ(preview_progress(30, 0), 0);
  EXPECT_DOUBLE_EQ(preview_progress(300, 120), 1);
}

}  // namespace
}  // namespace kelvarin::ui
