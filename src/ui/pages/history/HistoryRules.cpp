/*
 * Stateless helpers that choose the view chips, print a watch time as a day heading, decide what a
 * list near its end reads next, and edit the account's video list in place. take_video and
 * put_back work as a pair: the first notes a video's index as it removes it, the second uses that
 * index to undo the removal.
 */
#include "ui/pages/history/HistoryRules.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <unordered_set>

namespace kelvarin::ui::history {

std::vector<ViewChip> view_chips(bool signed_in) {
  if (signed_in)
    return {{HistoryView::YouTube, "YouTube history"},
            {HistoryView::Device, "On this device"},
            {HistoryView::Searches, "Searches"}};
  return {{HistoryView::Device, "Watched"}, {HistoryView::Searches, "Searches"}};
}

std::string day_label(int64_t unix_seconds) {
  static constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                            "Thursday", "Friday", "Saturday"};
  static constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                               "May",       "June",     "July",     "August",
                                                               "September", "October",  "November", "December"};
  std::tm local{};
  try {
    local = fmt::localtime(static_cast<std::time_t>(unix_seconds));
  } catch (const std::exception&) {
    return {};  // no date for it in this time zone
  }
  // Both fields index the name tables, so a value outside them gives the empty label instead of a
  // read past an array.
  if (local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 || local.tm_mon > 11) return {};
  // tm_year counts from 1900: 125 prints as 2025.
  return fmt::format("{}, {} {}, {}", kDays[static_cast<size_t>(local.tm_wday)],
                     kMonths[static_cast<size_t>(local.tm_mon)], local.tm_mday, local.tm_year + 1900);
}

PagingStep paging_step(const PagingState& s) {
  switch (s.view) {
    // A read on its way holds back the next, so repeated scroll reports don't ask for the same
    // page twice.
    case HistoryView::Device: return s.local_has_more && !s.local_reading ? PagingStep::LocalPage : PagingStep::None;
    case HistoryView::YouTube:
      return s.account_has_more && !s.account_loading ? PagingStep::AccountPage : PagingStep::None;
    case HistoryView::Searches: return PagingStep::None;
  }
  return PagingStep::None;
}

size_t append_new_videos(std::vector<VideoItem>& list, std::vector<VideoItem> page) {
  std::unordered_set<std::string> seen;
  seen.reserve(list.size() + page.size());
  for (const VideoItem& v : list) seen.insert(v.id);
  const size_t before = list.size();
  // The set also learns the page's own ids: list [a, b] with page [b, c, c] gains only c and
  // returns 1.
  for (VideoItem& v : page)
    if (seen.insert(v.id).second) list.push_back(std::move(v));
  return list.size() - before;
}

std::optional<RemovedVideo> take_video(std::vector<VideoItem>& list, std::string_view video_id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const VideoItem& v) { return v.id == video_id; });
  if (it == list.end()) return std::nullopt;
  // The index has to be taken before the erase, which invalidates the iterator.
  RemovedVideo removed{std::move(*it), static_cast<size_t>(it - list.begin())};
  list.erase(it);
  return removed;
}

void put_back(std::vector<VideoItem>& list, RemovedVideo removed) {
  // Position 5 in a list now 3 long becomes 3, its end.
  const size_t at = std::min(removed.position, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(removed.video));
}

}  // namespace kelvarin::ui::history
