/*
 * Works out the first page and whether a channel synchronisation is due from the arguments alone.
 * A stored time that does not parse becomes 0, which is due under any present-day clock.
 */
#include "ui/app/ShellStart.h"

#include "ui/app/Links.h"

#include <algorithm>
#include <charconv>

namespace kelvarin::ui {

namespace {

// An optional sign, then digits, nothing else, no overflow.
std::optional<int64_t> parse_i64(std::string_view text) {
  // from_chars takes a minus but no plus, so the plus is stripped here; "+-5" is refused, or it
  // would read as -5.
  bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Route start_route(std::string_view first_argument, std::string_view start_page_setting) {
  if (auto route = parse_link(first_argument)) return *route;
  if (start_page_setting == "history") return route::History{};
  if (start_page_setting == "subscriptions") return route::Subscriptions{};
  return route::Home{};
}

bool subscription_sync_due(const std::optional<std::string>& subs_synced_at, bool local_list_empty, int64_t now_unix) {
  if (local_list_empty) return true;
  int64_t last = subs_synced_at ? parse_i64(*subs_synced_at).value_or(0) : 0;
  // With now at 100000 the limit is 13599: a last time of 13599 is due, 13600 is not.
  int64_t now = std::max<int64_t>(now_unix, 0);
  // now - last >= 86401, written so that no value of `last` overflows.
  return last <= now - 86401;
}

}  // namespace kelvarin::ui
