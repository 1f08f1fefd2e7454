#include "api/services/DeArrow.h"
#include "api/services/Dislikes.h"

#include "ServiceTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>

namespace kelvarin {
namespace {

using test::FakeResponse;
using test::ServiceTest;

constexpr const char* kVideo = "dQw4w9WgXcQ";           // hash prefix 5f6b
constexpr const char* kBrandingPath = "/api/branding/5f6b";

class BrandingTest : public ServiceTest {
 protected:
  std::unique_ptr<BrandingCache> cache = std::make_unique<BrandingCache>();

  // The entry for kVideo when the server answers with this member for it.
  BrandingEntry fetch_with_member(const std::string& member) {
    server.on("GET", kBrandingPath,
              FakeResponse{200, fmt::format(R"({{"other000000":{{"titles":[]}},"{}":{}}})", kVideo, member)});
    return fetch_branding(kVideo, *cache);
  }
};

TEST_F(BrandingTest, ChoosesTheFirstQualifyingTitle) {
  struct Case {
    const char* titles;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {R"([{"title":"orig","original":true},{"title":"down","votes":-1},{"title":"  C>D  ","votes":0}])", "CD"},
      {R"([{"title":"locked but downvoted","locked":true,"votes":-5}])", "locked but downvoted"},
      {R"([{"title":"both","original":true,"locked":true},{"title":"next"}])", "next"},
      {R"([{"title":"no votes"}])", "no votes"},
      {R"([{"title":"fractional","votes":-2.5}])", "fractional"},
      {R"(["text first",{"title":"later"}])", std::nullopt},
      {R"([{"title":" >> > "}])", ""},                   // empty, not absent
      {R"([{"title":"\u3000wide\u00a0"}])", "wide"},      // Unicode white space is trimmed
      {R"([{"title":5}])", std::nullopt},
      {R"({"title":"not an array"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.titles);
    cache = std::make_unique<BrandingCache>();
    server.clear_requests();
    auto got = fetch_with_member(fmt::format(R"({{"titles":{},"thumbnails":[]}})", c.titles));
    ASSERT_TRUE(got.branding.has_value());
    EXPECT_EQ(got.branding->title, c.want);
  }
}

TEST_F(BrandingTest, ChoosesTheFirstThumbnailThatIsNotTheOriginal) {
  struct Case {
    const char* thumbnails;
    std::optional<double> want;
  };
  const Case cases[] = {
      {R"([{"original":true,"timestamp":5},{"timestamp":"7"},{"timestamp":9}])", std::nullopt},
      {R"([{"original":true,"timestamp":5},{"timestamp":12.25}])", 12.25},
      {R"([{"timestamp":3}])", 3.0},
      {R"([7,{"timestamp":3}])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.thumbnails);
    cache = std::make_unique<BrandingCache>();
    auto got = fetch_with_member(fmt::format(R"({{"thumbnails":{}}})", c.thumbnails));
    ASSERT_TRUE(got.branding.has_value());
    EXPECT_EQ(got.branding->thumbnail_timestamp, c.want);
  }
}

TEST_F(BrandingTest, AMemberThatIsNotAnObjectGivesEmptyBranding) {
  auto got = fetch_with_member("[1]");
  EXPECT_EQ(got, BrandingEntry{Branding{}});
}

TEST_F(BrandingTest, FailuresAreCachedAsNoBrandingAndNeverAskedAgain) {
  struct Case {
    const char* name;
    FakeResponse response;
  };
  const Case cases[] = {
      {"no member for the id", FakeResponse{200, R"({"other000000":{"titles":[]}})"}},
      {"404", FakeResponse{404, R"({"dQw4w9WgXcQ":{}})"}},
      {"not an object", FakeResponse{200, "[]"}},
      {"not json", FakeResponse{200, "{"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cache = std::make_unique<BrandingCache>();
    server.clear_requests();
    server.on("GET", kBrandingPath, c.response);
    EXPECT_EQ(fetch_branding(kVideo, *cache), BrandingEntry{});
    EXPECT_EQ(cache->get(kVideo), BrandingEntry{});
    EXPECT_EQ(fetch_branding(kVideo, *cache), BrandingEntry{});
    EXPECT_EQ(server.requests().size(), 1u);
  }
  // With nothing listening the outcome is the same.
  ScopedEndpoints gone(endpoints_at(dead_origin()));
  BrandingCache fresh;
  EXPECT_EQ(fetch_branding(kVideo, fresh), BrandingEntry{});
  EXPECT_EQ(fresh.size(), 1u);
}

TEST_F(BrandingTest, AFoundBrandingIsServedFromTheCache) {
  auto first = fetch_with_member(R"({"titles":[{"title":"Better"}],"thumbnails":[{"timestamp":4}]})");
  EXPECT_EQ(cache->get("unknown0000"), std::nullopt);
  EXPECT_EQ(cache->get(kVideo), first);
  EXPECT_EQ(fetch_branding(kVideo, *cache), first);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("Accept"), "application/json");
}

TEST(BrandingCacheLimit, ClearsEverythingOnceOverTheLimit) {
  BrandingCache cache;
  for (size_t i = 0; i < kBrandingCacheLimit - 1; ++i) cache.put(fmt::format("id{}", i), {});
  cache.put("id-full", {});  // 4,000 entries plus one: 4,001
  EXPECT_EQ(cache.size(), kBrandingCacheLimit);
  const BrandingEntry found{Branding{"t", 1}};
  cache.put("id-full", found);  // replacing still counts as an insertion
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.get("id-full"), found);
  EXPECT_EQ(cache.get("id0"), std::nullopt);
}

class DislikesTest : public ServiceTest {};

TEST_F(DislikesTest, ReadsCountsStrictlyAndRatingAsAnyNumber) {
  struct Case {
    const char* body;
    DislikeVotes want;
  };
  const Case cases[] = {
      {R"({"id":"x","likes":10,"dislikes":-1,"viewCount":3.5,"rating":4,"deleted":false})", {10, 0, 0, 4.0}},
      {R"({"likes":"10","dislikes":25,"viewCount":1000,"rating":3.25})", {0, 25, 1000, 3.25}},
      {R"([1])", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    server.on("GET", "/votes", FakeResponse{200, c.body});
    auto got = fetch_votes("dQw4w9WgXcQ");
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(*got, c.want);
  }
  EXPECT_EQ(server.requests().back().query, "videoId=dQw4w9WgXcQ");
}

TEST_F(DislikesTest, EncodesTheIdAndReportsFailures) {
  server.on("GET", "/votes", FakeResponse{400, "bad id"});
  auto got = fetch_votes("a&b=c");
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().to_string().starts_with("HTTP 400 ")) << got.error().to_string();
  EXPECT_EQ(server.requests().back().query, "videoId=a%26b%3Dc");

  server.on("GET", "/votes", FakeResponse{200, "<html>"});
  EXPECT_FALSE(fetch_votes("x").ok());
}

}  // namespace
}  // namespace kelvarin
