// The History page's model over a real library file: a long history read in pages as the list nears
// its end, searched, changed elsewhere, entries removed and the history cleared after the
// confirmation; the account's history page by page with its removals; the past searches.
#include "LibraryFixture.h"

#include "store/History.h"
#include "ui/pages/history/HistoryModel.h"
#include "ui/pages/history/HistoryPage.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace kelvarin::ui::history {
namespace {

using library::LibraryRow;
using library::LibraryRows;
using test::lib_video;

struct HistoryModelTest : ::testing::Test, test::LibraryFixture {
  // Counts the model's change notices. It is declared before the model and so outlives it, which
  // keeps the callback's `this` usable for as long as the model lives.
  int changes = 0;
  std::unique_ptr<HistoryModel> model;

  void open() {
    model = std::make_unique<HistoryModel>(services(), [this] { ++changes; });
    settle();
  }
  // `n` entries one minute apart, the first one newest, in one batch.
  void record(int n, int first = 0) {
    ASSERT_TRUE(store->batch([&](StoreBatch& b) -> Status {
      // Counts down so that the highest number is recorded first and v0 last, at the latest time.
      // This is why the list, newest first, reads v0, v1, v2.
      for (int i = n - 1; i >= 0; --i) {
        clock.advance(std::chrono::seconds(60));
        // Every tenth title and every seventh channel name contains "music" in some case. Of
        // 50,000 entries that is 5,000 plus 7,143, less the 715 that have both: 11,428 matches,
        // far more than a search reads at once.
        KEL_TRY_STATUS(b.record_history(lib_video(fmt::format("v{}", first + i),
                                                  i % 10 == 0 ? fmt::format("Music night {}", i) : "A talk",
                                                  i % 7 == 0 ? "The MUSIC channel" : "Talks")));
      }
      return Status();
    }));
  }
  // The video ids in shown order, without the day headings, so the tests do not depend on how many
  // days the entries fall on.
  std::vector<std::string> video_rows() const {
    std::vector<std::string> out;
    for (const LibraryRow& r : model->rows())
      if (r.kind == kVideoRow) out.push_back(r.key);
    return out;
  }
  // The list scrolled to its end (content taller than the view).
  void scroll_to_end() {
    // 10,000 less the view's 800 is 9,200, the last offset there is. One call asks for one page at
    // most, and settle() lets it arrive before the next.
    model->list_moved({10'000, 800, 9'200});
    settle();
  }
  void fits_in_view() {
    // Content of 400 in a view of 800 cannot scroll, which counts as being at the end and asks for
    // more if there is more.
    model->list_moved({400, 800, 0});
    settle();
  }
};

TEST_F(HistoryModelTest, ALongHistoryPagesInAndStopsAtItsEnd) {
  record(50'000);
  open();
  EXPECT_EQ(model->local_entries().size(), 100u);
  EXPECT_EQ(model->local_entries().front().video.id, "v0") << "newest first";
  EXPECT_TRUE(model->local_has_more());
  model->list_moved({10'000, 800, 0});  // far from the end
  settle();
  EXPECT_EQ(model->local_entries().size(), 100u);
  // Two pages of 100 on top of the first: 100, 200, 300.
  scroll_to_end();
  scroll_to_end();
  EXPECT_EQ(model->local_entries().size(), 300u);
  EXPECT_EQ(model->local_entries()[299].video.id, "v299");
  // The rows: one heading for each day and a row per entry under it.
  const auto rows = model->rows();
  ASSERT_EQ(rows.front().kind, kDayRow);
  EXPECT_EQ(rows.front().text, day_label(model->local_entries().front().watched_at));
  EXPECT_EQ(video_rows().size(), 300u);

  // A search reads from the top as far as the list had been read.
  model->set_query("MUSIC");
  settle();
  for (const auto& e : model->local_entries())
    EXPECT_TRUE(e.video.title.starts_with("Music") || e.video.channel_name == "The MUSIC channel") << e.video.id;
  EXPECT_EQ(model->local_entries().size(), 300u);
  model->set_query("nothing like it");
  settle();
  EXPECT_TRUE(model->local_entries().empty());
  // A search that finds nothing and a history with nothing in it have different titles; the second
  // is checked after the clearing in a later test.
  EXPECT_EQ(model->status(), (HistoryStatus{HistoryStatus::Kind::Block, "history", "No matches", "", false}));
  model->set_query("");
  settle();
}

// The page after the shown ones is read ahead: at the list's end the page object draws it at once,
// before the list's next frame, with no read in between, page after page to the end of a long history, each page as
// rows added after the ones drawn (a day heading once where a day goes on over a page's end); a change of the history
// meanwhile drops the page read ahead for one read from the top as far as the list was read, and the end then goes on
// from it with nothing missed or twice.
TEST_F(HistoryModelTest, TheListsEndDrawsItsNextPageWithoutWaitingForARead) {
  record(10'050);
  HistoryPage page(services());
  settle();
  QCoreApplication::sendPostedEvents();  // the page's draw
  LibraryRows& rows = *page.rows();
  ASSERT_EQ(page.model().local_entries().size(), 100u);
  std::vector<std::pair<int, int>> inserted;
  int other_changes = 0;
  QObject::connect(&rows, &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
  QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, [&] { ++other_changes; });
  QObject::connect(&rows, &QAbstractItemModel::rowsMoved, [&] { ++other_changes; });
  QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++other_changes; });
  QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++other_changes; });

  size_t pages = 1;
  while (page.model().local_has_more()) {
    const int before = rows.count();
    const size_t entries = page.model().local_entries().size();
    page.listMoved(10'000, 800, 9'200);  // no job of the worker runs, nor a turn of the event loop
    ASSERT_EQ(page.model().local_entries().size(), std::min<size_t>(entries + 100, 10'050)) << "page " << pages;
    ASSERT_EQ(inserted.size(), pages) << "page " << pages;
    EXPECT_EQ(inserted.back(), std::make_pair(before, rows.count() - 1)) << "page " << pages;
    settle();  // the read of the page after it
    QCoreApplication::sendPostedEvents();
    ++pages;
  }
  EXPECT_EQ(pages, 101u);
  EXPECT_EQ(other_changes, 0) << "no row drawn before changed";
  std::vector<LibraryRow> expected;
  std::string day;
  for (const HistoryEntry& e : page.model().local_entries()) {
    if (day_label(e.watched_at) != day) {
      day = day_label(e.watched_at);
      expected.push_back(LibraryRow{kDayRow, {}, day, {}, 0, false});
    }
    expected.push_back(LibraryRow{kVideoRow, e.video.id, {}, {Item(e.video)}, 0, false});
  }
  ASSERT_GT(expected.size(), 10'050u + 5) << "days go on over pages' ends";
  EXPECT_EQ(rows.rows(), expected);
  EXPECT_EQ(page.model().local_entries().back().video.id, "v10049");
  page.listMoved(10'000, 800, 9'200);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(worker.pending(), 0u) << "nothing more to read";

  // A video watched elsewhere while the page after the shown ones waits.
  HistoryPage fresh_page(services());
  settle();
  ASSERT_EQ(fresh_page.model().local_entries().size(), 100u);
  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(store->record_history(lib_video("fresh")));
  settle();
  QCoreApplication::sendPostedEvents();
  fresh_page.listMoved(10'000, 800, 9'200);
  settle();
  QCoreApplication::sendPostedEvents();
  std::vector<std::string> ids;
  for (const auto& e : fresh_page.model().local_entries()) ids.push_back(e.video.id);
  ASSERT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.front(), "fresh");
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "no entry twice";
  const auto all = store->history_page("", std::nullopt, 200);
  ASSERT_TRUE(all);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], all->entries[i].video.id) << i;
  int drawn_videos = 0;
  for (const LibraryRow& r : fresh_page.rows()->rows()) drawn_videos += r.kind == kVideoRow;
  EXPECT_EQ(drawn_videos, 200);
}

TEST_F(HistoryModelTest, AShortListReadsOnlyOnce) {
  record(30);
  open();
  EXPECT_EQ(model->local_entries().size(), 30u);
  EXPECT_FALSE(model->local_has_more());
  // Regression: a list shorter than its view raised its limit by 100 on every frame, and read again.
  for (int frame = 0; frame < 5; ++frame) {
    // No settle() follows, on purpose: a read asked for by this frame would still be waiting in
    // the worker's queue, where the next line looks for it.
    model->list_moved({400, 800, 0});
    EXPECT_EQ(worker.pending(), 0u) << "frame " << frame;
  }
}

TEST_F(HistoryModelTest, AVideoRecordedWithoutItsLengthShowsTheLengthItsEntryKeeps) {
  // A video opened by a link is recorded before the player knows its length; its entry's duration,
  // saved with the progress, is the card's length then, and a length the video has is kept.
  struct Case {
    const char* id;
    std::optional<std::string> recorded;
    bool live;
    double duration;
    std::optional<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"linked", std::nullopt, false, 754.6, "12:34"},         // the whole seconds of the entry's
      {"known", "3:00", false, 754, "3:00"},                   // the video's own
      {"unknown", std::nullopt, false, 0, std::nullopt},       // no length anywhere
      {"live", std::nullopt, true, 3600, std::nullopt},        // a stream shows none
      {"long", std::nullopt, false, 3 * 3600 + 5, "3:00:05"},  // hours
  };
  for (const Case& c : cases) {
    VideoItem v = lib_video(c.id, c.id);
    v.duration_text = c.recorded;
    v.is_live = c.live;
    ASSERT_TRUE(store->record_history(v));
    if (c.duration > 0) {
      ASSERT_TRUE(store->update_history_progress(c.id, 10, c.duration));
    }
  }
  open();
  std::map<std::string, std::optional<std::string>> shown;
  for (const LibraryRow& r : model->rows()) {
    if (r.kind == kVideoRow) shown[r.key] = as_video(r.items.front())->duration_text;
  }
  for (const Case& c : cases) {
    EXPECT_EQ(shown.at(c.id), c.shown) << c.id;
  }
}

