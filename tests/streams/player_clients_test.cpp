// The player clients against a fake InnerTube on 127.0.0.1: request bodies and headers of each
// identity, playability errors, the HLS playlist step, the iOS visitor-data retries and the
// visitor-id cache.
#include "api/streams/PlayerClients.h"

#include "core/Endpoints.h"

#include "FakeServer.h"
#include "Fixtures.h"
#include "TestUpstream.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

namespace kelvarin {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;

// The requests speak the caller's language and region.
const ContentLocale kGerman{"de", "AT"};

// Each test gets its own fake server, clock and client state, so the requests counted and the ids
// cached belong to that test alone. Tests change an answer by registering the same path again,
// which takes the place of the earlier answer.
class PlayerClientsTest : public ::testing::Test {
 protected:
  // Registers the good answers for the visitor id and the master playlist. There is no default
  // player answer, so a test that resolves a video registers one first.
  PlayerClientsTest() : m_endpoints(endpoints_at(m_server.origin())) {
    visitor_answer(R"({"responseContext":{"visitorData":"VIS"}})");
    m_server.on("GET", "/hls/master.m3u8",
                FakeResponse{200, test::read_fixture("innertube/hls/master-youtube-2023-12.m3u8"),
                             "application/vnd.apple.mpegurl"});
  }

  void visitor_answer(std::string body, int status = 200) {
    m_server.on("POST", "/youtubei/v1/visitor_id", FakeResponse{status, std::move(body)});
  }

  // Player answers, one per request in order (the last one repeats).
  void player_answers(std::vector<std::string> answers) {
    // The handler runs long after this method has returned, so the answers and the counter live in
    // shared pointers that it holds. Each call here starts a new counter at 0.
    auto shared = std::make_shared<std::vector<std::string>>(std::move(answers));
    auto next = std::make_shared<size_t>(0);
    m_server.on("POST", "/youtubei/v1/player", [shared, next](const FakeRequest&) {
      // With two answers the requests get indices 0, 1, 1, 1. The list must hold at least one
      // answer, because size() - 1 wraps round for an empty one.
      size_t i = std::min(*next, shared->size() - 1);
      ++*next;
      return FakeResponse{200, (*shared)[i]};
    });
  }

  // The recorded visionOS answer with its playlist address pointing at the fake server.
  std::string visionos_answer(bool with_hls = true, const char* visitor = nullptr) {
    auto j =
        nlohmann::ordered_json::parse(test::read_fixture("innertube/player/player-visionos-cclicensed-2026-06.json"));
    // The server's origin is known only at run time, so it is written into the recorded answer
    // here. That lets the playlist step reach the route set in the constructor.
    if (with_hls) j["streamingData"]["hlsManifestUrl"] = m_server.origin() + "/hls/master.m3u8";
    else j["streamingData"].erase("hlsManifestUrl");
    if (visitor) j["responseContext"]["visitorData"] = visitor;
    return j.dump();
  }

  std::vector<FakeRequest> player_requests() const { return m_server.requests_to("/youtubei/v1/player"); }

  static std::string sent_visitor(const FakeRequest& r) {
    auto body = nlohmann::json::parse(r.body);
    return body["context"]["client"].value("visitorData", "<none>");
  }

