#pragma once
// Seek-bar preview pictures: a video's storyboard is a series of sprite sheets, each a grid of
// equal frames (columns by rows), numbered from 0, frames laid out row by row in time order.
//
// Thread safety: plain values and a pure function; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

struct Storyboard {
  std::string url_template;  // sheet address; every "$M" stands for the sheet number
  uint32_t frame_width = 0;  // pixels
  uint32_t frame_height = 0;
  uint32_t frame_count = 0;  // frames over the whole video
  uint32_t columns = 0;      // frames in one row of a sheet
  uint32_t rows = 0;         // rows in one sheet
  uint32_t interval_ms = 0;  // time between two frames; 0 when not given

  bool operator==(const Storyboard&) const = default;
};

struct StoryboardFrame {
  std::string url;  // the sheet holding the frame
  uint32_t column = 0;
  uint32_t row = 0;

  bool operator==(const StoryboardFrame&) const = default;
};

// The frame to show for `time_secs` of a video lasting `duration_secs`: by the interval when the
// storyboard has one, else spread evenly over the duration. Times before the start give the
// first frame, after the end the last; not-a-number gives the first. Nothing when the storyboard
// has no frames, columns or rows.
std::optional<StoryboardFrame> storyboard_frame_at(const Storyboard& board, double time_secs, double duration_secs);

}  // namespace kelvarin
