// The community-service jobs: which failures become empty results and which errors reach the page,
// through the fake service hosts.

#include "api/services/ServiceJobs.h"
#include "core/Worker.h"

#include "ServiceTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <utility>

namespace kelvarin {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::ServiceTest;

// The server of ServiceTest answers by method and path. Setting an answer for the same pair again
// replaces the earlier one, which is how a test turns a working service into a failing one.
class ServiceJobs : public ServiceTest {};

TEST_F(ServiceJobs, SuggestionsAreTheServicesListOrEmptyWhenBothFail) {
  server.on("GET", "/complete/search", FakeResponse{200, R"(f(["kel",["kelvin","kelp"]]))"});
  EXPECT_EQ(suggestions_job("kel", "en", "US"), (std::vector<std::string>{"kelvin", "kelp"}));

  server.on("GET", "/complete/search", FakeResponse{503, "down"});
  EXPECT_TRUE(suggestions_job("kel", "en", "US").empty());
  EXPECT_EQ(server.requests_to("/complete/search").size(), 3u) << "the fallback service was asked too";
}

// The language and region are the ones the caller gives, whatever the process's settings say (the
// fixture's are the defaults, English and US).
TEST_F(ServiceJobs, SuggestionsSpeakTheGivenLocale) {
  server.on("GET", "/complete/search", FakeResponse{200, R"(f(["x",["ok"]]))"});
  for (const auto& [hl, gl] : {std::pair{"de", "AT"}, std::pair{"fr", "CA"}}) {
    SCOPED_TRACE(hl);
    server.clear_requests();
    EXPECT_EQ(suggestions_job("x", hl, gl), std::vector<std::string>{"ok"});
    const auto asked = server.requests_to("/complete/search");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().param("hl"), hl);
    EXPECT_EQ(asked.front().param("gl"), gl);
  }
}

TEST_F(ServiceJobs, BrandingIsFoundOrNone) {
  // The process-wide cache keeps every id it saw, so each case uses an id of its own.
  const std::string found = "svcjobbrnd1";
  const std::string failing = "svcjobbrnd2";
  server.on("GET", "/api/branding/" + hash_prefix(found),
            FakeResponse{200, "{\"" + found + R"(":{"titles":[{"title":"Better"}],"thumbnails":[{"timestamp":4}]}})"});
  server.on("GET", "/api/branding/" + hash_prefix(failing), FakeResponse{500, "down"});

  auto branding = branding_job(found);
  ASSERT_TRUE(branding.has_value());
  EXPECT_EQ(branding->title, "Better");
  EXPECT_EQ(branding->thumbnail_timestamp, 4.0);
  EXPECT_EQ(branding_job(failing), std::nullopt);
}

TEST_F(ServiceJobs, DislikeVotesPassTheErrorOnOrDropIt) {
  server.on("GET", "/votes", FakeResponse{200, R"({"likes":10,"dislikes":2,"viewCount":300,"rating":4.5})"});
  const DislikeVotes want{10, 2, 300, 4.5};
  auto votes = dislike_votes_job("dQw4w9WgXcQ");
  ASSERT_TRUE(votes.ok()) << votes.error().to_string();
  EXPECT_EQ(*votes, want);
  // The optional job reads the same answer but turns a failure into nullopt, while
  // dislike_votes_job keeps the error text for its caller.
  EXPECT_EQ(dislike_votes_optional_job("dQw4w9WgXcQ"), want);

  server.on("GET", "/votes", FakeResponse{400, "bad id"});
  auto failed = dislike_votes_job("x");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().to_string().starts_with("HTTP 400 ")) << failed.error().to_string();
  EXPECT_EQ(dislike_votes_optional_job("x"), std::nullopt);
}

