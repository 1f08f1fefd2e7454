#include "api/services/Suggestions.h"

#include "Fixtures.h"
#include "ServiceTest.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::ServiceTest;

using Strings = std::vector<std::string>;

class SuggestionsTest : public ServiceTest {
 protected:
  // Routes /complete/search by the client parameter: YouTube's own service and the general one.
  void answer(FakeResponse youtube, FakeResponse general) {
    server.on("GET", "/complete/search",
              [youtube, general](const FakeRequest& r) { return r.param("client") == "youtube" ? youtube : general; });
  }
  std::vector<FakeRequest> asked(const std::string& client) const {
    std::vector<FakeRequest> out;
    for (auto& r : server.requests())
      if (r.param("client") == client) out.push_back(r);
    return out;
  }
};

TEST_F(SuggestionsTest, ReadsTheRecordedWrappedAnswer) {
  answer(FakeResponse{200, test::read_fixture("innertube/suggestions/suggestqueries-hello-jsonp-2022-11.jsonp"),
                      "text/javascript"},
         FakeResponse{500, ""});
  auto got = fetch_search_suggestions("hello", "en", "DE");
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  ASSERT_EQ(got->size(), 14u);
  EXPECT_EQ(got->front(), "hello");
  EXPECT_EQ(got->at(1), "hello adele");
  EXPECT_EQ(got->back(), "hello everybody my name is markiplier");
  EXPECT_TRUE(asked("firefox").empty());
  // The whole query is compared, so the order of the parameters is pinned too: hl comes from the
  // second argument, gl from the third.
  EXPECT_EQ(asked("youtube").at(0).query, "client=youtube&ds=yt&hl=en&gl=DE&q=hello");
}

TEST_F(SuggestionsTest, ReadsTheRecordedPlainAnswerToo) {
  // Bug: a plain JSON answer (the service's form since 2023) has no wrapper, so every suggestion was
  // thrown away and the general service asked instead.
  answer(FakeResponse{200, test::read_fixture("innertube/suggestions/suggestqueries-hello-2026-01.json")},
         FakeResponse{200, R"(["hello",["from the fallback"]])"});
  auto got = fetch_search_suggestions("hello", "en", "DE");
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  ASSERT_EQ(got->size(), 14u);
  EXPECT_EQ(got->front(), "hello");
  EXPECT_EQ(got->at(8),
            "hello song for k\xC4\xB1"
            "ds");
  EXPECT_EQ(got->back(), "hello there");
  EXPECT_TRUE(asked("firefox").empty());

  // Parentheses inside plain suggestions are not taken for a wrapper.
  answer(FakeResponse{200, R"js(["q",[["live (2024)",0],["b) c (d",0]],{}])js"}, FakeResponse{500, ""});
  got = fetch_search_suggestions("q", "en", "DE");
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(*got, (Strings{"live (2024)", "b) c (d"}));
}

TEST_F(SuggestionsTest, RowsGiveTheirFirstTextAndTheWrapperEndsAtTheLastParenthesis) {
  answer(FakeResponse{200,
                      R"js(window.google.ac.h(["q",[["a (live)",0],"plain",[],[5,"x"],{"k":1},["b",0,[512]]],{}]))js"},
         FakeResponse{500, ""});
  auto got = fetch_search_suggestions("q", "en", "US");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, (Strings{"a (live)", "plain", "b"}));
}

TEST_F(SuggestionsTest, FallsBackWhenTheFirstServiceGivesNothingUsable) {
  const FakeResponse general{200, R"(["hello",["hello world",3,"hello kitty",null]])"};
  struct Case {
    const char* name;
    FakeResponse youtube;
  };
  // The 503 case has a body that would parse, which shows that the status is judged before the
  // content.
  const Case cases[] = {
      {"plain JSON with no suggestion", FakeResponse{200, R"(["hello",[],{"k":1}])"}},
      {"plain JSON of another shape", FakeResponse{200, R"({"hello":["x"]})"}},
      {"empty suggestion array", FakeResponse{200, R"(f(["q",[],{}]))"}},
      {"second element not an array", FakeResponse{200, R"(f(["q","x"]))"}},
      {"wrapper does not parse", FakeResponse{200, "f([)"}},
      {"closing before opening", FakeResponse{200, ")x("}},
      {"server error", FakeResponse{503, R"(f(["q",["never read"]]))"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the log would still hold the requests of earlier cases and the count of one
    // below would fail from the second case on.
    server.clear_requests();
    answer(c.youtube, general);
    auto got = fetch_search_suggestions("hello", "en", "US");
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(*got, (Strings{"hello world", "hello kitty"}));
    ASSERT_EQ(asked("firefox").size(), 1u);
    EXPECT_EQ(asked("firefox")[0].query, "client=firefox&ds=yt&hl=en&gl=US&q=hello");
  }
}

TEST_F(SuggestionsTest, AnEmptyOrOddFallbackIsAnEmptyListAndItsFailureAnError) {
  for (const char* body : {R"(["q",[]])", R"({"q":1})", R"(["q"])"}) {
    SCOPED_TRACE(body);
    // The first reply parses but is empty, so the result comes from the general service. An answer
    // without suggestions is a success with an empty list there, whatever its shape.
    answer(FakeResponse{200, "f([\"q\",[]])"}, FakeResponse{200, body});
    auto got = fetch_search_suggestions("q", "en", "US");
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got->empty());
  }
  // When both services fail, the error reported is that of the general one: 429, not 500.
  answer(FakeResponse{500, ""}, FakeResponse{429, "slow down"});
  auto failed = fetch_search_suggestions("q", "en", "US");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().to_string().starts_with("HTTP 429 ")) << failed.error().to_string();
}

TEST_F(SuggestionsTest, EncodesTheTypedTextAndTheLocale) {
  answer(FakeResponse{200, R"(f(["x",["ok"]]))"}, FakeResponse{500, ""});
  ASSERT_TRUE(fetch_search_suggestions("café au&lait", "pt BR", "a&b").ok());
  // Each UTF-8 byte is escaped on its own, so é becomes %C3%A9. An unescaped & in the text or
  // region would start a new parameter.
  EXPECT_EQ(asked("youtube").at(0).query, "client=youtube&ds=yt&hl=pt%20BR&gl=a%26b&q=caf%C3%A9%20au%26lait");
}

}  // namespace
}  // namespace kelvarin