TEST_F(HistoryModelTest, ChangesElsewhereShowAndActionsChangeTheStore) {
  record(3);
  open();
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"v0", "v1", "v2"}));
  // A video watched while the page is open, through the store alone.
  clock.advance(std::chrono::seconds(60));
  ASSERT_TRUE(store->record_history(lib_video("fresh")));
  settle();
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"fresh", "v0", "v1", "v2"}));

  watched.insert("v1");
  model->remove_local("v1");
  settle();
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"fresh", "v0", "v2"}));
  EXPECT_FALSE(store->history_progress("v1").has_value()) << "the row is gone from the file";
  EXPECT_FALSE(watched.contains("v1")) << "and its resume position";

  watched.insert("v0");
  model->ask_clear_history();
  EXPECT_EQ(dialog_title(), "Clear watch history?");
  EXPECT_EQ(dialog_message(), "All watch history on this device and resume positions will be deleted.");
  shell->dialog.reset();  // cancelled
  settle();
  EXPECT_EQ(store->list_history("", kNoLimit)->size(), 3u);
  model->ask_clear_history();
  confirm();
  settle();
  EXPECT_TRUE(store->list_history("", kNoLimit)->empty());
  EXPECT_TRUE(watched.empty());
  EXPECT_EQ(model->status(),
            (HistoryStatus{HistoryStatus::Kind::Block, "history", "Your watch history is empty", "", false}));

  EXPECT_TRUE(model->history_enabled());
  model->toggle_history_enabled();
  settle();
  EXPECT_FALSE(test::setting<bool>(settings, "history_enabled"));
  EXPECT_FALSE(model->history_enabled());
}

