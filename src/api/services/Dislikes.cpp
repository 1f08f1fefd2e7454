/*
 * Requests the votes of one video and reads each number on its own, so one unusable field leaves
 * the others intact.
 */
#include "api/services/Dislikes.h"

#include "api/http/Http.h"
#include "api/services/JsonNumbers.h"
#include "core/Endpoints.h"
#include "core/Url.h"

#include <fmt/format.h>

namespace kelvarin {

Result<DislikeVotes> fetch_votes(std::string_view video_id) {
  std::string url = fmt::format("{}/votes?videoId={}", endpoints()->dislikes, url_encode(video_id));
  KEL_TRY(JsonDocument doc, http_get_json(url));
  DislikeVotes votes;
  JsonView root = doc.root();
  if (!root.is_object()) return votes;
  votes.likes = root["likes"].uint().value_or(0);
  votes.dislikes = root["dislikes"].uint().value_or(0);
  votes.view_count = root["viewCount"].uint().value_or(0);
  // Read as a double, so 4 and 4.5 are both accepted, while the counts above take whole numbers
  // only.
  votes.rating = services_detail::json_number(root["rating"]).value_or(0);
  return votes;
}

}  // namespace kelvarin
