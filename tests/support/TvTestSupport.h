#pragma once
// TV answers built the way the TV client lays them out, for the feed, history and sync tests.

#include "AccountsTestSupport.h"

#include <nlohmann/json.hpp>

#include <functional>

#include <string>
#include <utility>
#include <vector>

namespace kelvarin::test {

using Json = nlohmann::ordered_json;

inline Json line_item(const std::string& text) { return {{"lineItemRenderer", {{"text", {{"simpleText", text}}}}}}; }

// A menu entry of a tile: label and feedback token.
inline Json menu_entry(const std::string& label, const std::string& token) {
  return {{"menuServiceItemRenderer",
           {{"text", {{"runs", {{{"text", label}}}}}},
            {"serviceEndpoint", {{"feedbackEndpoint", {{"feedbackToken", token}}}}}}}};
}

struct TileSpec {
  std::string id;
  std::string channel = "Channel";
  std::vector<std::pair<std::string, std::string>> menu;  // label, token
  std::string duration;  // "10:00", empty for none
  double percent = -1;   // resume bar, -1 for none
  double start = -1;     // watchEndpoint.startTimeSeconds, -1 for none
  std::string type = "TILE_CONTENT_TYPE_VIDEO";
};

inline Json tile(const TileSpec& s) {
  Json watch{{"videoId", s.id}};
  if (s.start >= 0) watch["startTimeSeconds"] = s.start;
  Json overlays = Json::array();
  if (!s.duration.empty()) overlays.push_back({{"thumbnailOverlayTimeStatusRenderer", {{"text", {{"simpleText", s.duration}}}}}});
  if (s.percent >= 0)
    overlays.push_back({{"thumbnailOverlayResumePlaybackRenderer", {{"percentDurationWatched", s.percent}}}});
  Json items = Json::array();
  for (const auto& [label, token] : s.menu) items.push_back(menu_entry(label, token));
  return {{"tileRenderer",
           {{"contentType", s.type},
            {"contentId", s.id},
            {"header",
             {{"tileHeaderRenderer",
               {{"thumbnail", {{"thumbnails", {{{"url", "https://i.ytimg.com/vi/" + s.id + "/hq.jpg"}}}}}},
                {"thumbnailOverlays", overlays}}}}},
            {"metadata",
             {{"tileMetadataRenderer",
               {{"title", {{"simpleText", "Title " + s.id}}},
                {"lines", {{{"lineRenderer", {{"items", {line_item(s.channel)}}}}}}}}}}},
            {"onSelectCommand", {{"watchEndpoint", watch}}},
            {"menu", {{"menuRenderer", {{"items", items}}}}}}}};
}

// A TV browse answer with the tiles in one shelf and, when given, a next-page token.
inline Json tv_page(const std::vector<Json>& tiles, const std::string& continuation = "") {
  Json shelf{{"shelfRenderer", {{"content", {{"horizontalListRenderer", {{"items", tiles}}}}}}}};
  Json answer{{"contents", {{"sectionListRenderer", {{"contents", {shelf}}}}}}};
  if (!continuation.empty())
    answer["contents"]["sectionListRenderer"]["continuations"] = {{{"nextContinuationData", {{"continuation", continuation}}}}};
  return answer;
}

// A signed-in device account against a fake TV client: TV browse requests carry the bearer token and
// are recorded and answered by `answer`; anonymous ones (channel lookups) get an empty answer.
class TvBrowseTest : public AccountsTest {
 protected:
  explicit TvBrowseTest(std::string access_token = "at-1") : m_access_token(std::move(access_token)) {}

  void SetUp() override {
    AccountsTest::SetUp();
    sign_in_device(m_access_token);
    server.on("POST", "/youtubei/v1/browse", [this](const FakeRequest& r) {
      if (!r.has_header("Authorization")) return json(Json::object());
      tv_bodies.push_back(body_of(r));
      return answer(tv_bodies.back());
    });
  }

  std::vector<Json> tv_bodies;
  std::function<FakeResponse(const Json& body)> answer = [](const Json&) { return json(Json::object()); };

 private:
  std::string m_access_token;
};

}  // namespace kelvarin::test
