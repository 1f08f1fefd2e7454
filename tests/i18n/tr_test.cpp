// Interface text lookup, placeholder filling and relative ages.
#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"

#include "SettingsKeys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

// Counts allocations made on the current thread, to prove that lookups never allocate. The replaced
// operators pair malloc with free throughout, which GCC cannot see once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local long g_allocations = 0;
}
void* operator new(size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kelvarin {
namespace {

// Whether most of a catalog still holds the English texts.
bool untranslated(AppLanguage language) {
  return tr_in(language, "Settings") == "Settings" && tr_in(language, "Subscriptions") == "Subscriptions";
}

// Catalogs stay parsed for the life of the process, so what a first use parses is seen only in a
// process where nothing has used them yet: the check runs in a new run of this program (gtest's
// re-executing death-test style), and fails the test when any of its expectations fails there.
void in_fresh_process(void (*check)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        check();
        // The new run's failures, shown by the test that started it.
        const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        for (int i = 0; i < result->total_part_count(); ++i)
          std::fprintf(stderr, "%s\n", result->GetTestPartResult(i).message());
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// Regression: these checks held only when the test ran alone in its process; after any other
// test had looked up a translation they failed.
TEST(Tr, EnglishReturnsTheArgumentAndParsesNothing) {
  in_fresh_process([] {
    ScopedSettings english;
    std::string text = "Settings";
    std::string_view result = tr(text);
    EXPECT_EQ(result.data(), text.data());
    EXPECT_EQ(tr("no such key").data(), std::string_view("no such key").data());
    for (AppLanguage l : kAppLanguages) EXPECT_FALSE(catalog_loaded(l)) << language_code(l);
  });
}

TEST(Tr, LooksUpTheCurrentLanguageAndFallsBackToTheText) {
  in_fresh_process([] {
    test::ScopedSettingsWith german(AppLanguage::De);
    EXPECT_FALSE(catalog_loaded(AppLanguage::De));
    std::string_view settings = tr("Settings");
    EXPECT_TRUE(catalog_loaded(AppLanguage::De));
    EXPECT_FALSE(catalog_loaded(AppLanguage::Fr)) << "only the language in use is parsed";
    if (!untranslated(AppLanguage::De)) {
      EXPECT_EQ(settings, "Einstellungen");
    }
    // Not a key: the same word with a trailing space comes back as given.
    std::string near = "Settings ";
    EXPECT_EQ(tr(near).data(), near.data());
    EXPECT_EQ(tr(" (muted)").front(), ' ') << "keys with leading spaces are found";
    EXPECT_NE(tr(" (muted)").data(), std::string_view(" (muted)").data());
  });
}

TEST(Tr, LookupsNeverAllocate) {
  test::ScopedSettingsWith japanese(AppLanguage::Ja);
  (void)tr("Home");  // builds the catalog
  std::string key = "Subscriptions", missing = "Not a catalog key at all, long enough to defeat SSO";
  long before = g_allocations;
  for (int i = 0; i < 100; ++i) {
    (void)tr(key);
    (void)tr(missing);
    (void)tr_in(AppLanguage::En, key);
    (void)current_language();
  }
  EXPECT_EQ(g_allocations, before);
}

TEST(Tr, ConcurrentFirstUseBuildsOneCatalog) {
  test::ScopedSettingsWith french(AppLanguage::Fr);
  std::string_view first = tr_in(AppLanguage::Fr, "Home");
  std::vector<std::thread> threads;
  std::atomic<int> differing{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (AppLanguage l : kAppLanguages) (void)tr_in(l, "History");
      if (tr("Home").data() != first.data()) ++differing;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(differing.load(), 0) << "every thread gets the one stored translation";
}

TEST(TrCount, OneTakesTheSingularFormOfEveryCatalog) {
  // Regression: a playlist of one video said "1 videos". French counts zero as one ("0 vidéo").
  struct Case {
    AppLanguage language;
    uint64_t n;
    std::string_view expected;
  } cases[] = {
      {AppLanguage::En, 0, "0 videos"},   {AppLanguage::En, 1, "1 video"},   {AppLanguage::En, 2, "2 videos"},
      {AppLanguage::En, 21, "21 videos"}, {AppLanguage::De, 1, "1 Video"},   {AppLanguage::De, 3, "3 Videos"},
      {AppLanguage::Fr, 1, "1 vidéo"},    {AppLanguage::Fr, 2, "2 vidéos"},  {AppLanguage::Fr, 0, "0 vidéo"},
      {AppLanguage::Ru, 1, "Видео: 1"},   {AppLanguage::Ja, 1, "動画 1 本"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(language_code(c.language)) + " " + std::to_string(c.n));
    test::ScopedSettingsWith language(c.language);
    EXPECT_EQ(tr_count(c.n, "{0} video", "{0} videos"), c.expected);
  }
}

TEST(TrFmt, PlaceholderRules) {
  ScopedSettings english;
  struct Case {
    std::string_view text;
    std::vector<std::string_view> values;
    std::string_view expected;
  };
  const Case cases[] = {
      {"{0} dropped of {1}", {"3"}, "3 dropped of {1}"},
      {"{0} dropped of {1}", {"3", "9"}, "3 dropped of 9"},
      {"{1}, {0}, {1}", {"a", "b"}, "b, a, b"},
      {"{+0} and {00} and {+001}", {"x", "y"}, "x and x and y"},
      {"{} {+} {-0} { 0} {0 } {a} {0x1}", {"v"}, "{} {+} {-0} { 0} {0 } {a} {0x1}"},
      {"{18446744073709551615}", {"v"}, "{18446744073709551615}"},
      {"{18446744073709551616}", {"v"}, "{18446744073709551616}"},
      {"tail {0", {"v"}, "tail {0"},
      {"{0} then {unclosed", {"v"}, "v then {unclosed"},
      {"{{0}", {"v"}, "{{0}"},
      {"}{0}}", {"v"}, "}v}"},
      {"{0}{1}", {"{1}", "z"}, "{1}z"},  // a value is never scanned again
      {"no placeholders", {"v"}, "no placeholders"},
      {"", {}, ""},
      {"{0}", {}, "{0}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill_placeholders(c.text, c.values), c.expected);
  }
  EXPECT_EQ(tr_fmt("{0} MB, {1}", 12, std::string("done")), "12 MB, done");
  EXPECT_EQ(tr_fmt("{0} / {1} s", 1.5, "x"), "1.5 / x s");
  EXPECT_EQ(tr_fmt("Saved"), "Saved");
}

TEST(FormatRelativeTime, EnglishUnits) {
  ScopedSettings english;
  ManualClock clock(1'700'000'000);
  const std::pair<int64_t, std::string_view> cases[] = {
      {0, "just now"},
      {59, "just now"},
      {60, "1 minute ago"},
      {3'599, "59 minutes ago"},
      {3'600, "1 hour ago"},
      {7'200, "2 hours ago"},
      {86'400, "1 day ago"},
      {604'799, "6 days ago"},
      {604'800, "1 week ago"},
      {2'591'999, "4 weeks ago"},
      {2'592'000, "1 month ago"},
      {31'535'999, "12 months ago"},
      {31'536'000, "1 year ago"},
      {-3'600, "just now"},
  };
  for (const auto& [age, expected] : cases) {
    SCOPED_TRACE(age);
    EXPECT_EQ(format_relative_time(1'700'000'000 - age, clock), expected);
  }
  // Extreme moments neither overflow nor crash.
  EXPECT_TRUE(format_relative_time(std::numeric_limits<int64_t>::min(), clock).ends_with("years ago"));
  EXPECT_EQ(format_relative_time(std::numeric_limits<int64_t>::max(), clock), "just now");
}

TEST(FormatRelativeTime, RussianAndUkrainianPlurals) {
  ManualClock clock(1'700'000'000);
  auto minutes_ago = [&](int64_t n) { return format_relative_time(1'700'000'000 - n * 60, clock); };
  auto days_ago = [&](int64_t n) { return format_relative_time(1'700'000'000 - n * 86'400, clock); };
  {
    test::ScopedSettingsWith russian(AppLanguage::Ru);
    const std::pair<int64_t, std::string_view> forms[] = {
        {1, "минуту"}, {21, "минуту"}, {2, "минуты"}, {3, "минуты"}, {4, "минуты"}, {22, "минуты"},
        {5, "минут"},  {11, "минут"},  {12, "минут"}, {14, "минут"}, {20, "минут"},
    };
    for (const auto& [n, form] : forms) EXPECT_EQ(minutes_ago(n), fmt::format("{} {} назад", n, form));
    // Past the minute range the same rule picks the other units' forms.
    EXPECT_EQ(format_relative_time(1'700'000'000 - 5 * 31'536'000LL, clock), "5 лет назад");
    EXPECT_EQ(format_relative_time(1'700'000'000 - 2 * 3'600, clock), "2 часа назад");
    EXPECT_EQ(format_relative_time(1'700'000'000 - 111 * 31'536'000LL, clock), "111 лет назад");
    EXPECT_EQ(format_relative_time(1'700'000'000 - 101 * 31'536'000LL, clock), "101 год назад");
    EXPECT_EQ(format_relative_time(1'700'000'000 - 104 * 31'536'000LL, clock), "104 года назад");
    EXPECT_EQ(format_relative_time(1'700'000'000, clock), tr_in(AppLanguage::Ru, "just now"));
  }
  {
    test::ScopedSettingsWith ukrainian(AppLanguage::Uk);
    EXPECT_EQ(days_ago(1), "1 день тому");
    EXPECT_EQ(days_ago(2), "2 дні тому");
    EXPECT_EQ(days_ago(5), "5 днів тому");
    auto hours_ago = [&](int64_t n) { return format_relative_time(1'700'000'000 - n * 3'600, clock); };
    auto years_ago = [&](int64_t n) { return format_relative_time(1'700'000'000 - n * 31'536'000LL, clock); };
    EXPECT_EQ(hours_ago(12), "12 годин тому");
    EXPECT_EQ(hours_ago(21), "21 годину тому");
    EXPECT_EQ(hours_ago(22), "22 години тому");
    EXPECT_EQ(years_ago(12), "12 років тому");
    EXPECT_EQ(years_ago(21), "21 рік тому");
    EXPECT_EQ(years_ago(2), "2 роки тому");
    EXPECT_EQ(minutes_ago(1), "1 хвилину тому");
    EXPECT_EQ(format_relative_time(1'700'000'000 - 3 * 2'592'000LL, clock), "3 місяці тому");
    EXPECT_EQ(format_relative_time(1'700'000'000 - 2 * 604'800LL, clock), "2 тижні тому");
  }
}

TEST(FormatRelativeTime, OtherLanguagesUseTheirCatalogByTheEnglishRule) {
  test::ScopedSettingsWith kazakh(AppLanguage::Kk);
  ManualClock clock(1'700'000'000);
  EXPECT_EQ(format_relative_time(1'700'000'000 - 21 * 60, clock),
            fill_placeholders(tr_in(AppLanguage::Kk, "{0} minutes ago"), std::vector<std::string_view>{"21"}));
  EXPECT_EQ(format_relative_time(1'700'000'000 - 60, clock),
            fill_placeholders(tr_in(AppLanguage::Kk, "{0} minute ago"), std::vector<std::string_view>{"1"}));
}

}  // namespace
}  // namespace kelvarin
