// The Channel page's state and loads over a hand-run worker: the first load and its tabs, the
// followed channel's stored name, tab and search loads with their numbers, stale next pages, and
// paging.

#include "HomeFakes.h"
#include "SettingsKeys.h"
#include "ui/pages/channel/ChannelModel.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvarin::ui::channel {
namespace {

using HKind = ChannelHeader::Kind;
using CKind = ChannelContent::Kind;
using test::ids;
using test::videos;

// Builds a tab whose title and key are the same text. With no params given, the tab asks for the
// channel's default page, which the fixture's tab job looks up under "-".
ChannelTab tab(std::string key, std::optional<std::string> params = std::nullopt) {
  ChannelTab t;
  // Copied before the next line moves key away; the other way round the title would be taken from
  // a moved-from string.
  t.title = key;
  t.key = std::move(key);
  t.params = std::move(params);
  return t;
}

// A successful answer with a fixed channel. Its id, "UCchan", is the one make() opens the page
// with, so a test that needs a differing id has to overwrite it. A token of nullopt means there is
// no next page to ask for.
ChannelInfo info(std::vector<ChannelTab> tabs, std::vector<Item> items, std::optional<std::string> token) {
  ChannelInfo i;
  i.channel.id = "UCchan";
  i.channel.name = "The Channel";
  i.channel.avatar = "https://yt3.example/a.jpg";
  i.tabs = std::move(tabs);
  i.page = ItemPage{std::move(items), std::move(token)};
  return i;
}

std::vector<std::string> keys(const std::vector<ChannelTab>& tabs) {
  std::vector<std::string> out;
  for (const auto& t : tabs) out.push_back(t.key);
  return out;
}

// Nothing here runs by itself: a load waits in worker until the test runs it, and its result waits
// in executor until that is run too. This lets a test look at the state between asking and
// answering, and have answers arrive out of order. The job functions read the answer fields when
// they run, so a test sets an answer before running the job, not necessarily before asking.
struct ChannelModelTest : ::testing::Test {
  test::QueueWorker worker;
  ManualExecutor executor;
  std::shared_ptr<const Settings> settings = default_settings_snapshot();
  // Starts as a failure, so a test that builds a model without setting this gets the error state
  // and not an empty channel.
  Result<ChannelInfo> first{Error("no answer")};
  std::map<std::string, Result<ChannelInfo>> tab_answers;  // by params ("-" for none)
  std::map<std::string, Result<ItemPage>> search_answers;  // by query
  std::map<std::string, Result<ItemPage>> next_answers;    // by token
  // Filled when a job runs, not when it is queued, so the order here is the order of running.
  std::vector<std::string> calls;
  bool subscribed = false;
  std::vector<ChannelItem> updated;
  int redraws = 0;

