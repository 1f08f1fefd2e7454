// The shared paging of lists as tables: how long a list keeps asking for next pages when the server
// answers pages that add nothing, or hands the same token back, for thousands of pages; the pages
// of an earlier list dropped; a list whose page is put away asking for nothing; and the stop rule
// of the lists that keep their token elsewhere.
#include "ui/cards/ListPaging.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelvarin::ui {
namespace {

// A list that fits its viewport: every drawing is near the end.
constexpr double kContent = 400, kViewport = 800, kScroll = 0;

struct Server {
  std::string name;
  // The answer to the n-th next page (from 0), asked with `token`: its token and the entries it adds.
  std::function<std::pair<std::optional<std::string>, size_t>(int n, const std::string& token)> answer;
  int want_requests;  // next pages asked for before the list stops on its own
  bool want_ended;    // and whether it then says "No more results"
};

// Draws the list again and again, as the page does after every answer, until it stops asking or
// far more pages than any list needs were asked for.
int requests_until_it_stops(ListPaging& paging, const Server& server, int limit) {
  int requests = 0;
  for (int draw = 0; draw < limit * 2 && requests < limit; ++draw) {
    if (!paging.near_end(kContent, kViewport, kScroll)) continue;
    const std::optional<std::string> token = paging.next_token();
    if (!token) continue;
    auto [next, added] = server.answer(requests++, *token);
    if (!paging.finish_more(paging.generation())) continue;
    paging.next_page(std::move(next), added);
  }
  return requests;
}

TEST(ListPaging, AListStopsAskingOnPagesThatAddNothingOrGiveItsTokenBack) {
  const int kLimit = 5000;
  const auto fresh = [](int n) { return std::optional<std::string>("t" + std::to_string(n + 1)); };
  const Server servers[] = {
      {"endless empty pages, a new token each",
       [&](int n, const std::string&) {
         return std::pair{fresh(n), size_t{0}};
       },
       ListPaging::kEmptyPagesInARow, true},
      {"the same token back every time",
       [](int, const std::string& t) {
         return std::pair{std::optional(t), size_t{5}};
       },
       1, true},
      {"the same token back with nothing added",
       [](int, const std::string& t) {
         return std::pair{std::optional(t), size_t{0}};
       },
       1, true},
      {"a full page now and then between empty ones: the run starts again after each",
       [&](int n, const std::string&) {
         if (n >= 2000) return std::pair{std::optional<std::string>(), size_t{0}};
         return std::pair{fresh(n), size_t{n % ListPaging::kEmptyPagesInARow == 2 ? 1u : 0u}};
       },
       2001, false},
      {"1,000 pages that each add a row, then the last page",
       [&](int n, const std::string&) {
         return std::pair{n < 999 ? fresh(n) : std::nullopt, size_t{1}};
       },
       1000, false},
      {"an empty last page without a token",
       [](int, const std::string&) {
         return std::pair{std::optional<std::string>(), size_t{0}};
       },
       1, false},
      {"a token that comes back two pages later is still a new one",
       [](int n, const std::string&) {
         return std::pair{n < 3000 ? std::optional<std::string>(n % 2 ? "a" : "b") : std::nullopt, size_t{1}};
       },
       3001, false},
  };
  for (const Server& server : servers) {
    SCOPED_TRACE(server.name);
    ListPaging paging;
    paging.restart();
    paging.set_continuation("t0");
    EXPECT_EQ(requests_until_it_stops(paging, server, kLimit), server.want_requests);
    EXPECT_FALSE(paging.continuation());
    EXPECT_FALSE(paging.loading_more());
    EXPECT_EQ(paging.ended(), server.want_ended);
    // However often it is drawn afterwards, it asks for nothing more.
    EXPECT_EQ(requests_until_it_stops(paging, server, kLimit), 0);
  }
}

TEST(ListPaging, ANewListCountsAfreshAndDropsTheEarlierListsPages) {
  ListPaging paging;
  paging.restart();
  paging.set_continuation("a");
  for (int i = 0; i < ListPaging::kEmptyPagesInARow - 1; ++i) {
    ASSERT_TRUE(paging.near_end(kContent, kViewport, kScroll));
    ASSERT_TRUE(paging.next_token());
    ASSERT_TRUE(paging.finish_more(paging.generation()));
    paging.next_page("a" + std::to_string(i), 0);
  }
  // A page of the earlier list is in flight when the list starts again.
  ASSERT_TRUE(paging.near_end(kContent, kViewport, kScroll));
  const uint64_t earlier = paging.generation();
  ASSERT_TRUE(paging.next_token());
  const uint64_t now = paging.restart();
  paging.set_continuation("b");
  EXPECT_FALSE(paging.finish_more(earlier));
  EXPECT_FALSE(paging.ended());
  // The new list has its own run of empty pages.
  int requests = 0;
  while (paging.near_end(kContent, kViewport, kScroll)) {
    ASSERT_TRUE(paging.next_token());
    ASSERT_TRUE(paging.finish_more(now));
    paging.next_page("b" + std::to_string(++requests), 0);
  }
  EXPECT_EQ(requests, ListPaging::kEmptyPagesInARow);
  EXPECT_TRUE(paging.ended());
}

TEST(ListPaging, APageThatIsNotShownAsksForNothingUntilShownAgain) {
  ListPaging paging;
  paging.restart();
  paging.set_continuation("a");
  paging.set_shown(false);
  for (int draw = 0; draw < 3000; ++draw) ASSERT_FALSE(paging.near_end(kContent, kViewport, kScroll));
  EXPECT_FALSE(paging.loading_more());

  // A load deferred while the page was shown, run after it was put away, starts nothing.
  paging.set_shown(true);
  ASSERT_TRUE(paging.near_end(kContent, kViewport, kScroll));
  paging.set_shown(false);
  EXPECT_FALSE(paging.next_token());
  EXPECT_FALSE(paging.loading_more());
  EXPECT_EQ(paging.continuation(), "a");  // kept for when it is shown again

  paging.set_shown(true);
  ASSERT_TRUE(paging.near_end(kContent, kViewport, kScroll));
  EXPECT_EQ(paging.next_token(), "a");
}

TEST(PagingStop, TheRuleOfListsThatKeepTheirTokenElsewhere) {
  struct Page {
    std::optional<std::string> token;
    size_t added;
    bool stops;
  };
  struct Case {
    const char* name;
    std::vector<Page> pages;  // each asked with "t<its place>"
  } cases[] = {
      {"empty pages, new tokens", {{"t1", 0, false}, {"t2", 0, false}, {"t3", 0, true}}},
      {"a page with entries starts the run again",
       {{"t1", 0, false}, {"t2", 0, false}, {"t3", 4, false}, {"t4", 0, false}, {"t5", 0, false}, {"t6", 0, true}}},
      {"its own token back", {{"t1", 3, false}, {"t1", 3, true}}},
      {"a last page never stops it by the rule", {{"t1", 0, false}, {"t2", 0, false}, {std::nullopt, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagingStop stop;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      stop.asked("t" + std::to_string(i));
      EXPECT_EQ(stop.stops(c.pages[i].token, c.pages[i].added), c.pages[i].stops) << "page " << i;
    }
    EXPECT_EQ(stop.ended(), c.pages.back().stops);
    stop.reset();
    EXPECT_FALSE(stop.ended());
  }
}

}  // namespace
}  // namespace kelvarin::ui
