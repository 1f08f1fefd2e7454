// The Home page's state and loads over a hand-run worker: request numbers, the cached first screen
// and its scroll rule, paging and its failures.

#include "HomeFakes.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/home/HomeModel.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvarin::ui::home {
namespace {

using Kind = HomeFeedState::Kind;
using test::ids;
using test::videos;

struct HomeModelTest : ::testing::Test {
  test::QueueWorker worker;
  ManualExecutor executor;
  ManualClock clock{1'800'000'000};
  std::atomic<bool> tried{false};
  std::optional<std::string> row;  // the "home_cache" row
  std::vector<int64_t> feed_calls;
  std::vector<std::string> next_calls;
  std::vector<std::string> marks;
  // Answers by category / token; a category may also be answered by the test through `pending`.
  std::map<int64_t, Result<ItemPage>> feed_answers;
  std::map<std::string, Result<ItemPage>> next_answers;
  int redraws = 0;
  int resets = 0;
  double scroll = 0;

  HomeServices services() {
    HomeServices s;
    s.worker = &worker;
    s.executor = &executor;
    s.build_feed = [this](int64_t category) {
      feed_calls.push_back(category);
      auto it = feed_answers.find(category);
      return it == feed_answers.end() ? Result<ItemPage>(Error("no answer")) : it->second;
    };
    s.next_page = [this](std::string token) {
      next_calls.push_back(token);
      auto it = next_answers.find(token);
      return it == next_answers.end() ? Result<ItemPage>(Error("no page")) : it->second;
    };
    s.cache.get = [this] { return row; };
    s.cache.set = [this](const std::string& text) { row = text; };
    s.cache.source = [] { return std::string_view("local"); };
    s.cache.clock = &clock;
    s.cache.tried = &tried;
    s.mark = [this](std::string_view label) { marks.emplace_back(label); };
    return s;
  }

  std::unique_ptr<HomeModel> make(int64_t category = kHomeCategory) {
    return std::make_unique<HomeModel>(
        category, services(), [this] { ++redraws; }, [this] { ++resets; }, [this] { return scroll; });
  }

  void run() {
    worker.run_all();
    executor.run_pending();
  }
};

TEST_F(HomeModelTest, OnlyTheLatestLoadIsApplied) {
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 3), "A"});
  feed_answers.insert_or_assign(3, ItemPage{videos(10, 2), "B"});
  auto page = make();
  EXPECT_EQ(page->generation(), 1u);
  page->select_category(3);
  page->select_category(3);
  EXPECT_EQ(page->feed().kind, Kind::Loading);
  ASSERT_EQ(worker.queued(), 3u);
  // The newest answer first, then the older ones: these are dropped.
  worker.run_job(2);
  executor.run_pending();
  run();
  EXPECT_EQ(page->feed().kind, Kind::Items);
  EXPECT_EQ(ids(*page->feed().items), ids(videos(10, 2)));
  EXPECT_EQ(page->continuation(), "B");
  EXPECT_EQ(marks.size(), 1u);
  // The dropped Home answer was not written to the cache either.
  EXPECT_FALSE(row.has_value());
  EXPECT_EQ(resets, 3);
}

TEST_F(HomeModelTest, HomeAnswersWriteTheCacheAndErrorsShowTheirOwnMessage) {
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 3), std::nullopt});
  auto page = make();
  run();
  ASSERT_TRUE(row.has_value());
  EXPECT_NE(row->find(test::vid(3)), std::string::npos);

  // An empty answer is an empty list and leaves the row alone.
  const std::string before = *row;
  feed_answers.insert_or_assign(0, ItemPage{});
  page->load();
  run();
  EXPECT_EQ(page->feed().kind, Kind::Items);
  EXPECT_TRUE(page->feed().items->empty());
  EXPECT_EQ(*row, before);

  feed_answers.insert_or_assign(0, Error("HTTP 503", Error("connection details")));
  page->load();
  run();
  EXPECT_EQ(page->feed().kind, Kind::Error);
  EXPECT_EQ(page->feed().error, "HTTP 503: connection details");  // whole, for the friendly text

  // Explore never touches the cache.
  row.reset();
  feed_answers.insert_or_assign(2, ItemPage{videos(5, 2), std::nullopt});
  page->select_category(2);
  run();
  EXPECT_FALSE(row.has_value());
}

TEST_F(HomeModelTest, CachedFirstScreenAndTheScrollRule) {
  struct Case {
    const char* name;
    double scroll;
    bool fresh_fails;
    std::vector<std::string> shown;
    std::optional<std::string> token;
  };
  const std::vector<std::string> cached = ids(videos(100, 2));
  const std::vector<std::string> fresh = ids(videos(1, 3));
  const std::vector<Case> cases = {
      {"not scrolled", 0, false, fresh, "F"},
      {"scrolled exactly 40 px", 40, false, fresh, "F"},
      {"scrolled 41 px", 41, false, cached, "F"},
      {"fresh feed fails", 0, true, cached, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tried = false;
    row = home_cache_text(videos(100, 2), "local", clock.unix_seconds());
    feed_answers.insert_or_assign(
        0, c.fresh_fails ? Result<ItemPage>(Error("offline")) : Result<ItemPage>(ItemPage{videos(1, 3), "F"}));
    auto page = make();
    ASSERT_EQ(page->feed().kind, Kind::Items);  // at once, before the feed
    EXPECT_EQ(ids(*page->feed().items), cached);
    scroll = c.scroll;
    run();
    EXPECT_EQ(page->feed().kind, Kind::Items);
    EXPECT_EQ(ids(*page->feed().items), c.shown);
    EXPECT_EQ(page->continuation(), c.token);
    scroll = 0;
  }
  // The next page lands below the kept cached screen; the fresh answer went to the row.
  tried = false;
  row = home_cache_text(videos(100, 2), "local", clock.unix_seconds());
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 3), "F"});
  next_answers.insert_or_assign("F", ItemPage{videos(50, 2), std::nullopt});
  auto page = make();
  scroll = 41;
  run();
  EXPECT_NE(row->find(test::vid(1)), std::string::npos);
  page->set_loading_more(true);
  page->load_more();
  run();
  EXPECT_EQ(ids(*page->feed().items),
            (std::vector<std::string>{test::vid(100), test::vid(101), test::vid(50), test::vid(51)}));
  EXPECT_FALSE(page->loading_more());
  EXPECT_EQ(page->continuation(), std::nullopt);

  // Later Home loads in the process no longer look at the row.
  page->load();
  EXPECT_EQ(page->feed().kind, Kind::Loading);
}