TEST_F(HistoryModelTest, PastSearchesAreFilteredRemovedAndCleared) {
  for (const char* q : {"lofi MUSIC", "news", "Music theory"}) {
    // Gives the searches different times, so that newest first is a definite order: "Music
    // theory", "news", "lofi MUSIC".
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(store->add_search_history(q));
  }
  open();
  model->set_view(HistoryView::Searches);
  EXPECT_EQ(model->status().kind, HistoryStatus::Kind::Loading) << "read when the view is first shown";
  settle();
  auto texts = [&] {
    std::vector<std::pair<std::string, int64_t>> out;
    // The number is a row's place in the shown list, counted from 0. It is not an id: "lofi MUSIC"
    // is 2 in the whole list, 1 once "news" is filtered out and 0 when it is alone.
    for (const auto& r : model->rows()) out.emplace_back(r.text, r.number);
    return out;
  };
  EXPECT_EQ(texts(),
            (std::vector<std::pair<std::string, int64_t>>{{"Music theory", 0}, {"news", 1}, {"lofi MUSIC", 2}}));
  // Past searches are filtered from what has been read already, so the rows are right without a
  // settle().
  model->set_query("music");
  EXPECT_EQ(texts(), (std::vector<std::pair<std::string, int64_t>>{{"Music theory", 0}, {"lofi MUSIC", 1}}))
      << "places count in the shown list";
  model->remove_search("Music theory");
  settle();
  EXPECT_EQ(texts(), (std::vector<std::pair<std::string, int64_t>>{{"lofi MUSIC", 0}}));
  model->set_query("zzz");
  EXPECT_EQ(model->status().title, "No matches");
  EXPECT_EQ(model->status().detail, "Searches made in this app show here");
  model->open_search("news");
  ASSERT_EQ(shell->routes.size(), 1u);
  EXPECT_EQ(shell->routes[0], Route(route::Search{"news"}));

  model->clear_search_history();
  settle();
  EXPECT_TRUE(store->match_search_history("", 10)->empty());
  model->clear_search_history();  // nothing left: the toast still says it is done
  settle();
  EXPECT_EQ(shell->toasts, (std::vector<std::string>{"Search history cleared", "Search history cleared"}));
  model->set_query("");
  // With no query the empty list gets its own title; "No matches" is kept for a query that leaves
  // nothing.
  EXPECT_EQ(model->status().title, "No searches yet");
}

