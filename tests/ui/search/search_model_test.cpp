// The Search page's state and loads over a hand-run worker: numbered searches, stale first and next
// pages, paging and its failures, the next page's duplicate rule and the filter clicks.

#include "HomeFakes.h"
#include "ui/kit/ErrorText.h"
#include "ui/pages/search/SearchModel.h"
#include "ui/pages/search/SearchRules.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvarin::ui::search {
namespace {

using Kind = SearchResults::Kind;
using test::ids;
using test::video_item;
using test::videos;

Item playlist_item(std::string id) {
  PlaylistItem p;
  p.id = std::move(id);
  p.title = "A playlist";
  return p;
}

struct SearchModelTest : ::testing::Test {
  test::QueueWorker worker;
  ManualExecutor executor;
  struct Call {
    std::string query;
    SearchFilters filters;
  };
  std::vector<Call> searches;
  std::vector<std::string> next_calls;
  // The answer of every search by the filters' kind; next pages by token.
  std::map<uint8_t, Result<ItemPage>> answers;
  std::map<std::string, Result<ItemPage>> next_answers;
  int redraws = 0;

  SearchJobs jobs() {
    SearchJobs j;
    j.worker = &worker;
    j.executor = &executor;
    j.search = [this](std::string query, SearchFilters filters) {
      searches.push_back({query, filters});
      auto it = answers.find(filters.kind);
      return it == answers.end() ? Result<ItemPage>(Error("no answer")) : it->second;
    };
    j.next_page = [this](std::string token) {
      next_calls.push_back(token);
      auto it = next_answers.find(token);
      return it == next_answers.end() ? Result<ItemPage>(Error("no page")) : it->second;
    };
    return j;
  }
  std::unique_ptr<SearchModel> make(std::string query = "cats") {
    return std::make_unique<SearchModel>(std::move(query), jobs(), [this] { ++redraws; });
  }
  void run() {
    worker.run_all();
    executor.run_pending();
  }
  // The scroll-end check with the list at its end, then the deferred load.
  void reach_end(SearchModel& m) {
    m.check_load_more(5000, 800, 4200);
    executor.run_pending();
  }
};

// Regression: a search whose thread the system refused was dropped with a line in the log, and the
// page showed its spinner for ever. It fails as any search does, with the reason.
TEST_F(SearchModelTest, ASearchNoThreadCanRunIsShownAsFailed) {
  worker.refuse = true;
  auto m = make();
  executor.run_pending();
  EXPECT_EQ(m->results().kind, Kind::Error);
  EXPECT_EQ(m->results().error, "worker thread could not start");
  EXPECT_TRUE(searches.empty());
}

TEST_F(SearchModelTest, OnlyTheLatestSearchIsShownWhateverOrderTheAnswersArrive) {
  answers.insert_or_assign(0, ItemPage{videos(1, 3), "A"});
  answers.insert_or_assign(1, ItemPage{videos(10, 2), "B"});
  answers.insert_or_assign(2, ItemPage{videos(20, 2), "C"});
  auto m = make("the query");
  EXPECT_EQ(m->generation(), 1u);
  EXPECT_EQ(m->results().kind, Kind::Loading);
  m->choose(FilterField::Kind, 1);
  m->choose(FilterField::Kind, 2);
  ASSERT_EQ(worker.queued(), 3u);
  // The latest answer first, then the earlier ones: they change nothing, not even a redraw.
  worker.run_job(2);
  executor.run_pending();
  const int drawn = redraws;
  run();
  EXPECT_EQ(redraws, drawn);
  EXPECT_EQ(m->results().kind, Kind::Loaded);
  EXPECT_EQ(ids(m->results().items), ids(videos(20, 2)));
  EXPECT_EQ(m->continuation(), "C");
  // Every search sent the page's query, never changed, with its filters at the time (the jobs ran
  // latest first).
  ASSERT_EQ(searches.size(), 3u);
  for (const auto& call : searches) EXPECT_EQ(call.query, "the query");
  EXPECT_EQ(searches[0].filters.kind, 2);
  EXPECT_EQ(searches[1].filters, SearchFilters{});
  EXPECT_EQ(searches[2].filters.kind, 1);
}

TEST_F(SearchModelTest, ANextPageOfAnEarlierSearchNeverLandsInANewerList) {
  // Regression: a next page asked for before a filter change was appended to the new results.
  answers.insert_or_assign(0, ItemPage{videos(1, 2), "old"});
  answers.insert_or_assign(1, ItemPage{videos(50, 2), "new"});
  next_answers.insert_or_assign("old", ItemPage{videos(3, 2), "old-2"});
  next_answers.insert_or_assign("new", ItemPage{videos(60, 1), std::nullopt});
  auto m = make();
  run();
  reach_end(*m);
  ASSERT_EQ(worker.queued(), 1u);  // the next page of the first results, not yet answered
  m->choose(FilterField::Kind, 1);
  EXPECT_FALSE(m->loading_more());
  EXPECT_EQ(m->continuation(), std::nullopt);  // while loading, nothing asks for more of the old list
  reach_end(*m);
  EXPECT_EQ(worker.queued(), 2u);
  // The new results arrive first, then the old next page: that is dropped whole.
  worker.run_job(1);
  executor.run_pending();
  worker.run_job(0);
  executor.run_pending();
  EXPECT_EQ(ids(m->results().items), ids(videos(50, 2)));
  EXPECT_EQ(m->continuation(), "new");
  // Paging goes on from the new results' own token.
  reach_end(*m);
  run();
  EXPECT_EQ(next_calls, (std::vector<std::string>{"old", "new"}));
  EXPECT_EQ(ids(m->results().items), (std::vector<std::string>{test::vid(50), test::vid(51), test::vid(60)}));
}

TEST_F(SearchModelTest, NextPagesLeaveOutListedVideosButNotChannelsOrPlaylists) {
  answers.insert_or_assign(
      0, ItemPage{{video_item(1), video_item(2), test::channel_item("UCa"), playlist_item("PLa")}, "P2"});
  next_answers.insert_or_assign(
      "P2", ItemPage{{video_item(2), video_item(3), test::channel_item("UCa"), playlist_item("PLa"), video_item(3)},
                     std::nullopt});
  auto m = make();
  run();
  reach_end(*m);
  run();
  // The arriving page is not compared with itself: its repeated video stays.
  EXPECT_EQ(ids(m->results().items),
            (std::vector<std::string>{test::vid(1), test::vid(2), "-", "-", test::vid(3), "-", "-", test::vid(3)}));
  EXPECT_EQ(m->results().items.size(), 8u);
}

TEST_F(SearchModelTest, PagingFillsAShortWindowStopsAtTheLastPageAndOnFailure) {
  struct Case {
    const char* name;
    std::optional<std::string> first_token;
    bool next_fails;
    std::vector<std::string> requested;  // next pages asked for
    size_t shown;
  };
  const std::vector<Case> cases = {
      {"no token: never asks", std::nullopt, false, {}, 2},
      {"short list: pages until the last", "P1", false, {"P1", "P2"}, 6},
      {"a failing page ends paging quietly", "P1", true, {"P1"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    next_calls.clear();
    answers.insert_or_assign(0, ItemPage{videos(1, 2), c.first_token});
    next_answers.clear();
    if (!c.next_fails) {
      next_answers.insert_or_assign("P1", ItemPage{videos(3, 2), "P2"});
      next_answers.insert_or_assign("P2", ItemPage{videos(5, 2), std::nullopt});
    }
    auto m = make();
    run();
    // The list fits in the window: every drawing asks again until there is nothing more.
    for (int draw = 0; draw < 5; ++draw) {
      m->check_load_more(400, 800, 0);
      run();
    }
    EXPECT_EQ(next_calls, c.requested);
    EXPECT_EQ(m->results().kind, Kind::Loaded);
    EXPECT_EQ(m->results().items.size(), c.shown);
    EXPECT_FALSE(m->loading_more());
    EXPECT_EQ(m->continuation(), std::nullopt);
  }
  // Not near the end: nothing.
  next_calls.clear();
  answers.insert_or_assign(0, ItemPage{videos(1, 2), "P1"});
  auto m = make();
  run();
  m->check_load_more(5000, 800, 3299);  // 901 px before the end
  EXPECT_FALSE(m->loading_more());
  m->check_load_more(5000, 800, 3300);  // 900
  EXPECT_TRUE(m->loading_more());
  m->check_load_more(5000, 800, 3300);  // one next page at a time
  EXPECT_EQ(executor.pending(), 1u);
  // The page is closed before the deferred load and its answer: nothing happens.
  m.reset();
  run();
  EXPECT_TRUE(next_calls.empty());
}

TEST_F(SearchModelTest, AFailureReplacesTheListAndTheNextSearchTriesAgain) {
  answers.insert_or_assign(0, ItemPage{videos(1, 2), "T"});
  auto m = make();
  run();
  answers.insert_or_assign(3, Error("HTTP 503", Error("details")));
  m->choose(FilterField::Kind, 3);
  EXPECT_EQ(m->results().kind, Kind::Loading);
  run();
  EXPECT_EQ(m->results().kind, Kind::Error);
  EXPECT_EQ(m->results().error, "HTTP 503: details");
  EXPECT_EQ(m->continuation(), std::nullopt);
  m->check_load_more(0, 800, 0);
  EXPECT_FALSE(m->loading_more());
  // Closing the panel keeps the filters; the same tab searches again.
  m->toggle_filters_panel();
  m->toggle_filters_panel();
  EXPECT_EQ(m->filters().kind, 3);
  answers.insert_or_assign(3, ItemPage{videos(7, 1), std::nullopt});
  m->choose(FilterField::Kind, 3);
  run();
  EXPECT_EQ(ids(m->results().items), ids(videos(7, 1)));
}

// Regression: the page kept only a failure's outer message, so the friendly text saw a bare request
// line (read as no connection) or a context without the status under it.
TEST_F(SearchModelTest, AFailureIsKeptWholeForTheFriendlyText) {
  struct Case {
    Error failure;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {Error("POST http://127.0.0.1:9/youtubei/v1/search?prettyPrint=false",
             Error("SSL certificate problem: self-signed certificate")),
       friendly_error_text("SSL certificate problem: self-signed certificate")},
      {Error("POST http://127.0.0.1:9/youtubei/v1/search?prettyPrint=false", Error("Couldn't connect to server")),
       "Couldn't reach YouTube. Check your connection."},
      {Error("search", Error("HTTP 429: {\"error\": {}}")),
       "YouTube is rate limiting requests. Try again in a minute."},
  };
  for (const Case& c : cases) {
    answers.insert_or_assign(0, c.failure);
    auto m = make();
    run();
    ASSERT_EQ(m->results().kind, Kind::Error);
    EXPECT_EQ(m->results().error, c.failure.to_string());
    EXPECT_EQ(friendly_error_text(m->results().error), c.shown) << c.failure.to_string();
  }
}

TEST_F(SearchModelTest, FilterClicksStoreTheChoiceAndSearchAgain) {
  auto m = make();
  struct Click {
    const char* name;
    FilterField field;
    uint8_t option;  // a value option; 0xFF: a feature toggle
    uint8_t after;
  };
  const std::vector<Click> clicks = {
      {"Type: Movie", FilterField::Kind, 4, 4},
      {"Type: Movie again clears it", FilterField::Kind, 4, 0},
      {"4 - 20 minutes stores 3", FilterField::Duration, 3, 3},
      {"Over 20 minutes stores 2", FilterField::Duration, 2, 2},
      {"Relevance stores 0", FilterField::Sort, 0, 0},
      {"View count", FilterField::Sort, 3, 3},
      {"HD on", FilterField::Hd, 0xFF, 1},
      {"HD off", FilterField::Hd, 0xFF, 0},
  };
  uint64_t generation = m->generation();
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.name);
    if (c.option == 0xFF) m->toggle(c.field);
    else m->choose(c.field, option_click_value(c.option, filter_value(m->filters(), c.field)));
    EXPECT_EQ(filter_value(m->filters(), c.field), c.after);
    EXPECT_EQ(m->generation(), ++generation);
    EXPECT_EQ(m->results().kind, Kind::Loading);
  }
  run();
  ASSERT_EQ(searches.size(), clicks.size() + 1);
  EXPECT_EQ(searches.back().filters.sort, 3);
  EXPECT_EQ(searches.back().filters.duration, 2);
}

}  // namespace
}  // namespace kelvarin::ui::search
