#pragma once
// Two small InnerTube clients: the endless Shorts sequence behind the Shorts page, and link resolution
// (what a YouTube address points at).
//
// A Shorts sequence starts seeded from a video id, or seedless from the service's own pick, and goes
// on batch by batch with each batch's continuation. With a connected browser session every request of
// a call goes out as the signed-in web client; otherwise anonymously.
//
// Threads: the fetching functions block (worker threads only); the rest are pure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/innertube/InnerTube.h"
#include "core/Result.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

namespace kelvarin {

struct ShortsSequence {
  std::vector<VideoItem> items;  // in sequence order, each id once
  std::optional<std::string> continuation;
};

struct ResolvedUrl {
  enum class Kind { Video, Channel, Playlist };
  Kind kind = Kind::Video;
  std::string id;  // video id, channel (browse) id, or playlist id without its "VL"

  bool operator==(const ResolvedUrl&) const = default;
};

// A Short known only by its id: empty title and channel, the platform's still of the id, is_short.
VideoItem video_item_from_id(std::string_view id);
std::vector<VideoItem> short_ids_to_videos(std::vector<std::string> ids);

// The sequence parameters of a start from a seed video: URL-safe padded Base64 of a message whose
// field 1 holds the id.
std::string seeded_sequence_params(std::string_view seed_video_id);

// The ids of a reel_watch_sequence answer appended to `ids` (skipping those already there and any
// that is not a real video id: ids go into addresses and routes), and its continuation.
std::optional<std::string> read_sequence_entries(JsonView answer, std::vector<std::string>& ids);

// One batch: with a continuation, the next one; otherwise a start, seeded from `seed` when given and
// no browser session is connected, else seedless (the start's own Short first, when its id is real). Fails with "no
// shorts sequence" when a seedless start gives no sequence. Worker thread only.
Result<ShortsSequence> fetch_shorts_sequence(const ContentLocale& locale, std::optional<std::string_view> continuation,
                                             std::optional<std::string_view> seed = {});

// What a resolve_url answer points at. Fails with "unresolvable url" (no endpoint) or "unsupported
// url" (neither a browse id nor a video id).
Result<ResolvedUrl> read_resolved_url(JsonView answer);

// POST "navigation/resolve_url" {"url"} (always anonymous) and read the answer. Worker thread only.
Result<ResolvedUrl> resolve_url(const ContentLocale& locale, std::string_view address);

}  // namespace kelvarin
