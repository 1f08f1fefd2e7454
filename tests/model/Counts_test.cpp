#include "model/Counts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvarin {
namespace {

TEST(ParseCountText, ReadsCountsInEveryLanguageWeShow) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"1.2M views", 1'200'000},
      {"12K", 12'000},
      {"2.5k", 2'500},
      {"1 234 567 vues", 1'234'567},
      {"1\u00a0234\u202f567 vues", 1'234'567},  // no-break and narrow no-break spaces
      {"1,234 views", 1'234},
      {"1,234,567 views", 1'234'567},
      {"1.5B", 1'500'000'000},
      {"3.5", 4},
      {"2.5", 3},
      {"0.4K", 400},
      {"No views", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1..2", std::nullopt},
      {"  42 watching", 42},
      {"99999999999999999999999 views", UINT64_MAX},
      {"99999999999999999999B", UINT64_MAX},
      // A decimal comma with a suffix used to lose its comma: "1,2 M" read as 12 million.
      {"1,2 M", 1'200'000},
      {"1,2 Mio. Aufrufe", 1'200'000},
      {"12,5 k vues", 12'500},
      {"3,45 M de vues", 3'450'000},
      // Dot grouping without a suffix used to read as a decimal point: "12.345" read as 12.
      {"12.345 Aufrufe", 12'345},
      {"1.234.567 Aufrufe", 1'234'567},
      {"1.234,5", 1'235},
      {"1,234.5", 1'235},
      {"1.234,567", std::nullopt},  // two grouping characters
      {"1,2,3", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_count_text(text), expected);
  }
}

TEST(ParseCountText, ShortCountWordsOfOtherLanguages) {
  // Bug: only a K, M or B counted as a scale, so "1,2 млн" read as 1, "12万" as 12 and the German,
  // French and Turkish billions ("Mrd.", "Md", "Mr") as millions.
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"12 тыс.", 12'000},
      {"1,2 млн просмотров", 1'200'000},
      {"3,4 млрд", 3'400'000'000},
      {"45 тис. переглядів", 45'000},
      {"7 мың", 7'000},
      {"12 min baxış", 12'000},
      {"1,2 mln", 1'200'000},
      {"1,5 mlrd", 1'500'000'000},
      {"1,5 Mrd. Aufrufe", 1'500'000'000},
      {"2,1 Md de vues", 2'100'000'000},
      {"1,2 Mn görüntüleme", 1'200'000},
      {"1,5 Mr görüntüleme", 1'500'000'000},
      {"1.2万", 12'000},
      {"12万 回視聴", 120'000},
      {"1.5億", 150'000'000},
      {"3.4亿次观看", 340'000'000},
      {"12萬", 120'000},
      {"1.2천", 1'200},
      // The word must stand alone: with the blank gone "M downloads" is still a million.
      {"1.2M downloads", 1'200'000},
      {"1.2M reactions", 1'200'000},
      {"5 Million", 5'000'000},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_count_text(text), expected);
  }
}

TEST(ParseDurationText, FoldsClockParts) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"1:02:03", 3'723},
      {"12:34", 754},
      {"45", 45},
      {" 1 : 02 ", 62},
      {"+5", 5},
      {"1:2:3:4", 223'384},
      {"1::2", std::nullopt},
      {"-1:00", std::nullopt},
      {"++5", std::nullopt},
      {"LIVE", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"1:", std::nullopt},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"307445734561825861:0", std::nullopt},  // the fold overflows
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_duration_text(text), expected);
  }
}

TEST(FormatCompactCount, ScalesWithOneDecimalBelowAHundred) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1'000, "1K"},
      {1'234, "1.2K"},
      {1'250, "1.2K"},  // ties to even on the exact value
      {1'500, "1.5K"},
      {10'000, "10K"},
      {12'345, "12.3K"},
      {15'000, "15K"},
      {99'950, "100K"},
      {123'456, "123K"},
      {999'999, "1000K"},
      {1'000'000, "1M"},
      {340'000'000, "340M"},
      {2'500'000'000, "2.5B"},
      {UINT64_MAX, "18446744074B"},
  };
  for (const auto& [count, expected] : cases) {
    SCOPED_TRACE(count);
    EXPECT_EQ(format_compact_count_kmb(count), expected);
  }
  EXPECT_EQ(format_scaled_count(10.04, "M"), "10M");
}

}  // namespace
}  // namespace kelvarin
