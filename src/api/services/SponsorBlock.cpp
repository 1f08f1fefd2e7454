#include "api/services/SponsorBlock.h"

#include "api/http/Http.h"
#include "api/services/JsonNumbers.h"
#include "core/Crypto.h"
#include "core/Url.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvarin {
namespace {

using services_detail::json_number;
using services_detail::saturating_count;

// The server text without its trailing slashes, so paths join directly behind it.
std::string_view server_base(std::string_view server) {
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  return server;
}

// The categories query value: the keys as a JSON array of strings, percent-encoded. The JSON writer
// escapes quotes and backslashes in a key, so an odd key cannot break the array.
std::string categories_value(const std::vector<std::string>& categories) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& key : categories) list.push_back(key);
  return url_encode(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::vector<SkipSegment> read_segments(JsonView root, std::string_view video_id) {
  std::vector<SkipSegment> out;
  if (!root.is_array()) return out;
  for (JsonView entry : root.elements()) {
    if (!entry.is_object()) continue;
    auto id = entry["videoID"].string();
    if (!id || *id != video_id) continue;
    JsonView segments = entry["segments"];
    if (!segments.is_array()) continue;
    for (JsonView s : segments.elements()) {
      if (!s.is_object()) continue;
      JsonView pair = s["segment"];
      if (!pair.is_array() || pair.size() < 2) continue;
      auto start = json_number(pair[size_t{0}]);
      auto end = json_number(pair[size_t{1}]);
      if (!start || !end) continue;
      SkipSegment seg;
      seg.start = *start;
      seg.end = *end;
      seg.category = std::string(s.at_pointer("/category").string().value_or(""));
      seg.action_type = std::string(s.at_pointer("/actionType").string().value_or("skip"));
      seg.uuid = std::string(s.at_pointer("/UUID").string().value_or(""));
      out.push_back(std::move(seg));
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const SkipSegment& a, const SkipSegment& b) { return a.start < b.start; });
  return out;
}

uint64_t count_of(JsonView value) { return saturating_count(json_number(value).value_or(0)); }

SponsorBlockUserInfo read_user_info(JsonView root) {
  SponsorBlockUserInfo info;
  if (!root.is_object()) return info;
  auto name = root["userName"].string();
  auto id = root["userID"].string();
  if (name && !(id && *id == *name)) info.user_name = std::string(*name);
  info.segment_count = count_of(root["segmentCount"]);
  info.view_count = count_of(root["viewCount"]);
  info.warnings = count_of(root["warnings"]);
  info.minutes_saved = json_number(root["minutesSaved"]).value_or(0);
  info.reputation = json_number(root["reputation"]).value_or(0);
  info.vip = root["vip"].boolean().value_or(false);
  return info;
}

}  // namespace

std::string hex_prefix(std::span<const uint8_t> digest, size_t count) {
  count = std::min(count, digest.size());
  return hex_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), count));
}

std::string hash_prefix(std::string_view video_id) { return hex_prefix(sha256(video_id), 2); }

Error server_answered_error(uint16_t status) { return Error::format("server answered {}", status); }

Result<std::vector<SkipSegment>> fetch_skip_segments(std::string_view video_id, std::string_view server,
                                                     const std::vector<std::string>& categories) {
  if (categories.empty()) return std::vector<SkipSegment>{};
  std::string url = fmt::format(
      "{}/api/skipSegments/{}?categories={}&actionTypes=%5B%22skip%22,%22mute%22,%22poi%22,%22full%22%5D",
      server_base(server), hash_prefix(video_id), categories_value(categories));
  KEL_TRY(JsonStatus answer, http_get_json_status(url));
  if (answer.status == 404 || !answer.json) return std::vector<SkipSegment>{};
  return read_segments(answer.json->root(), video_id);
}

Status sponsorblock_vote(std::string_view server, std::string_view uuid, std::string_view user_id,
                         uint8_t vote_type) {
  std::string url = fmt::format("{}/api/voteOnSponsorTime?UUID={}&userID={}&type={}", server_base(server),
                                url_encode(uuid), url_encode(user_id), static_cast<unsigned>(vote_type));
  KEL_TRY(JsonStatus answer,
          http_post_json_status(url, nlohmann::ordered_json::object(), {}, UrlInErrors::WithoutQuery));
  if (answer.status > 399) return server_answered_error(answer.status);
  return ok_status();
}

void sponsorblock_report_viewed(std::string_view server, std::string_view uuid) {
  std::string url = fmt::format("{}/api/viewedVideoSponsorTime?UUID={}", server_base(server), url_encode(uuid));
  (void)http_post_json(url, nlohmann::ordered_json(), {}, UrlInErrors::WithoutQuery);
}

Result<SponsorBlockUserInfo> sponsorblock_user_info(std::string_view server, std::string_view user_id) {
  std::string url = fmt::format("{}/api/userInfo?userID={}", server_base(server), url_encode(user_id));
  KEL_TRY(JsonStatus answer, http_get_json_status(url, UrlInErrors::WithoutQuery));
  if (answer.status == 404) return SponsorBlockUserInfo{};
  if (answer.status > 399) return server_answered_error(answer.status);
  if (!answer.json) return SponsorBlockUserInfo{};
  return read_user_info(answer.json->root());
}

}  // namespace kelvarin
