#pragma once
// The History page's rules in plain C++: its three views and the chips that choose them, the local
// day headings of the watch history, when the list asks for more, and how the account's history
// grows by pages and gives back an entry whose removal failed. The searches of the page go by the
// kit's history_entry_matches and filter_history_by_query (ui/kit/ListHelpers.h).
//
// Thread safety: pure functions.

#include "model/Items.h"
#include "ui/pages/common/ListGeometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::history {

enum class HistoryView : uint8_t { YouTube = 0, Device = 1, Searches = 2 };

struct ViewChip {
  HistoryView view;
  std::string_view label;  // English; the chip's id is "ht-" + label
};

// Signed in: "YouTube history", "On this device", "Searches"; signed out: "Watched", "Searches".
std::vector<ViewChip> view_chips(bool signed_in);

// The local history grows by pages of this many entries; the past searches shown are at most 500.
inline constexpr uint64_t kHistoryPage = 100;
inline constexpr int64_t kSearchesShown = 500;
// More is asked for within this distance of the list's end.
inline constexpr double kNearEndDistance = 800;
// Thumbnails of the rows; the column's widest; the panel beside it.
inline constexpr double kRowThumbnailWidth = 246;
inline constexpr double kColumnMaxWidth = 1100;
inline constexpr double kSidePanelWidth = 320;

// The date of a watch time in the computer's time zone, as "Tuesday, March 4, 2025" (English names,
// never translated); empty for a time that is not a date.
std::string day_label(int64_t unix_seconds);

// What a list near its end asks for, by the view shown.
enum class PagingStep { None, LocalPage, AccountPage };
struct PagingState {
  HistoryView view = HistoryView::Device;
  bool local_has_more = false;    // the last local read stopped at its page's end
  bool local_reading = false;     // a local read is on its way
  bool account_has_more = false;  // the account history gave a continuation
  bool account_loading = false;   // a next account page is on its way
};
PagingStep paging_step(const PagingState& state);

// The account history, as far as it was read: its next page's videos appended, those already in the
// list left out. How many were appended.
size_t append_new_videos(std::vector<VideoItem>& list, std::vector<VideoItem> page);

// A removed entry, to be given back when its removal fails.
struct RemovedVideo {
  VideoItem video;
  size_t position = 0;
};
// Takes the first video with the id out of the list; none when it is not there.
std::optional<RemovedVideo> take_video(std::vector<VideoItem>& list, std::string_view video_id);
// Puts a video back where it was, or at the end when the list has since become shorter.
void put_back(std::vector<VideoItem>& list, RemovedVideo removed);

}  // namespace kelvarin::ui::history
