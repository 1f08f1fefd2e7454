/*
 * Tests the SponsorBlock client against a fake server: fetching segments, voting, reporting a
 * viewed segment and reading user statistics. The tests look at both ends of a call, the path,
 * query and body the server saw and the value built from its answer. Segments are asked for by the
 * start of the video id's hash, so the answer may hold other videos and has to be filtered. A
 * refusal is treated differently from call to call: an empty list for segments, an error for
 * votes, silence for the viewed report.
 */
#include "api/services/SponsorBlock.h"

#include "ServiceTest.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace kelvarin {
namespace {

using test::FakeResponse;
using test::ServiceTest;

// SHA-256("dQw4w9WgXcQ") begins 5f6b0b4e.
constexpr const char* kVideo = "dQw4w9WgXcQ";
constexpr const char* kPrefixPath = "/api/skipSegments/5f6b";
// Here the brackets and quotes are encoded but the commas are not, whereas the categories value
// has its commas as %2C. The request target is compared as exact text, so the difference matters.
constexpr const char* kActionTypes = "actionTypes=%5B%22skip%22,%22mute%22,%22poi%22,%22full%22%5D";

TEST(SponsorBlockHash, PrefixIsTheFirstTwoDigestBytesInLowercaseHex) {
  EXPECT_EQ(hash_prefix(kVideo), "5f6b");
  EXPECT_EQ(hash_prefix(""), "e3b0");
  const std::array<uint8_t, 3> digest{0xAB, 0x01, 0xFF};
  // A byte below 0x10 keeps its leading zero: 0xAB 0x01 gives ab01, not ab1, so two bytes make
  // four digits.
  EXPECT_EQ(hex_prefix(digest, 2), "ab01");
  EXPECT_EQ(hex_prefix(digest, 9), "ab01ff");  // a short digest gives what it has
}

class SkipSegmentsTest : public ServiceTest {};

TEST_F(SkipSegmentsTest, AsksByHashPrefixWithTheCategoriesAsAnEncodedJsonArray) {
  server.on("GET", kPrefixPath, FakeResponse{200, "[]"});
  auto got = fetch_skip_segments(kVideo, server.origin() + "//", {"sponsor", "selfpromo"});
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  // Trailing slashes of the server text are all removed, so the path joins cleanly.
  EXPECT_EQ(reqs[0].target, std::string(kPrefixPath) + "?categories=%5B%22sponsor%22%2C%22selfpromo%22%5D&" +
                                kActionTypes);
  EXPECT_EQ(reqs[0].header("Accept"), "application/json");
  EXPECT_EQ(reqs[0].target.find(kVideo), std::string::npos);  // the id itself never leaves
}

TEST_F(SkipSegmentsTest, CategoryKeysAreWrittenAsJsonStrings) {
  // A key holding a quote must stay one array element, not break out of it.
  server.on("GET", kPrefixPath, FakeResponse{200, "[]"});
  ASSERT_TRUE(fetch_skip_segments(kVideo, server.origin(), {"a\"b"}).ok());
  EXPECT_EQ(server.requests().at(0).param("categories"), R"(["a\"b"])");
}

TEST_F(SkipSegmentsTest, NoCategoriesMeansNoRequest) {
  auto got = fetch_skip_segments(kVideo, server.origin(), {});
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->empty());
  EXPECT_TRUE(server.requests().empty());
}

// The first object belongs to another video, as can happen when ids share a hash prefix, and is
// dropped whole. Within the asked video a segment needs an array of two numbers: [5], [5,"6"] and
// "5,6" fail this and are left out without spoiling the rest. The intro segment stays though only
// sponsor was asked for, so the answer is not filtered by category again.
TEST_F(SkipSegmentsTest, KeepsOnlyWellFormedSegmentsOfTheAskedVideoSortedStably) {
  server.on("GET", kPrefixPath, FakeResponse{200, R"([
    {"videoID":"other000000","segments":[{"category":"sponsor","segment":[1,2],"UUID":"X"}]},
    "not an object",
    {"videoID":"dQw4w9WgXcQ","segments":[
      {"category":"sponsor","actionType":"skip","segment":[30,40],"UUID":"C","videoDuration":300,"locked":0,"votes":3},
      {"category":"intro","actionType":"mute","segment":[10,12.5],"UUID":"A"},
      {"segment":[10.0,20]},
      {"category":"outro","segment":[5],"UUID":"one-element"},
      {"category":"outro","segment":[5,"6"],"UUID":"text-end"},
      {"category":"outro","segment":"5,6","UUID":"not-array"},
      7
    ]},
    {"videoID":"dQw4w9WgXcQ","segments":{"not":"an array"}}
  ])"});
  auto got = fetch_skip_segments(kVideo, server.origin(), {"sponsor"});
  ASSERT_TRUE(got.ok());
  std::vector<SkipSegment> want{
      {10, 12.5, "intro", "mute", "A"},
      {10, 20, "", "skip", ""},  // defaults: no category, "skip", no UUID
      {30, 40, "sponsor", "skip", "C"},
  };
  // Order is by start time, so C at 30 moves to the end although it came first. The two segments
  // at 10 keep the order of the answer.
  EXPECT_EQ(*got, want);
}