  FakeServer m_server;
  // Must stay below m_server, whose origin its initializer reads. It is also destroyed first, so
  // the endpoints stop pointing at the server before the server goes.
  ScopedEndpoints m_endpoints;
  ManualClock m_clock;
  // Works on m_clock, so advancing that clock ages the visitor id held here. The state carries
  // over between calls within one test, and several tests depend on that.
  PlayerClientState m_state{m_clock};
};

// Follows the whole HLS path: a visitor id is fetched, goes into the player request, and the
// manifest address in the answer is then read for its variants.
TEST_F(PlayerClientsTest, VisionOsReadsItsMasterPlaylist) {
  player_answers({visionos_answer()});
  auto set = hls_player_request("M4gD1WSo5mA", visionos_identity(), kGerman, m_state);
  ASSERT_TRUE(set.ok()) << set.error().to_string();
  EXPECT_STREQ(set->source, "visionos");
  EXPECT_TRUE(set->is_hls);
  EXPECT_EQ(set->video_id, "M4gD1WSo5mA");
  EXPECT_EQ(set->caption_tracks.size(), 2u);
  ASSERT_FALSE(set->video_formats.empty());
  EXPECT_EQ(set->video_formats[0].mime_type, "application/vnd.apple.mpegurl");
  EXPECT_TRUE(set->audio_formats.empty());  // one named rendition in that playlist
  EXPECT_TRUE(set->muxed_formats.empty());

  auto reqs = player_requests();
  ASSERT_EQ(reqs.size(), 1u);
  const std::string ua =
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 15_7_3) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 "
      "Safari/605.1.15";
  // The body and the header below are both compared with this one text, so its length is pinned
  // separately.
  EXPECT_EQ(ua.size(), 116u);
  // Compared as text, so the order of the members counts as well as their values. The language and
  // region come from kGerman, and VIS is what the visitor-id route gave.
  EXPECT_EQ(reqs[0].body,
            R"({"videoId":"M4gD1WSo5mA","contentCheckOk":true,"racyCheckOk":true,"context":{"client":{)"
            R"("clientName":"VISIONOS","clientVersion":"1.02","deviceMake":"Apple","deviceModel":"RealityDevice17,1",)"
            R"("osName":"visionOS","osVersion":"26.5.23O471","userAgent":")" +
                ua + R"(","hl":"de","gl":"AT","visitorData":"VIS"}}})");
  EXPECT_EQ(reqs[0].query, "prettyPrint=false");
  EXPECT_EQ(reqs[0].header("User-Agent"), ua);
  EXPECT_EQ(reqs[0].header("X-YouTube-Client-Name"), "101");
  EXPECT_EQ(reqs[0].header("X-YouTube-Client-Version"), "1.02");
  EXPECT_EQ(reqs[0].header("Origin"), m_server.origin());
  EXPECT_EQ(reqs[0].header("X-Goog-Visitor-Id"), "VIS");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  // The visitor-id request speaks as the web client, in English, whatever the settings say.
  auto visitor = m_server.requests_to("/youtubei/v1/visitor_id");
  ASSERT_EQ(visitor.size(), 1u);
  EXPECT_EQ(visitor[0].body,
            R"({"context":{"client":{"clientName":"WEB","clientVersion":"2.20251120.01.00","hl":"en","gl":"US"}}})");
}

// Two cases that end differently. A playlist that can't be loaded still gives a successful set
// with its manifest address, while an answer without any manifest address is an error.
TEST_F(PlayerClientsTest, PlaylistFailuresAndMissingPlaylists) {
  m_server.on("GET", "/hls/master.m3u8", FakeResponse{404, "gone", "text/plain"});
  player_answers({visionos_answer()});
  auto set = hls_player_request("M4gD1WSo5mA", visionos_identity(), kGerman, m_state);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->is_hls);
  EXPECT_TRUE(set->hls_manifest_url.has_value());
  // A caller can't conclude from ok() that there are formats to choose from: here the manifest
  // address is the only thing left to play.
  EXPECT_TRUE(set->video_formats.empty() && set->audio_formats.empty() && set->muxed_formats.empty());

  player_answers({visionos_answer(false)});
  auto none = hls_player_request("M4gD1WSo5mA", visionos_identity(), kGerman, m_state);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().to_string(), "visionOS: no HLS manifest");
}

// The message falls back from the reason to the status and then to a fixed text. The HLS clients
// put their identity in front, Android VR returns the bare text.
TEST_F(PlayerClientsTest, RefusalsNameTheIdentityAndTheReason) {
  struct Case {
    std::string answer;
    const char* hls_error;
    const char* vr_error;
  } cases[] = {
      {test::read_fixture("innertube/player/player-visionos-unplayable-2026-06.json"),
       "visionOS: This video is not available", "This video is not available"},
      {R"({"playabilityStatus":{"status":"LOGIN_REQUIRED"}})", "visionOS: LOGIN_REQUIRED", "LOGIN_REQUIRED"},
      // Regression: an answer with neither reason nor status gave an empty message.
      {R"({"playabilityStatus":{}})", "visionOS: not playable", "not playable"},
  };
  for (const auto& c : cases) {
    // One answer is enough for both calls below, since the last one repeats.
    player_answers({c.answer});
    auto hls = hls_player_request("M4gD1WSo5mA", visionos_identity(), kGerman, m_state);
    ASSERT_FALSE(hls.ok());
    EXPECT_EQ(hls.error().to_string(), c.hls_error);
    auto vr = android_vr_player_request("M4gD1WSo5mA", kGerman, m_state);
    ASSERT_FALSE(vr.ok());
    EXPECT_EQ(vr.error().to_string(), c.vr_error);
  }
  m_server.on("POST", "/youtubei/v1/player", FakeResponse{500, "boom"});
  auto failed = android_vr_player_request("M4gD1WSo5mA", kGerman, m_state);
  ASSERT_FALSE(failed.ok());
  // rfind with position 0 can match only at the start, so this is a prefix test and leaves the
  // rest of the message open.
  EXPECT_EQ(failed.error().to_string().rfind("HTTP 500", 0), 0u);
}

