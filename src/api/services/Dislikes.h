#pragma once
// Return YouTube Dislike: the like, dislike and view counts of one video.
//
// Threads: blocks on the network; run on a worker thread. No shared state.

#include "core/Result.h"

#include <cstdint>
#include <string_view>

namespace kelvarin {

struct DislikeVotes {
  uint64_t likes = 0;
  uint64_t dislikes = 0;
  uint64_t view_count = 0;
  double rating = 0;  // the service's 1-5 rating

  bool operator==(const DislikeVotes&) const = default;
};

// The counts of a video. A count that is missing, negative, fractional or not a number reads 0; a body
// that is not an object gives all zeros. Fails with the HTTP layer's error (transport, status above
// 399, a body that is not JSON).
Result<DislikeVotes> fetch_votes(std::string_view video_id);

}  // namespace kelvarin