  // The jobs point back into the fixture, so a model must not outlive it; the tests keep theirs in
  // locals. A key with no prepared answer gives an Error, which makes a request for the wrong tab,
  // query or token show up as a failed load.
  ChannelJobs jobs() {
    ChannelJobs j;
    j.worker = &worker;
    j.executor = &executor;
    j.first_page = [this](std::string id) {
      calls.push_back("first " + id);
      return first;
    };
    j.tab = [this](std::string id, std::optional<std::string> params) {
      const std::string p = params.value_or("-");
      calls.push_back("tab " + id + " " + p);
      auto it = tab_answers.find(p);
      return it == tab_answers.end() ? Result<ChannelInfo>(Error("no tab")) : it->second;
    };
    j.search = [this](std::string id, std::string query) {
      calls.push_back("search " + id + " [" + query + "]");
      auto it = search_answers.find(query);
      return it == search_answers.end() ? Result<ItemPage>(Error("no results")) : it->second;
    };
    j.next_page = [this](std::string token) {
      calls.push_back("next " + token);
      auto it = next_answers.find(token);
      return it == next_answers.end() ? Result<ItemPage>(Error("no page")) : it->second;
    };
    j.is_subscribed = [this](const std::string&) { return subscribed; };
    j.update_subscription = [this](const ChannelItem& c) { updated.push_back(c); };
    // Hands out whatever snapshot the fixture holds at the time of the call, so a test can replace
    // settings and then make a new model.
    j.settings = [this] { return settings; };
    return j;
  }
  std::unique_ptr<ChannelModel> make() {
    return std::make_unique<ChannelModel>("UCchan", jobs(), [this] { ++redraws; });
  }
  // The worker goes first because its jobs produce the results that the executor then delivers to
  // the model.
  void run() {
    worker.run_all();
    executor.run_pending();
  }
  // A model past its first load. Community is dropped from the five tabs, which leaves featured 0,
  // videos 1, shorts 2 and playlists 3, with Videos selected, three videos listed and "T1" as the
  // next token. Tests that select by number rely on this order.
  std::unique_ptr<ChannelModel> loaded() {
    first = info({tab("featured"), tab("videos", "V"), tab("shorts", "S"), tab("community", "C"), tab("playlists")},
                 videos(1, 3), "T1");
    auto m = make();
    run();
    return m;
  }
  // Leaves the worker alone, so the next-page job stays queued and the test decides when it is
  // answered.
  void reach_end(ChannelModel& m) {
    m.check_load_more(3000, 800, 1400);
    executor.run_pending();
  }
};

TEST_F(ChannelModelTest, TheFirstLoadChoosesTheTabsAndTheVideosTab) {
  struct Case {
    const char* name;
    std::vector<ChannelTab> tabs;
    bool hide_shorts;
    std::vector<std::string> kept;
    // An index into the kept tabs, not the given ones: with Shorts hidden, {shorts, videos}
    // becomes {videos} and Videos moves from 1 to 0. It is 0 as well when no tab is left.
    size_t selected;
  };
  const std::vector<Case> cases = {
      {"kept in order, the unknown dropped, Videos selected",
       {tab("featured"), tab("videos"), tab("shorts"), tab("community"), tab("store"), tab("streams")},
       false,
       {"featured", "videos", "shorts", "streams"},
       1},
      {"hide_shorts drops the Shorts tab", {tab("shorts"), tab("videos")}, true, {"videos"}, 0},
      {"no Videos tab: the first one", {tab("featured"), tab("playlists")}, false, {"featured", "playlists"}, 0},
      {"every tab dropped", {tab("community"), tab("about")}, false, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings = test::settings_with(c.hide_shorts ? R"({"hide_shorts": true})" : "{}");
    first = info(c.tabs, videos(1, 2), "T");
    auto m = make();
    // No job has run yet, so this is the state the constructor leaves.
    EXPECT_EQ(m->header().kind, HKind::Loading);
    EXPECT_EQ(m->content().kind, CKind::Loading);
    run();
    ASSERT_EQ(m->header().kind, HKind::Loaded);
    EXPECT_EQ(keys(m->header().tabs), c.kept);
    EXPECT_EQ(m->selected_tab(), c.selected);
    // Holds for the case without tabs too: the list comes from the first answer's page and does
    // not depend on a tab being there.
    EXPECT_EQ(m->content().kind, CKind::Items);
    EXPECT_EQ(ids(m->content().items), ids(videos(1, 2)));
    EXPECT_EQ(m->continuation(), "T");
    EXPECT_EQ(m->header().channel.name, "The Channel");
  }
  EXPECT_EQ(calls.front(), "first UCchan");
}

TEST_F(ChannelModelTest, AFollowedChannelKeepsItsStoredNameCurrentAndAFailedLoadShowsItsError) {
  first = info({tab("videos")}, {}, std::nullopt);
  first->channel.id = "UCsomethingElse";  // the answer's own id: the page's channel is updated
  auto m = make();
  run();
  EXPECT_TRUE(updated.empty());  // not followed

  subscribed = true;
  // The name is brought up to date by a first load, so a new model is needed to see the changed
  // subscription.
  m = make();
  run();
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0].id, "UCchan");
  EXPECT_EQ(updated[0].name, "The Channel");
  EXPECT_EQ(updated[0].avatar, "https://yt3.example/a.jpg");