TEST_F(PlayerClientsTest, AndroidVrSendsItsIdentityAndParsesTheAnswer) {
  visitor_answer("{}", 500);  // no visitor id: Android VR still sends the member and header, empty
  player_answers({test::read_fixture("innertube/player/player-tv-embedded-2024-07.json")});
  auto set = android_vr_player_request("rwcfPqbAx-0", kGerman, m_state);
  ASSERT_TRUE(set.ok()) << set.error().to_string();
  // The set is labelled "innertube", not after the Android VR identity. The resolver's tests use
  // the same label for it.
  EXPECT_STREQ(set->source, "innertube");
  EXPECT_FALSE(set->is_hls);
  EXPECT_EQ(set->video_formats.size(), 3u);
  auto reqs = player_requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body,
            R"({"videoId":"rwcfPqbAx-0","contentCheckOk":true,"racyCheckOk":true,"context":{"client":{)"
            R"("clientName":"ANDROID_VR","clientVersion":"1.65.10","deviceMake":"Oculus","deviceModel":"Quest 3",)"
            R"("androidSdkVersion":32,"osName":"Android","osVersion":"12L","hl":"de","gl":"AT","visitorData":""}}})");
  std::string ua = reqs[0].header("User-Agent");
  EXPECT_EQ(ua.size(), 116u);
  EXPECT_EQ(ua.rfind("com.google.android.apps.youtube.vr.oculus/1.65.10 ", 0), 0u);
  EXPECT_EQ(reqs[0].header("X-YouTube-Client-Name"), "28");
  EXPECT_FALSE(reqs[0].has_header("Origin"));

  // The fake server drops empty headers when it reads them; a raw origin shows the empty one.
  std::string answer = test::read_fixture("innertube/player/player-tv-embedded-2024-07.json");
  // Serves both steps from one handler: a target containing "/player" gets the recorded answer and
  // the visitor-id request gets "{}", which holds no id.
  test::TestUpstream raw([&](const test::UpstreamRequest& r) {
    test::UpstreamReply reply;
    reply.headers.emplace_back("Content-Type", "application/json");
    reply.body = r.target.find("/player") != std::string::npos ? answer : "{}";
    return reply;
  });
  {
    // Endpoints point at the raw origin only inside this block. Afterwards they are back on
    // m_server, which the last call of this test needs.
    ScopedEndpoints at_raw(endpoints_at(raw.origin()));
    // A new state holds no visitor id, so the call asks for one before it asks the player. That
    // fixes the player request at index 1.
    PlayerClientState fresh(m_clock);
    ASSERT_TRUE(android_vr_player_request("rwcfPqbAx-0", kGerman, fresh).ok());
  }
  auto raw_reqs = raw.requests();
  ASSERT_EQ(raw_reqs.size(), 2u);  // the visitor id (none in that answer), then the player
  // count() shows that the header was sent at all, the next line that its value was empty.
  EXPECT_EQ(raw_reqs[1].headers.count("x-goog-visitor-id"), 1u);
  EXPECT_EQ(raw_reqs[1].header("x-goog-visitor-id"), "");

  // A playable status without any streaming data is a success with empty lists, not an error.
  // Whoever takes the set has to check for formats.
  player_answers({R"({"playabilityStatus":{"status":"OK"}})"});
  auto bare = android_vr_player_request("rwcfPqbAx-0", kGerman, m_state);
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->video_formats.empty() && bare->muxed_formats.empty());
}