TEST_F(ServiceJobs, SkipSegmentsAskForTheCategoriesThatAreNotOff) {
  const std::string prefix_path = "/api/skipSegments/" + hash_prefix("dQw4w9WgXcQ");
  server.on("GET", prefix_path, FakeResponse{200, R"([{"videoID":"dQw4w9WgXcQ","segments":[
      {"category":"sponsor","segment":[1,2],"UUID":"A"}]}])"});
  const SbActionMap actions{{"sponsor", "skip"}, {"intro", "off"}, {"outro", "ask"}, {"filler", "show"}};
  auto segments = skip_segments_job("dQw4w9WgXcQ", server.origin(), actions);
  EXPECT_EQ(segments, (std::vector<SkipSegment>{{1, 2, "sponsor", "skip", "A"}}));
  ASSERT_EQ(server.requests().size(), 1u);
  // In the map's order, without the one that is off.
  EXPECT_EQ(server.requests()[0].param("categories"), R"(["filler","outro","sponsor"])");
}

TEST_F(ServiceJobs, SkipSegmentsAreEmptyWhenEverythingIsOffOrTheServerFails) {
  server.on("GET", "/api/skipSegments/" + hash_prefix("dQw4w9WgXcQ"), FakeResponse{200, "[]"});
  const SbActionMap all_off{{"sponsor", "off"}, {"intro", "off"}};
  EXPECT_TRUE(skip_segments_job("dQw4w9WgXcQ", server.origin(), all_off).empty());
  EXPECT_TRUE(skip_segments_job("dQw4w9WgXcQ", server.origin(), {}).empty());
  EXPECT_TRUE(server.requests().empty());

  EXPECT_TRUE(skip_segments_job("dQw4w9WgXcQ", dead_origin(), {{"sponsor", "skip"}}).empty());
}

TEST_F(ServiceJobs, VotesAndUserStatisticsPassTheirErrorsOn) {
  server.on("POST", "/api/voteOnSponsorTime", FakeResponse{200, ""});
  EXPECT_TRUE(sponsorblock_vote_job(server.origin(), "seg", "me", 1).ok());
  EXPECT_EQ(server.requests().back().query, "UUID=seg&userID=me&type=1");
  server.on("POST", "/api/voteOnSponsorTime", FakeResponse{403, "no"});
  auto refused = sponsorblock_vote_job(server.origin(), "seg", "me", 0);
  ASSERT_FALSE(refused.ok());
  // The error names the status only; neither the user id nor the server's body is in it.
  EXPECT_EQ(refused.error().to_string(), "server answered 403");

  server.on("GET", "/api/userInfo", FakeResponse{200, R"({"userName":"alice","segmentCount":3})"});
  auto info = sponsorblock_user_job(server.origin(), "me");
  ASSERT_TRUE(info.ok()) << info.error().to_string();
  EXPECT_EQ(info->user_name, "alice");
  EXPECT_EQ(info->segment_count, 3u);
  server.on("GET", "/api/userInfo", FakeResponse{500, "down"});
  auto failed = sponsorblock_user_job(server.origin(), "me");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "server answered 500");
}

TEST_F(ServiceJobs, ViewedPingRunsOnItsOwnThread) {
  // The server holds its answer until the job has returned, which a job that waited for it never would.
  // The bounds only keep a broken job from hanging the test; nothing here is timed.
  auto release = std::make_shared<std::promise<void>>();
  auto arrived = std::make_shared<std::promise<std::pair<std::string, bool>>>();
  auto released = release->get_future().share();
  auto answered = arrived->get_future();
  server.on("POST", "/api/viewedVideoSponsorTime", [released, arrived](const FakeRequest& r) {
    const bool in_time = released.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    arrived->set_value({r.query, in_time});
    return FakeResponse{200, ""};
  });
  sponsorblock_viewed_job(server.origin(), "seg 1");
  release->set_value();
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto [query, returned_first] = answered.get();
  EXPECT_EQ(query, "UUID=seg%201");
  EXPECT_TRUE(returned_first) << "the job waited for the server";
  // The job still reads the answer on the pool's thread, which must be done before the program ends.
  EXPECT_TRUE(wait_for_thread_worker_jobs(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace kelvarin