TEST_F(HistoryModelTest, TheAccountHistoryPagesAndGivesBackAFailedRemoval) {
  signed_in = true;
  std::vector<Result<auth::VideoPage>> pages;
  pages.push_back(auth::VideoPage{{lib_video("a"), lib_video("b"), lib_video("c"), lib_video("d"), lib_video("e")},
                                  std::string("t1")});
  pages.push_back(auth::VideoPage{{lib_video("e"), lib_video("f")}, std::string("t2")});
  pages.push_back(Result<auth::VideoPage>(Error("HTTP 500")));
  std::vector<std::string> tokens;
  auto s = services();
  s.account_history = [&] { return pages[0]; };
  s.account_history_more = [&](std::string token) {
    tokens.push_back(token);
    // The token is stored first, so the first request has size 1 and gets pages[1], the second
    // gets the error in pages[2]. There is no fourth page: a third request would read past the
    // end, and the list must have stopped asking by then.
    return pages[tokens.size()];
  };
  Status removal = Status(Error("reload your history and try again"));
  // Captures removal by reference, so the assignment further down turns the failing service into a
  // succeeding one for the same model.
  s.remove_from_account_history = [&](std::string) { return removal; };
  // The same video in the local history, so that the removal's effect on the device can be told
  // from its effect on the account.
  ASSERT_TRUE(store->record_history(lib_video("c")));
  model = std::make_unique<HistoryModel>(s, [this] { ++changes; });
  EXPECT_EQ(model->view(), HistoryView::YouTube);
  EXPECT_EQ(model->status().kind, HistoryStatus::Kind::Loading) << "until the first page arrives";
  EXPECT_EQ(shell->watch_progress_reloads, 1);
  settle();
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(model->status().trailing_loading) << "a continuation: more to come";

  fits_in_view();
  EXPECT_EQ(tokens, std::vector<std::string>{"t1"});
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"})) << "the repeated e is left out";
  fits_in_view();
  EXPECT_EQ(tokens, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_FALSE(model->status().trailing_loading) << "a failed page ends the list";
  fits_in_view();
  EXPECT_EQ(tokens.size(), 2u) << "and asks for nothing more";

  watched.insert("c");
  model->remove_account("c");
  // Checked before settle(): the entry leaves the list before the service has answered. The
  // failure then puts it back between b and d, not at the end.
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"a", "b", "d", "e", "f"})) << "at once";
  settle();
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"})) << "back in its place";
  EXPECT_EQ(shell->toasts.back(), "Couldn't remove it from YouTube: friendly: reload your history and try again");
  EXPECT_FALSE(store->history_progress("c").has_value()) << "the local entry stays removed";
  EXPECT_FALSE(watched.contains("c"));

  removal = Status();
  model->remove_account("a");
  settle();
  EXPECT_EQ(video_rows(), (std::vector<std::string>{"b", "c", "d", "e", "f"}));
  EXPECT_EQ(shell->toasts.back(), "Removed from watch history");

  // The account list is filtered in place too, without a request. The query belongs to the page,
  // not to one view, and so survives the change of view.
  model->set_query("zz");
  EXPECT_EQ(model->status().title, "No matches");
  model->set_view(HistoryView::Device);
  EXPECT_EQ(model->query(), "zz") << "the search stays with the other view";
}

