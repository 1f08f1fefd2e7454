/*
 * Words an age as a whole count of one unit. The age picks the unit by fixed thresholds, the
 * division drops the remainder, and the current language decides whether the noun comes from the
 * tables here or the whole phrase from the catalogs.
 */
#include "i18n/I18n.h"

#include "settings/SettingsHolder.h"

#include <limits>

namespace kelvarin {

namespace {

// The values index kRussian, kUkrainian and kKeys, so a unit added or moved here needs the same
// change in all three tables.
enum class Unit { Minute, Hour, Day, Week, Month, Year };

struct Forms {
  std::string_view one, few, many;
};

// Word forms by unit, for the languages whose plurals the catalogs cannot express.
constexpr Forms kRussian[] = {
    {"минуту", "минуты", "минут"}, {"час", "часа", "часов"},         {"день", "дня", "дней"},
    {"неделю", "недели", "недель"}, {"месяц", "месяца", "месяцев"}, {"год", "года", "лет"},
};
constexpr Forms kUkrainian[] = {
    {"хвилину", "хвилини", "хвилин"}, {"годину", "години", "годин"},     {"день", "дні", "днів"},
    {"тиждень", "тижні", "тижнів"},   {"місяць", "місяці", "місяців"}, {"рік", "роки", "років"},
};

// English keys, "one" then "other".
constexpr std::string_view kKeys[][2] = {
    {"{0} minute ago", "{0} minutes ago"}, {"{0} hour ago", "{0} hours ago"},   {"{0} day ago", "{0} days ago"},
    {"{0} week ago", "{0} weeks ago"},     {"{0} month ago", "{0} months ago"}, {"{0} year ago", "{0} years ago"},
};

// Expects a count that is not negative. The last two digits are tested first, because 11 to 14
// take the "many" form despite their last digit: 21 gives "минуту", 22 "минуты", but 11 and 112
// "минут".
std::string_view slavic_form(const Forms& f, int64_t n) {
  int64_t mod100 = n % 100, mod10 = n % 10;
  if (mod100 >= 11 && mod100 <= 14) return f.many;
  if (mod10 == 1) return f.one;
  if (mod10 >= 2 && mod10 <= 4) return f.few;
  return f.many;
}

}  // namespace

std::string format_relative_time(int64_t unix_seconds, const Clock& clock) {
  int64_t now = clock.unix_seconds();
  int64_t d = 0;
  // A moment far in the past cannot overflow the age: it saturates into years.
  if (__builtin_sub_overflow(now, unix_seconds, &d)) d = std::numeric_limits<int64_t>::max();
  if (d < 60) return std::string(tr("just now"));

  Unit unit;
  int64_t n;
  if (d < 3'600) {
    unit = Unit::Minute, n = d / 60;
  } else if (d < 86'400) {
    unit = Unit::Hour, n = d / 3'600;
  } else if (d < 604'800) {
    unit = Unit::Day, n = d / 86'400;
  } else if (d < 2'592'000) {
    unit = Unit::Week, n = d / 604'800;
  } else if (d < 31'536'000) {
    // Months run up to the 365-day year, so an age of 360 days reads as 12 months.
    unit = Unit::Month, n = d / 2'592'000;
  } else {
    unit = Unit::Year, n = d / 31'536'000;
  }
  auto u = static_cast<size_t>(unit);

  AppLanguage language = current_language();
  if (language == AppLanguage::Ru) return fmt::format("{} {} назад", n, slavic_form(kRussian[u], n));
  if (language == AppLanguage::Uk) return fmt::format("{} {} тому", n, slavic_form(kUkrainian[u], n));
  // n is at least 1 here, since each branch starts at its unit's full length; the French rule for
  // zero is therefore not needed.
  return tr_fmt(kKeys[u][n == 1 ? 0 : 1], n);
}

}  // namespace kelvarin
