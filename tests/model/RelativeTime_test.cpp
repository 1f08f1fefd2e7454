/*
 * Checks how age texts such as "3 days ago" become Unix times, in many languages and against a
 * clock set by hand. The tables pair a text with its age in seconds, and expect_ages subtracts
 * each parsed time from kNow to compare them. A month counts as 30 days and a year as 365, so "5
 * months ago" is 150 days or 12,960,000 seconds. The last test moves the clock to show that
 * results follow it.
 */
#include "model/RelativeTime.h"

#include <gtest/gtest.h>

#include <optional>

namespace kelvarin {
namespace {

constexpr int64_t kNow = 1'700'000'000;

struct Age {
  const char* text;
  // Empty means that the parser must reject the text, not that the age is zero.
  std::optional<int64_t> seconds_ago;
};

void expect_ages(const std::vector<Age>& cases) {
  ManualClock clock(kNow);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto ts = parse_relative_published(c.text, clock);
    if (!c.seconds_ago) {
      // The streamed value is evaluated only when the check fails, and then ts does hold a value.
      EXPECT_FALSE(ts.has_value()) << *ts;
    } else {
      ASSERT_TRUE(ts.has_value());
      EXPECT_EQ(kNow - *ts, *c.seconds_ago);
    }
  }
}

TEST(ParseRelativePublished, ReadsAgesInManyLanguages) {
  // A lone "m" depends on its surroundings: "5m" is minutes, "5 m" is refused, and after "il y a"
  // it means months.
  expect_ages({
      {"3 days ago", 259'200},
      {"1 year ago", 31'536'000},
      {"Streamed 2 hours ago", 7'200},
      {"2 weeks ago", 1'209'600},
      {"5 months ago", 12'960'000},
      {"10 seconds ago", 10},
      {"5m", 300},
      {"5 m", std::nullopt},
      {"il y a 5 m", 12'960'000},
      {"il y a 3 heures", 10'800},
      {"il y a 3 jours", 259'200},
      {"vor 2 Jahren", 63'072'000},
      {"vor 3 Tagen", 259'200},
      {"vor 2 Stunden", 7'200},
      {"vor 1 Woche", 604'800},
      {"hace 3 años", 94'608'000},
      {"acum 20 de minute", 1'200},
      {"2 ay önce", 5'184'000},
      {"3 gün önce", 259'200},
      {"5 dakika önce", 300},
      {"2 hafta önce", 1'209'600},
      {"1 yıl önce", 31'536'000},
      {"3 дня назад", 259'200},
      {"8 часов назад", 28'800},
      {"2 тижні тому", 1'209'600},
      {"3 日前", 259'200},
      {"3日前", 259'200},
      {"2時間前", 7'200},
      {"3个月前", 7'776'000},
      {"2주 전", 1'209'600},
      {"2 minggu yang lalu", 1'209'600},
      {"3 hari yang lalu", 259'200},
      {"Πριν από 2 ΗΜΈΡΕΣ", 172'800},

  });
}

TEST(ParseRelativePublished, RejectsTextsThatAreNotAges) {
  // The two long numbers fail at different steps. Twenty nines do not fit 64 bits at all, while
  // eighteen do and overflow only when multiplied by the seconds in a year.
  expect_ages({
      {"1.2M views", std::nullopt},
      {"12K subscribers", std::nullopt},
      {"1,2 Mio. Aufrufe", std::nullopt},
      {"1.5 years ago", std::nullopt},
      {"Premiered Dec 5, 2023", std::nullopt},
      {"5", std::nullopt},
      {"5k", std::nullopt},
      {"yesterday", std::nullopt},
      {"Streamed live", std::nullopt},
      {"٣ أيام", std::nullopt},  // no ASCII digit
      {"99999999999999999999 years ago", std::nullopt},
      {"999999999999999999 years ago", std::nullopt},  // the age does not fit 64 bits
  });
}

// Azerbaijani minutes and weeks and Hungarian weeks used to fall through to the one-letter day
// and hour words ("dəqiqə" read as days, "həftə" and "hete" as hours).
TEST(ParseRelativePublished, AzerbaijaniHungarianAndKazakhUnits) {
  expect_ages({
      {"5 dəqiqə əvvəl", 300},
      {"2 həftə əvvəl", 1'209'600},
      {"3 saat əvvəl", 10'800},
      {"4 gün əvvəl", 345'600},
      {"3 ay əvvəl", 7'776'000},
      {"2 il əvvəl", 63'072'000},
      {"10 saniyə əvvəl", 10},
      {"2 hete", 1'209'600},
      {"3 napja", 259'200},
      {"5 órája", 18'000},
      {"3 hónapja", 7'776'000},
      {"1 éve", 31'536'000},
      {"5 perce", 300},
      {"5 минут бұрын", 300},
      {"3 күн бұрын", 259'200},
      {"2 сағат бұрын", 7'200},
      {"2 апта бұрын", 1'209'600},
      {"3 ай бұрын", 7'776'000},
      {"1 жыл бұрын", 31'536'000},
      {"10 секунд бұрын", 10},
  });
}

TEST(ParseRelativePublished, FollowsTheClock) {
  ManualClock clock(kNow);
  EXPECT_EQ(parse_relative_published("3 weeks ago", clock), kNow - 1'814'400);
  clock.set_unix_seconds(kNow + 86'400);
  EXPECT_EQ(parse_relative_published("3 weeks ago", clock), kNow + 86'400 - 1'814'400);
  clock.set_unix_seconds(-50);  // before 1970 reads as 0
  // The clock counts as 0, and ten seconds before that is -10, so a negative result is valid.
  EXPECT_EQ(parse_relative_published("10 seconds ago", clock), -10);
}

}  // namespace
}  // namespace kelvarin
