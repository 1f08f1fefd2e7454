/*
 * Sorts a set's video and audio lists in place and leaves muxed_formats in the order the backend
 * gave.
 */
#include "api/streams/StreamSet.h"

#include <algorithm>
#include <tuple>

namespace kelvarin {

void sort_stream_formats(StreamSet& set) {
  std::stable_sort(set.video_formats.begin(), set.video_formats.end(), [](const StreamFormat& a, const StreamFormat& b) {
    // Compares field by field, so 1080p30 precedes 720p60 whatever their bitrates.
    return std::tie(a.height, a.fps, a.bitrate) > std::tie(b.height, b.fps, b.bitrate);
  });
  std::stable_sort(set.audio_formats.begin(), set.audio_formats.end(),
                   [](const StreamFormat& a, const StreamFormat& b) { return a.bitrate > b.bitrate; });
}

}  // namespace kelvarin
