/*
 * Fetches the Shorts sequence batch by batch and resolves addresses to a video, channel or
 * playlist. Each batch request needs sequence parameters, which come from the previous batch's
 * continuation, from an encoded seed id, or from an extra start request. The ids of the answer are
 * then filtered, freed of repeats and turned into bare video items. Address resolution is
 * separate: one post, then a reader that picks the kind.
 */
#include "api/innertube/Shorts.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "api/innertube/InnerTube.h"
#include "api/innertube/SignedIn.h"
#include "core/Crypto.h"
#include "core/Endpoints.h"
#include "model/Ids.h"
#include "model/JsonHelpers.h"

namespace kelvarin {

namespace {

constexpr std::string_view kSeedlessParams = "CA8%3D";

// Swaps the two characters that are special in addresses and keeps the "=" padding, so the length
// does not change.
std::string url_safe_base64(std::string_view bytes) {
  std::string text = base64_encode(bytes);
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

}  // namespace

VideoItem video_item_from_id(std::string_view id) {
  VideoItem video;
  video.id = std::string(id);
  video.thumbnail = video_still_url(endpoints()->thumbnails, id, "hqdefault");
  video.is_short = true;
  return video;
}

std::vector<VideoItem> short_ids_to_videos(std::vector<std::string> ids) {
  std::vector<VideoItem> videos;
  videos.reserve(ids.size());
  for (const std::string& id : ids) videos.push_back(video_item_from_id(id));
  return videos;
}

// An 11-character id gives the bytes 0x0A, 0x0B and the id, 13 in all, which encode to 20
// characters ending in "==".
std::string seeded_sequence_params(std::string_view seed_video_id) {
  std::string message;
  message.push_back('\x0A');  // field 1, length-delimited
  // The length as a varint: one byte for any real video id, still well-formed for longer texts.
  for (uint64_t length = seed_video_id.size();; length >>= 7) {
    if (length < 0x80) {
      message.push_back(static_cast<char>(length));
      break;
    }
    // The low seven bits go first, with the top bit set to say that more follow: a length of 300
    // becomes 0xAC, 0x02.
    message.push_back(static_cast<char>((length & 0x7F) | 0x80));
  }
  message += seed_video_id;
  return url_safe_base64(message);
}

std::optional<std::string> read_sequence_entries(JsonView answer, std::vector<std::string>& ids) {
  for (JsonView entry : answer["entries"].elements()) {
    auto id = entry.at_pointer("/command/reelWatchEndpoint/videoId").string();
    if (!id || !is_valid_video_id(*id)) continue;
    // Compares with the ids the caller passed in as well as those added here, so a start's own
    // Short is not listed twice. The first occurrence keeps its place.
    if (std::find(ids.begin(), ids.end(), *id) != ids.end()) continue;
    ids.emplace_back(*id);
  }
  return json_get_string(answer, "/continuationEndpoint/continuationCommand/token");
}

Result<ShortsSequence> fetch_shorts_sequence(const ContentLocale& locale, std::optional<std::string_view> continuation,
                                             std::optional<std::string_view> seed) {
  auto services = signed_in_services();
  // Looked up once for the whole call, so that both requests of a seedless start go out under the
  // same identity even if the session changes in between.
  const bool signed_in = services->browser_session_connected();
  auto post = [&](std::string_view endpoint, nlohmann::ordered_json body) -> Result<JsonDocument> {
    if (signed_in) return services->innertube_post_signed_in(endpoint, std::move(body));
    return innertube_post(locale, endpoint, std::move(body));
  };

  std::vector<std::string> ids;
  std::string params;
  // A continuation takes precedence over a seed. With a connected session the seed is ignored and
  // the start is seedless.
  if (continuation) {
    params = std::string(*continuation);
  } else if (!signed_in && seed) {
    params = seeded_sequence_params(*seed);
  } else {
    nlohmann::ordered_json start = nlohmann::ordered_json::object();
    start["params"] = kSeedlessParams;
    start["disablePlayerResponse"] = true;
    start["inputType"] = "REEL_WATCH_INPUT_TYPE_SEEDLESS";
    KEL_TRY(JsonDocument answer, post("reel/reel_item_watch", std::move(start)));
    JsonView root = answer.root();
    // A missing or invalid id here only leaves out the leading Short; the start fails only when
    // the sequence continuation is missing.
    if (auto first = root.at_pointer("/replacementEndpoint/reelWatchEndpoint/videoId").string();
        first && is_valid_video_id(*first)) {
      ids.emplace_back(*first);
    }
    auto sequence = root["sequenceContinuation"].string();
    if (!sequence) return Error("no shorts sequence");
    params = std::string(*sequence);
  }

  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["sequenceParams"] = params;
  KEL_TRY(JsonDocument answer, post("reel/reel_watch_sequence", std::move(body)));

  ShortsSequence batch;
  // The ids may already hold the start's Short, which therefore comes first. On a continuation the
  // list starts empty, so a Short from an earlier batch can appear again.
  batch.continuation = read_sequence_entries(answer.root(), ids);
  batch.items = short_ids_to_videos(std::move(ids));
  return batch;
}

Result<ResolvedUrl> read_resolved_url(JsonView answer) {
  JsonView endpoint = answer["endpoint"];
  if (!endpoint) return Error("unresolvable url");
  // The browse id is tested first and wins if the endpoint also has a video id. The prefix alone
  // separates the kinds: "VLPL123" becomes the playlist "PL123", and an id without it is reported
  // as a channel.
  if (auto browse_id = endpoint.at_pointer("/browseEndpoint/browseId").string()) {
    if (browse_id->starts_with("VL"))
      return ResolvedUrl{ResolvedUrl::Kind::Playlist, std::string(browse_id->substr(2))};
    return ResolvedUrl{ResolvedUrl::Kind::Channel, std::string(*browse_id)};
  }
  if (auto video_id = endpoint.at_pointer("/watchEndpoint/videoId").string()) {
    return ResolvedUrl{ResolvedUrl::Kind::Video, std::string(*video_id)};
  }
  return Error("unsupported url");
}

Result<ResolvedUrl> resolve_url(const ContentLocale& locale, std::string_view address) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["url"] = address;
  KEL_TRY(JsonDocument answer, innertube_post(locale, "navigation/resolve_url", std::move(body)));
  return read_resolved_url(answer.root());
}

}  // namespace kelvarin
