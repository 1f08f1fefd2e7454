/*
 * Keeps the state of the statistics request and supplies the rules and texts the section's rows
 * are built from. refresh numbers a request and store accepts only an answer with the latest
 * number, so a slow answer cannot overwrite a newer state. The formatters round first and then
 * choose or trim their wording, apart from the compact counts, whose unit is chosen before
 * rounding. The ID generator gives a full ID or none.
 */
#include "ui/pages/settings/SponsorBlockStats.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "ui/kit/ErrorText.h"
#include "ui/pages/settings/SettingsSearch.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

namespace kelvarin::ui::prefs {

uint64_t SbStatsState::refresh() {
  m_stats = SbStatsLoading{};
  return ++m_request;
}

bool SbStatsState::store(uint64_t number, const Result<SponsorBlockUserInfo>& answer) {
  // With requests 1 and 2 both under way, answer 1 is dropped whichever arrives first.
  if (number != m_request) return false;
  if (answer) m_stats = *answer;
  else m_stats = SbStatsFailed{friendly_error_text(answer.error().to_string(), "SponsorBlock")};
  return true;
}

bool sb_stats_requested(std::string_view user_id) { return !trim_unicode(user_id).empty(); }

bool sb_stats_card_shown(std::string_view user_id, std::string_view query) {
  return sb_stats_requested(user_id) &&
         settings_search_matches(query, {std::string(tr("sponsorblock stats contributions segments saved"))});
}

namespace {

// The caller picks the unit from the exact count, so 999999 becomes "1000.0K" and then "1000K",
// not "1M".
std::string compact(uint64_t count, double unit, char suffix) {
  std::string text = fmt::format("{:.1f}{}", static_cast<double>(count) / unit, suffix);
  const std::string whole = fmt::format(".0{}", suffix);
  if (text.ends_with(whole)) text.replace(text.size() - whole.size(), whole.size(), std::string(1, suffix));
  return text;
}

std::string piece(uint64_t n, std::string_view one, std::string_view many) { return tr_fmt(n == 1 ? one : many, n); }

}  // namespace

std::string format_compact_count(uint64_t count) {
  if (count < 1000) return fmt::format("{}", count);
  if (count < 1000000) return compact(count, 1000.0, 'K');
  return compact(count, 1000000.0, 'M');
}

std::string format_minutes_long(double minutes) {
  if (!(minutes > 0)) minutes = 0;  // negative and NaN
  // Rounded before it is split into units, so 59.6 becomes 60 and reads "1 hour 0 minutes".
  const double rounded = std::round(minutes);
  // Casting a double beyond the range of uint64_t is undefined behaviour. The literal is 2^64 once
  // stored as a double, and the test also catches infinity.
  const uint64_t n =
      rounded >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(rounded);
  if (n < 60) return piece(n, "{0} minute", "{0} minutes");
  if (n < 1440)
    return fmt::format("{} {}", piece(n / 60, "{0} hour", "{0} hours"), piece(n % 60, "{0} minute", "{0} minutes"));
  // Minutes are dropped from a day upwards: 1501 gives 1 day and 61 / 60 = 1 hour.
  return fmt::format("{} {}", piece(n / 1440, "{0} day", "{0} days"), piece((n % 1440) / 60, "{0} hour", "{0} hours"));
}

std::string format_reputation(double reputation) {
  std::string text = fmt::format("{:.1f}", reputation);
  // A value such as -0.04 is formatted as "-0.0"; zero is shown without a sign.
  if (text == "-0.0") text = "0.0";
  return text;
}

std::optional<std::string> generate_sponsorblock_user_id() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // A byte below 248 (4 × 62) maps to a character with equal odds; the others are drawn again.
  constexpr unsigned kLimit = 4 * kAlphabet.size();
  std::array<char, kSponsorBlockIdLength> id{};
  size_t filled = 0;
  std::array<uint8_t, 64> pool{};
  while (filled < id.size()) {
    if (!platform::random_bytes(pool.data(), pool.size())) return std::nullopt;
    for (uint8_t b : pool) {
      // Bytes 248 to 255 would otherwise favour the first eight characters, "A" to "H".
      if (b >= kLimit) continue;
      id[filled++] = kAlphabet[b % kAlphabet.size()];
      if (filled == id.size()) break;
    }
  }
  return std::string(id.data(), id.size());
}

std::vector<Option<std::string_view>> sb_action_options(std::string_view category) {
  if (category == "poi_highlight") return {{"show", "Show in seek bar"}, {"off", "Off"}};
  return {{"skip", "Auto skip"}, {"ask", "Ask"}, {"show", "Show in seek bar"}, {"off", "Off"}};
}

std::string_view sb_action_of(const SbActionMap& actions, std::string_view category) {
  // The view points into the map's own text, so it must not outlive that entry.
  auto it = actions.find(category);
  return it == actions.end() ? std::string_view("off") : std::string_view(it->second);
}

}  // namespace kelvarin::ui::prefs