TEST_F(SkipSegmentsTest, RefusalsAndOddBodiesGiveAnEmptyList) {
  // This body would parse to one valid segment, so the empty result for 404 shows that the status
  // decides before the body does.
  const std::string array = R"([{"videoID":"dQw4w9WgXcQ","segments":[{"segment":[1,2]}]}])";
  struct Case {
    int status;
    std::string body;
  };
  const Case cases[] = {
      {404, array},  // 404 means "none", whatever the body says
      {500, R"({"message":"boom"})"},
      {200, R"({"videoID":"dQw4w9WgXcQ"})"},
      {200, "not json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.on("GET", kPrefixPath, FakeResponse{c.status, c.body});
    auto got = fetch_skip_segments(kVideo, server.origin(), {"sponsor"});
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_TRUE(got->empty());
  }
}

TEST_F(SkipSegmentsTest, TransportFailureIsAnError) {
  // Unlike a refusal, a server that could not be reached is reported as an error, so a caller can
  // tell no segments from no answer.
  auto got = fetch_skip_segments(kVideo, dead_origin(), {"sponsor"});
  EXPECT_FALSE(got.ok());
}

class SponsorBlockVoteTest : public ServiceTest {};

TEST_F(SponsorBlockVoteTest, PostsAnEmptyObjectWithEncodedIdsAndReadsTheStatus) {
  for (int status : {200, 204}) {
    SCOPED_TRACE(status);
    server.clear_requests();
    server.on("POST", "/api/voteOnSponsorTime", FakeResponse{status, ""});
    EXPECT_TRUE(sponsorblock_vote(server.origin() + "/", "uu id&x", "secret/id", 1).ok());
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query, "UUID=uu%20id%26x&userID=secret%2Fid&type=1");
    EXPECT_EQ(reqs[0].body, "{}");
  }
  server.on("POST", "/api/voteOnSponsorTime", FakeResponse{400, "bad"});
  auto refused = sponsorblock_vote(server.origin(), "u", "me", 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "server answered 400");
  EXPECT_EQ(server.requests().back().param("type"), "0");
}

TEST_F(SponsorBlockVoteTest, ErrorTextsNeverCarryThePrivateUserId) {
  const std::string secret = "0123456789secretuserid";
  auto vote = sponsorblock_vote(dead_origin(), "u", secret, 1);
  ASSERT_FALSE(vote.ok());
  // The user id travels in the query, so an error text that quoted the full URL would reveal it.
  // The path is still there to say which call failed.
  EXPECT_EQ(vote.error().to_string().find(secret), std::string::npos) << vote.error().to_string();
  EXPECT_NE(vote.error().to_string().find("/api/voteOnSponsorTime"), std::string::npos);

  auto stats = sponsorblock_user_info(dead_origin(), secret);
  ASSERT_FALSE(stats.ok());
  EXPECT_EQ(stats.error().to_string().find(secret), std::string::npos) << stats.error().to_string();
}

TEST_F(SponsorBlockVoteTest, ViewedPingSendsNullWithTheEncodedUuidAndNeverFails) {
  server.on("POST", "/api/viewedVideoSponsorTime", FakeResponse{500, "down"});
  sponsorblock_report_viewed(server.origin(), "a b");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].query, "UUID=a%20b");
  EXPECT_EQ(reqs[0].body, "null");
  // There is no result to inspect: returning normally after the 500 above and after a dead server
  // here is the check.
  sponsorblock_report_viewed(dead_origin(), "x");  // nothing to report, nothing thrown
}

class SponsorBlockUserTest : public ServiceTest {};

TEST_F(SponsorBlockUserTest, ReadsStatisticsLeniently) {
  struct Case {
    const char* body;
    SponsorBlockUserInfo want;
  };
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // Numbers are fitted to the unsigned fields: 7.9 is cut to 7, -3 becomes 0, and 1e30, beyond the
  // range of uint64_t, becomes its maximum. Values of the wrong type fall back to the default, so
  // a vip of 1 is false and a segmentCount of "7" is 0.
  const Case cases[] = {
      {R"({"userID":"abc","userName":"Ann","minutesSaved":12.5,"segmentCount":7.9,"viewCount":40,
           "warnings":1,"reputation":-0.5,"vip":true})",
       {"Ann", 7, 40, 12.5, -0.5, 1, true}},
      // The server echoes the id as the name of users without one.
      {R"({"userID":"abc","userName":"abc","segmentCount":-3,"viewCount":1e30,"vip":1})", {"", 0, max, 0, 0, 0, false}},
      {R"({"userName":5,"segmentCount":"7","minutesSaved":"3","warnings":null})", {}},
      {R"([1,2])", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.on("GET", "/api/userInfo", FakeResponse{200, c.body});
    auto got = sponsorblock_user_info(server.origin(), "abc");
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(*got, c.want);
  }
  EXPECT_EQ(server.requests().back().query, "userID=abc");
}

TEST_F(SponsorBlockUserTest, UnknownUserIsEmptyAndOtherRefusalsAreErrors) {
  server.on("GET", "/api/userInfo", FakeResponse{404, R"({"userName":"x"})"});
  // A 404 counts as a user the server does not know, and the name in the body is ignored. The plus
  // is sent as %2B because a raw + in a query is commonly read as a space.
  auto unknown = sponsorblock_user_info(server.origin(), "a+b");
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(*unknown, SponsorBlockUserInfo{});
  EXPECT_EQ(server.requests().back().query, "userID=a%2Bb");

  server.on("GET", "/api/userInfo", FakeResponse{500, R"({"userName":"x"})"});
  auto failed = sponsorblock_user_info(server.origin(), "a");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().to_string(), "server answered 500");
}

}  // namespace
}  // namespace kelvarin