  first = Error("HTTP 404");
  m = make();
  run();
  EXPECT_EQ(m->header().kind, HKind::Error);
  EXPECT_EQ(m->header().error, "HTTP 404");
  // A failed first load is reported by the header alone; the content never leaves its initial
  // state.
  EXPECT_EQ(m->content().kind, CKind::Loading);
  // Without a loaded header there are no tabs to select and no box to search in.
  m->select_tab(0);
  m->submit_search("x");
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ChannelModelTest, TabsReloadFromTheirFirstPageAndOnlyTheLatestAnswerCounts) {
  auto m = loaded();
  ChannelInfo shorts = info({tab("ignored")}, videos(20, 2), "S2");
  shorts.channel.name = "Not the header";
  tab_answers.insert_or_assign("S", shorts);
  tab_answers.insert_or_assign("-", info({}, videos(30, 1), std::nullopt));
  tab_answers.insert_or_assign("V", info({}, videos(40, 1), std::nullopt));

  ASSERT_EQ(m->header().tabs.size(), 4u);  // featured, videos, shorts, playlists
  m->select_tab(4);                        // past the tabs
  // An index equal to the number of tabs is already out of range and must queue nothing.
  EXPECT_EQ(worker.queued(), 0u);
  m->select_tab(2);
  m->select_tab(3);  // no params: the default page
  // The old list and its token go at the click, not when the answer comes, so the old token cannot
  // be used for the new tab.
  EXPECT_EQ(m->content().kind, CKind::Loading);
  EXPECT_EQ(m->continuation(), std::nullopt);
  EXPECT_EQ(m->selected_tab(), 3u);
  // The second click's answer first, then the first's: dropped.
  worker.run_job(1);
  // The worker held Shorts as job 0 and Playlists as job 1. Delivering job 1 by itself puts the
  // Playlists answer in place before the older job has run; run() below then brings in the late
  // Shorts answer.
  executor.run_pending();
  run();
  EXPECT_EQ(ids(m->content().items), ids(videos(30, 1)));
  EXPECT_EQ(m->header().channel.name, "The Channel");
  // The Playlists answer carried an empty tab list, so four tabs here means a tab's answer
  // replaces only the content.
  EXPECT_EQ(m->header().tabs.size(), 4u);
  // The selected tab again: a reload from its first page.
  m->select_tab(3);
  EXPECT_EQ(m->content().kind, CKind::Loading);
  run();
  // (in the order the jobs ran)
  EXPECT_EQ(calls, (std::vector<std::string>{"first UCchan", "tab UCchan -", "tab UCchan S", "tab UCchan -"}));

  // The inner Error is the cause of the outer one; the page shows both, joined as "HTTP 500:
  // backend error".
  tab_answers.insert_or_assign("V", Error("HTTP 500", Error("backend error")));
  m->select_tab(1);
  run();
  EXPECT_EQ(m->content().kind, CKind::Error);
  EXPECT_EQ(m->content().error, "HTTP 500: backend error");
  EXPECT_EQ(m->header().kind, HKind::Loaded);
}

TEST_F(ChannelModelTest, SearchingInsideTheChannel) {
  auto m = loaded();
  // The key keeps its spaces: a query trimmed on the way to the job would look up "cats", find
  // nothing and fail with "no results".
  search_answers.insert_or_assign("  cats ", ItemPage{videos(50, 2), "Q2"});
  m->submit_search("");
  m->submit_search(" \t ");
  EXPECT_EQ(worker.queued(), 0u);
  m->submit_search("  cats ");
  EXPECT_EQ(m->search_query(), "  cats ");
  EXPECT_EQ(m->selected_tab(), 1u);  // kept; drawn unselected while the search is active
  run();
  EXPECT_EQ(calls.back(), "search UCchan [  cats ]");
  EXPECT_EQ(ids(m->content().items), ids(videos(50, 2)));
  EXPECT_EQ(m->continuation(), "Q2");
  // An empty box leaves the active search as it is; a tab ends it, also the tab selected before.
  m->submit_search(" ");
  EXPECT_EQ(m->search_query(), "  cats ");
  tab_answers.insert_or_assign("V", info({}, videos(1, 1), std::nullopt));
  m->select_tab(1);
  // The search ends at the click, before the tab's answer has arrived.
  EXPECT_EQ(m->search_query(), std::nullopt);
  run();
  EXPECT_EQ(calls.back(), "tab UCchan V");
}