TEST_F(HomeModelTest, PagingAppendsStopsOnFailureAndDropsStaleAnswers) {
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 2), "P1"});
  next_answers.insert_or_assign("P1", ItemPage{videos(3, 2), "P2"});
  auto page = make();
  run();
  // The view holds the list; appending copies it, so the view's list does not change.
  const SharedItems held = page->feed().items;
  page->load_more();
  run();
  EXPECT_EQ(held->size(), 2u);
  EXPECT_EQ(page->feed().items->size(), 4u);
  EXPECT_EQ(page->continuation(), "P2");
  // Held by no one else, the list grows in place.
  const std::vector<Item>* address = page->feed().items.get();
  next_answers.insert_or_assign("P2", ItemPage{videos(5, 1), "P3"});
  page->load_more();
  run();
  EXPECT_EQ(page->feed().items.get(), address);
  EXPECT_EQ(page->feed().items->size(), 5u);

  // A failing page ends paging quietly.
  page->set_loading_more(true);
  page->load_more();
  run();
  EXPECT_EQ(page->feed().items->size(), 5u);
  EXPECT_EQ(page->continuation(), std::nullopt);
  EXPECT_FALSE(page->loading_more());

  // Without a token nothing starts and the flag is cleared.
  page->set_loading_more(true);
  page->load_more();
  EXPECT_EQ(worker.queued(), 0u);
  EXPECT_FALSE(page->loading_more());

  // A next page that arrives after a chip was chosen is dropped.
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 2), "P1"});
  page->load();
  run();
  page->load_more();
  page->select_category(0);
  EXPECT_FALSE(page->loading_more());
  worker.run_job(0);  // the next page
  executor.run_pending();
  EXPECT_EQ(page->feed().kind, Kind::Loading);
  run();
  EXPECT_EQ(page->feed().items->size(), 2u);
}

TEST_F(HomeModelTest, LoadMoreRunsAfterTheDrawOnceNearTheEnd) {
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 30), "P1"});
  next_answers.insert_or_assign("P1", ItemPage{videos(40, 10), std::nullopt});
  auto page = make();
  run();
  page->check_load_more(5000, 1000, 3099);
  EXPECT_FALSE(page->loading_more());
  page->check_load_more(5000, 1000, 3100);
  EXPECT_TRUE(page->loading_more());
  EXPECT_EQ(worker.queued(), 0u);  // deferred until after the draw
  page->check_load_more(5000, 1000, 3200);
  executor.run_pending();
  EXPECT_EQ(worker.queued(), 1u);  // one next-page load in flight, however often the test ran
  run();
  EXPECT_EQ(next_calls, std::vector<std::string>{"P1"});
  EXPECT_EQ(page->feed().items->size(), 40u);

  // A page closed before its answer drops it.
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 3), "X"});
  page->load();
  page.reset();
  run();
}

TEST_F(HomeModelTest, RowsChangeFromTheFirstDifferentRow) {
  feed_answers.insert_or_assign(0, ItemPage{videos(1, 20), "P1"});
  next_answers.insert_or_assign("P1", ItemPage{videos(100, 20), std::nullopt});
  auto page = make();
  run();
  RowLayout l;
  l.columns = 4;
  l.rem = 16;
  RowsChange c = page->update_rows(FilterRules{}, {}, l, 300);
  EXPECT_TRUE(c.changed);
  EXPECT_TRUE(c.remeasure_all);  // the first draw of the feed
  EXPECT_EQ(c.new_count, 5u);
  EXPECT_FALSE(page->update_rows(FilterRules{}, {}, l, 300).changed);

  page->set_loading_more(true);
  c = page->update_rows(FilterRules{}, {}, l, 300);
  EXPECT_EQ(c.first, 4u);  // the old last row loses its end gap, the loading row comes
  EXPECT_FALSE(c.remeasure_all);
  page->load_more();
  run();
  c = page->update_rows(FilterRules{}, {}, l, 300);
  EXPECT_EQ(c.first, 4u);
  EXPECT_EQ(c.old_count, 6u);
  EXPECT_EQ(c.new_count, 10u);

  // Another card width measures every row again.
  c = page->update_rows(FilterRules{}, {}, l, 280);
  EXPECT_TRUE(c.remeasure_all);
  EXPECT_EQ(page->rows_card_width(), 280);
}

}  // namespace
}  // namespace kelvarin::ui::home
