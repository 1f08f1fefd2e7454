/*
 * Maps a playback time to one storyboard frame: first a frame index, from the interval or the
 * share of the duration, then the sheet and the cell within it, and last the sheet's address.
 */
#include "model/Storyboard.h"

#include <cmath>
#include <string_view>

namespace kelvarin {

std::optional<StoryboardFrame> storyboard_frame_at(const Storyboard& board, double time_secs, double duration_secs) {
  if (board.frame_count == 0 || board.columns == 0 || board.rows == 0) return std::nullopt;
  double n = 0;
  if (board.interval_ms != 0) n = time_secs * 1000.0 / board.interval_ms;
  else if (duration_secs > 0) n = board.frame_count * (time_secs / duration_secs);
  if (!(n > 0)) n = 0;  // negative or not a number
  // Capped before the cast, because converting a double too large for the integer type is
  // undefined.
  if (n > 4294967295.0) n = 4294967295.0;
  uint64_t index = static_cast<uint64_t>(n);
  if (index > board.frame_count - 1) index = board.frame_count - 1;

  // In 64 bits the sheet size cannot overflow, so any columns x rows works.
  const uint64_t per_sheet = static_cast<uint64_t>(board.columns) * board.rows;
  // With 5 x 5 sheets, frame 37 is on sheet 1 at position 12, which is column 2, row 2.
  const uint64_t sheet = index / per_sheet;
  const uint64_t position = index % per_sheet;

  StoryboardFrame frame;
  const std::string number = std::to_string(sheet);
  std::string_view t = board.url_template;
  for (size_t at = t.find("$M"); at != std::string_view::npos; at = t.find("$M")) {
    frame.url.append(t.substr(0, at));
    frame.url.append(number);
    t.remove_prefix(at + 2);
  }
  frame.url.append(t);
  frame.column = static_cast<uint32_t>(position % board.columns);
  frame.row = static_cast<uint32_t>(position / board.columns);
  return frame;
}

}  // namespace kelvarin