// The iOS identity doesn't use the visitor-id endpoint. It keeps the visitor data of an earlier
// answer in m_state and tries with and without it in turn.
TEST_F(PlayerClientsTest, IosAlternatesItsLearnedVisitorDataWithNone) {
  {
    // ios_visitor_data is guarded by ios_mutex. The plain reads further down come after the calls
    // have returned, when nothing else uses the state.
    std::lock_guard lock(m_state.ios_mutex);
    m_state.ios_visitor_data = "CACHED";
  }
  // No answer has a playlist, so each try fails and the full sequence of requests is seen.
  player_answers({visionos_answer(false)});
  auto set = hls_player_request("M4gD1WSo5mA", ios_identity(), kGerman, m_state);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().to_string(), "iOS: no HLS manifest");
  std::vector<std::string> sent;
  for (const auto& r : player_requests()) sent.push_back(sent_visitor(r));
  // Five tries: the cached text goes out on the first and third, and the last two both go without
  // it.
  EXPECT_EQ(sent, (std::vector<std::string>{"CACHED", "<none>", "CACHED", "<none>", "<none>"}));
  // The failed text is dropped, so the next call starts with a request that has no visitor data.
  EXPECT_EQ(m_state.ios_visitor_data, "");
  EXPECT_TRUE(m_server.requests_to("/youtubei/v1/visitor_id").empty());

  // An answer with a playlist to a request without visitor data teaches the cache its text.
  m_server.clear_requests();
  player_answers({visionos_answer(true, "LEARNED")});
  auto learned = hls_player_request("M4gD1WSo5mA", ios_identity(), kGerman, m_state);
  ASSERT_TRUE(learned.ok());
  EXPECT_STREQ(learned->source, "ios");
  EXPECT_EQ(m_state.ios_visitor_data, "LEARNED");
  auto reqs = player_requests();
  // The first try succeeds, so there are no further ones.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].header("X-YouTube-Client-Name"), "5");
  EXPECT_FALSE(reqs[0].has_header("X-Goog-Visitor-Id"));
  EXPECT_EQ(reqs[0].header("User-Agent").size(), 77u);
  player_answers({visionos_answer(true)});
  ASSERT_TRUE(hls_player_request("M4gD1WSo5mA", ios_identity(), kGerman, m_state).ok());
  // The learned text now goes out with the first request, and that request succeeds.
  EXPECT_EQ(sent_visitor(player_requests().back()), "LEARNED");
}

TEST_F(PlayerClientsTest, VisitorIdIsKeptForSixHours) {
  EXPECT_EQ(m_state.visitor_ids.get(), "VIS");
  // Six hours are 21'600 seconds. At 21'599 the id still comes from the cache, and one second
  // later it has expired.
  m_clock.advance(std::chrono::seconds(21'599));
  EXPECT_EQ(m_state.visitor_ids.get(), "VIS");
  EXPECT_EQ(m_server.requests_to("/youtubei/v1/visitor_id").size(), 1u);
  m_clock.advance(std::chrono::seconds(1));
  visitor_answer("{}", 503);  // a failed refresh keeps nothing new and gives nothing
  EXPECT_EQ(m_state.visitor_ids.get(), std::nullopt);
  visitor_answer(R"({"responseContext":{"visitorData":""}})");
  // An empty id from a good answer is a value and is cached, unlike the nullopt of a failure. The
  // second get() therefore sends nothing, and the three requests are the first, the failed and the
  // empty one.
  EXPECT_EQ(m_state.visitor_ids.get(), "");
  EXPECT_EQ(m_state.visitor_ids.get(), "");
  EXPECT_EQ(m_server.requests_to("/youtubei/v1/visitor_id").size(), 3u);

  // An empty visitor id: the HLS identities leave it out entirely.
  player_answers({visionos_answer()});
  ASSERT_TRUE(hls_player_request("M4gD1WSo5mA", visionos_identity(), kGerman, m_state).ok());
  EXPECT_EQ(sent_visitor(player_requests().back()), "<none>");
  EXPECT_FALSE(player_requests().back().has_header("X-Goog-Visitor-Id"));
}

}  // namespace
}  // namespace kelvarin