TEST_F(HistoryModelTest, AFailedFirstAccountPageShowsItsWholeError) {
  signed_in = true;
  auto s = services();
  // An error with a cause inside it. The page shows both, joined as "POST /browse: HTTP 401", and
  // not just the outer one.
  s.account_history = [] { return Result<auth::VideoPage>(Error("POST /browse", Error("HTTP 401"))); };
  model = std::make_unique<HistoryModel>(s, [this] { ++changes; });
  settle();
  EXPECT_EQ(model->status(), (HistoryStatus{HistoryStatus::Kind::Block, "cloud-off",
                                            "Could not load your YouTube history", "POST /browse: HTTP 401", false}));
  // Signed out at the opening, the YouTube view asks to sign in.
  signed_in = false;
  open();
  // Signed out, the page opens on the device's history. The YouTube view can still be chosen, and
  // shows a prompt in place of a list.
  EXPECT_EQ(model->view(), HistoryView::Device);
  model->set_view(HistoryView::YouTube);
  EXPECT_EQ(model->status().title, "Sign in to see your YouTube watch history");
}

// Each key the library pages read reaches its own member, and their two switches flip theirs.
TEST(LibrarySettings, TheKeysReachTheirMembersAndTheSwitchesFlip) {
  using library::LibrarySettings;
  struct Case {
    const char* keys;
    std::function<void(LibrarySettings&)> expect;
  };
  const Case cases[] = {
      {"{}", [](LibrarySettings&) {}},
      {R"({"grid_columns": 3})", [](LibrarySettings& s) { s.grid_columns = 3; }},
      {R"({"history_enabled": false})", [](LibrarySettings& s) { s.history_enabled = false; }},
      {R"({"hide_watched_in_feed": true})", [](LibrarySettings& s) { s.filters.hide_watched_in_feed = true; }},
      {R"({"hide_live": true, "blocked_channels": [["UC1", "One"]]})",
       [](LibrarySettings& s) {
         s.filters.hide_live = true;
         s.filters.blocked_channels = {{"UC1", "One"}};
       }},
  };
  for (const Case& c : cases) {
    LibrarySettings expected;
    c.expect(expected);
    EXPECT_EQ(library::library_settings_of(*test::settings_with(c.keys)), expected) << c.keys;
  }
  SettingsHolder settings;
  ASSERT_TRUE(library::toggle_history_enabled(settings));
  ASSERT_TRUE(library::toggle_hide_watched_in_feed(settings));
  EXPECT_FALSE(test::setting<bool>(settings, "history_enabled"));
  EXPECT_TRUE(test::setting<bool>(settings, "hide_watched_in_feed"));
  ASSERT_TRUE(library::toggle_history_enabled(settings));
  EXPECT_TRUE(test::setting<bool>(settings, "history_enabled"));
  EXPECT_TRUE(test::setting<bool>(settings, "hide_watched_in_feed"));
}

}  // namespace
}  // namespace kelvarin::ui::history
