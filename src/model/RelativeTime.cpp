#include "model/RelativeTime.h"

#include "model/Unicode.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

constexpr int64_t kSecond = 1;
constexpr int64_t kMinute = 60;
constexpr int64_t kHour = 3'600;
constexpr int64_t kDay = 86'400;
constexpr int64_t kWeek = 604'800;
constexpr int64_t kMonth = 2'592'000;  // 30 days
constexpr int64_t kYear = 31'536'000;  // 365 days

// View, subscriber and audience words: a text holding one is a count, not an age.
constexpr std::array<std::string_view, 15> kCountWords = {"view",     "vue",      "aufruf",   "visualiz", "vista",
                                                          "weergave", "watching", "spectat",  "zuschau",  "subscri",
                                                          "abonn",    "visning",  "просмотр", "перегляд", "vizion"};

struct Unit {
  std::initializer_list<std::string_view> words;  // beginnings of unit words
  int64_t seconds;
};

// Walked in order; the first entry with a word the unit word begins with wins. The order matters:
// longer words of one language must be seen before a shorter word of another takes them ("minggu"
// before "min", "hari" before "h", "dəqiqə" before "d", "həftə" and "hete" before "h").
const std::array<Unit, 10> kUnits = {{
    {{"minggu"}, kWeek},
    {{"hari", "ngày", "gün", "päiv", "nap", "døgn", "zi", "ден", "дн", "dzie", "ημέρ", "يوم", "أيام", "दिन", "วัน", "日",
      "天", "일", "күн"},
     kDay},
    {{"jam", "giờ", "saat", "tunt", "tim", "hod", "ór", "час", "годин", "ώρ", "ساع", "घंट", "ชั", "時間", "小时", "小時",
      "시간", "сағ"},
     kHour},
    {{"mo",    "mois",  "mes",  "mês",  "monat", "maand", "mies", "mån",  "kuuk", "bulan",
      "tháng", "hónap", "lun",  "měs",  "месяц", "мес",   "міс",  "μήν",  "شهر",  "أشهر",
      "महीन",  "माह",   "เดือน", "か月", "ヶ月",  "カ月",  "个月", "個月", "개월", "ай"},
     kMonth},
    {{"min", "menit", "dak", "perc", "phút", "мин", "хвил", "λεπτ", "دق", "मिनट", "นาที", "分", "분", "dəq"}, kMinute},
    {{"sem",   "settiman", "woche", "week", "wk",  "w",    "tydz",  "tyg",  "veck", "uge",   "uke",
      "viik",  "hafta",    "tuần",  "hét",  "týd", "săpt", "недел", "тиж",  "εβδ",  "أسبوع", "أسابيع",
      "सप्ताह", "हफ",       "สัปดา",  "週",   "周",  "주",   "həft",  "hete", "апта"},
     kWeek},
    {{"sec", "seg", "sek", "seconde", "secondo", "detik", "san", "giây", "másod", "сек", "δευτ", "ثان", "ثوان", "सेकंड",
      "วินาที", "秒", "초", "s"},
     kSecond},
    {{"h", "heure", "stund", "ora", "ore", "uur", "godz"}, kHour},
    {{"d", "jour", "j", "tag", "giorn", "dag", "dzie"}, kDay},
    {{"y",   "an",  "añ",  "jahr", "jaar", "ann", "rok", "lat", "år", "vuo", "év", "yıl", "tahun", "năm", "let",
      "год", "лет", "рік", "рок",  "έτ",   "سن",  "वर",  "साल", "ปี",  "年",  "년", "a",   "il",    "жыл"},
     kYear},
}};

// The words of kUnits grouped by their first byte, each group in table order.
class UnitsByFirstByte {
 public:
  const std::vector<std::pair<std::string_view, int64_t>>& words(char first) const {
    return m_groups[static_cast<unsigned char>(first)];
  }
  static const UnitsByFirstByte& instance() {
    static const UnitsByFirstByte* table = new UnitsByFirstByte();
    return *table;
  }

 private:
  UnitsByFirstByte() {
    for (const auto& unit : kUnits)
      for (auto w : unit.words) m_groups[static_cast<unsigned char>(w.front())].emplace_back(w, unit.seconds);
  }
  std::array<std::vector<std::pair<std::string_view, int64_t>>, 256> m_groups;
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool word_matches(std::string_view unit_word, std::string_view table_word) {
  // The one-letter "a" and "s" stand only for themselves ("s" must not take "sem" or "stund").
  if (table_word == "a" || table_word == "s") return unit_word == table_word;
  return starts_with(unit_word, table_word);
}

std::optional<int64_t> unit_seconds(std::string_view word, bool spaced, std::string_view lowered) {
  if (word == "k") return std::nullopt;
  if (word == "m") {
    if (!spaced) return kMinute;
    if (lowered.find("il y a") != std::string_view::npos) return kMonth;
    return std::nullopt;
  }
  if (word == "ay") return kMonth;
  if (starts_with(word, "jahr") || starts_with(word, "jaar")) return kYear;
  // A table word matches only a unit word with its first byte: only those are tried, in table order.
  for (const auto& [table_word, seconds] : UnitsByFirstByte::instance().words(word.front())) {
    if (word_matches(word, table_word)) return seconds;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int64_t> parse_relative_published(std::string_view text, const Clock& clock) {
  const std::string lowered = unicode_lower(text);
  for (auto w : kCountWords) {
    if (lowered.find(w) != std::string::npos) return std::nullopt;
  }
  size_t digits = 0;
  while (digits < lowered.size() && !(lowered[digits] >= '0' && lowered[digits] <= '9')) ++digits;
  if (digits == lowered.size()) return std::nullopt;

  int64_t n = 0;
  size_t pos = digits;
  while (pos < lowered.size() && lowered[pos] >= '0' && lowered[pos] <= '9') {
    int64_t d = lowered[pos] - '0';
    if (n > (INT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
    ++pos;
  }
  if (pos < lowered.size() && (lowered[pos] == ',' || lowered[pos] == '.')) return std::nullopt;

  bool spaced = false;
  if (pos < lowered.size()) {
    size_t probe = pos;
    spaced = is_unicode_space(next_code_point(lowered, probe));
  }
  std::string_view rest = std::string_view(lowered).substr(pos);
  while (!rest.empty()) {
    size_t next = 0;
    if (!is_unicode_space(next_code_point(rest, next))) break;
    rest.remove_prefix(next);
  }
  if (starts_with(rest, "de ")) rest.remove_prefix(3);  // Romanian "acum 20 de minute"

  size_t word_end = 0;
  while (word_end < rest.size()) {
    size_t next = word_end;
    if (!is_unicode_alphabetic(next_code_point(rest, next))) break;
    word_end = next;
  }
  std::string_view word = rest.substr(0, word_end);
  if (word.empty()) return std::nullopt;

  auto seconds = unit_seconds(word, spaced, lowered);
  if (!seconds) return std::nullopt;
  if (n > INT64_MAX / *seconds) return std::nullopt;
  const int64_t age = n * *seconds;
  // The clock never reads below 0, so the difference always fits.
  return clock.unix_seconds() - age;
}

}  // namespace kelvarin