TEST_F(ChannelModelTest, NextPagesFillTheChannelAndStopOnFailure) {
  auto m = loaded();
  // The name decides: an entry without one gets the page channel's name and id, while one that
  // names its channel keeps both.
  VideoItem bare = test::video(9);
  bare.channel_name.clear();
  VideoItem own = test::video(10);
  own.channel_name = "Guest";
  own.channel_id = "UCguest";
  next_answers.insert_or_assign("T1", ItemPage{{bare, own}, "T2"});
  reach_end(*m);
  EXPECT_TRUE(m->loading_more());
  reach_end(*m);  // one at a time
  EXPECT_EQ(worker.queued(), 1u);
  run();
  EXPECT_FALSE(m->loading_more());
  // Three from the first load and two appended, so the new entries are at 3 and 4.
  ASSERT_EQ(m->content().items.size(), 5u);
  const VideoItem* filled = as_video(m->content().items[3]);
  EXPECT_EQ(filled->channel_name, "The Channel");
  EXPECT_EQ(filled->channel_id, "UCchan");
  const VideoItem* kept = as_video(m->content().items[4]);
  EXPECT_EQ(kept->channel_name, "Guest");
  EXPECT_EQ(kept->channel_id, "UCguest");
  // "T2" fails: paging stops, the list stays.
  reach_end(*m);
  // next_answers has no "T2", so this job returns the "no page" error. The token is then cleared,
  // and reaching the end again has nothing to ask with.
  run();
  EXPECT_EQ(m->continuation(), std::nullopt);
  EXPECT_EQ(m->content().items.size(), 5u);
  reach_end(*m);
  EXPECT_FALSE(m->loading_more());
  // load_more without a token only ends the load in flight.
  m->load_more();
  EXPECT_FALSE(m->loading_more());
  EXPECT_EQ(worker.queued(), 0u);
}

TEST_F(ChannelModelTest, ANextPageOfAnEarlierTabOrSearchIsDropped) {
  // Regression: a next page asked for before a tab change was appended to the new tab's list and
  // its token replaced the new one.
  auto m = loaded();
  next_answers.insert_or_assign("T1", ItemPage{videos(90, 2), "stale"});
  tab_answers.insert_or_assign("S", info({}, videos(20, 2), "S2"));
  search_answers.insert_or_assign("q", ItemPage{videos(60, 1), "Q2"});
  for (int change = 0; change < 2; ++change) {
    SCOPED_TRACE(change == 0 ? "tab" : "search");
    if (change == 1) {
      // The second round starts where the first ended, on the Shorts list with token "S2", so its
      // next page is asked for by "S2" and no longer by "T1".
      next_answers.insert_or_assign("S2", ItemPage{videos(91, 1), "stale"});
    }
    reach_end(*m);
    // Makes sure the next page is job 0, so that the tab or search load queued below becomes job
    // 1.
    ASSERT_EQ(worker.queued(), 1u);
    if (change == 0) m->select_tab(2);
    else m->search("q");
    worker.run_job(1);  // the new list
    executor.run_pending();
    worker.run_job(0);  // the earlier list's next page
    executor.run_pending();
    EXPECT_EQ(ids(m->content().items), change == 0 ? ids(videos(20, 2)) : ids(videos(60, 1)));
    EXPECT_EQ(m->continuation(), change == 0 ? "S2" : "Q2");
    // The dropped answer must not leave the model waiting, or no further page could be loaded.
    EXPECT_FALSE(m->loading_more());
  }
}

}  // namespace
}  // namespace kelvarin::ui::channel
