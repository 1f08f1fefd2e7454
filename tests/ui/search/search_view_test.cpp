// The Search page in a window against a fake InnerTube server answering with recorded search
// answers: the results in order with their Shorts shelf, the next page at the end, a filter that
// changes the request and shows as chosen, the failure and empty states; and screenshots of its
// states, widths and both themes.

#include "UiHarness.h"

#include "PageViews.h"

#include "EndlessPages.h"
#include "FakeServer.h"
#include "Fixtures.h"
#include "HomeFakes.h"
#include "TempDir.h"
#include "api/innertube/Browse.h"
#include "core/Endpoints.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/search/SearchPage.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QQuickItem>
#include <QSignalSpy>

#include <atomic>
#include <optional>
#include <string>

namespace kelvarin::ui {
namespace {

const char* const kFirstPage = "innertube/search/search-all-test-2026-01.json";
const char* const kNextPage = "innertube/search/search-page2-cirque-du-soleil-2026-01.json";
const char* const kChannels = "innertube/search/search-channels-test-2026-01.json";

ItemPage recorded_page(const char* fixture) {
  auto doc = JsonDocument::parse(test::read_fixture(fixture));
  EXPECT_TRUE(doc.ok()) << fixture;
  return doc.ok() ? read_item_page(doc->root()) : ItemPage{};
}

// The element names of the rows the page would draw for a recorded answer, in order.
std::vector<std::string> expected_row_names(const std::vector<Item>& items, const FilterRules& rules) {
  std::vector<std::string> out;
  for (const auto& row : search::build_search_rows(items, rules, false)) {
    const Item& first = items[row.entries.empty() ? 0 : row.entries.front()];
    switch (row.kind) {
      case search::RowKind::Video: out.push_back("vr-" + as_video(first)->id); break;
      case search::RowKind::Channel: out.push_back("ch-" + std::get<ChannelItem>(first).id); break;
      case search::RowKind::Playlist: out.push_back("pr-" + std::get<PlaylistItem>(first).id); break;
      case search::RowKind::Shelf: out.push_back("search-shorts"); break;
      default: break;
    }
  }
  return out;
}

struct SearchView : ::testing::Test, test::PageWorld {
  test::CountingWorker worker;
  std::atomic<int> status{200};
  std::atomic<bool> empty{false};
  std::atomic<bool> last_page{false};  // next pages come empty, without a further token
  // Next pages from a server whose list never ends (EndlessPages.h), when set; each waits while
  // they are held.
  std::atomic<std::optional<test::Endless>> endless;
  std::atomic<int> endless_pages{0};
  test::HeldAnswers held;

  SearchView() {
    server.on("POST", "/youtubei/v1/search", [this](const test::FakeRequest& r) {
      if (status != 200) return test::FakeResponse{status.load(), R"({"error":{"code":503}})"};
      if (empty) return test::FakeResponse{200, "{}"};
      const auto body = nlohmann::json::parse(r.body);
      if (const std::optional<test::Endless> mode = endless.load(); body.contains("continuation") && mode) {
        held.wait();
        return test::FakeResponse{200, test::endless_page(*mode, "onResponseReceivedCommands",
                                                          test::continuation_of(r.body), endless_pages++)};
      }
      if (body.contains("continuation"))
        return test::FakeResponse{200, last_page ? "{}" : test::read_fixture(kNextPage)};
      SearchFilters channels;
      channels.kind = 2;
      const bool wants_channels = body.value("params", "") == encode_search_filters(channels).value_or("");
      return test::FakeResponse{200, test::read_fixture(wants_channels ? kChannels : kFirstPage)};
    });
  }
  ~SearchView() override {
    held.hold(false);
    worker.wait_idle();
  }

  std::unique_ptr<SearchPage> make(std::string query = "test") {
    search::SearchJobs jobs = search_jobs(h.context());
    jobs.worker = &worker;
    return std::make_unique<SearchPage>(route::Search{std::move(query)}, h.context().part<ui::CardServices>(),
                                        std::move(jobs));
  }
  QQuickItem* show(SearchPage& page, int width = 1280, int height = 800) {
    return test::show_page(h, "SearchPage", &page, width, height);
  }
  bool shown(const QString& name) { return test::shown(h, name); }
  // The element names of the rows the page holds, in order.
  static std::vector<std::string> row_names(SearchPage& page) {
    std::vector<std::string> out;
    RowMapsModel* rows = page.rows();
    for (int r = 0; r < rows->rowCount(); ++r) {
      const int kind = rows->row(r).value("kind").toInt();
      const QVariantList items = rows->row(r).value("items").toList();
      if (kind == 3) out.push_back("search-shorts");
      else if (kind <= 2 && !items.isEmpty()) {
        const CardItem item = items.front().value<CardItem>();
        out.push_back(std::string(kind == 0 ? "vr-" : kind == 1 ? "ch-" : "pr-") + item.id().toStdString());
      }
    }
    return out;
  }
  void click(const QString& name) { test::click_settled(h, name); }
  std::vector<test::FakeRequest> all_searches() { return server.requests_to("/youtubei/v1/search"); }
  // The first-page searches (not the next pages).
  std::vector<test::FakeRequest> searches() {
    std::vector<test::FakeRequest> out;
    for (auto& r : all_searches())
      if (!nlohmann::json::parse(r.body).contains("continuation")) out.push_back(std::move(r));
    return out;
  }
};

TEST_F(SearchView, ShowsTheRecordedResultsWithTheirShelfAndLoadsTheNextPageAtTheEnd) {
  auto page = make("test");
  show(*page, 1280, 800);
  ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded; }));
  const ItemPage first = recorded_page(kFirstPage);
  const std::vector<std::string> expected = expected_row_names(first.items, FilterRules{});
  ASSERT_GT(expected.size(), 10u);
  ASSERT_TRUE(h.run_until([&] { return row_names(*page) == expected; }));
  EXPECT_NE(std::find(expected.begin(), expected.end(), "search-shorts"), expected.end());
  // The list lays its rows out in a frame after the model has them.
  EXPECT_TRUE(h.run_until([&] { return shown(QString::fromStdString(expected.front())); }));
  ASSERT_EQ(all_searches().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(all_searches()[0].body).value("query", ""), "test");
  EXPECT_FALSE(nlohmann::json::parse(all_searches()[0].body).contains("params"));

  // At the end of the list the next page is asked for with the answer's token and appended below;
  // the shelf moves down with it.
  auto* list = qobject_cast<QQuickItem*>(h.get("search-scroll"));
  // (Put at its end until the request is seen: an answer drawn by then may have asked for more.)
  ASSERT_TRUE(h.run_until([&] {
    if (all_searches().size() >= 2) return true;
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    return false;
  }));
  ASSERT_TRUE(first.continuation);
  EXPECT_EQ(nlohmann::json::parse(all_searches()[1].body).value("continuation", ""), *first.continuation);
  const ItemPage next = recorded_page(kNextPage);
  ASSERT_TRUE(h.run_until([&] { return row_names(*page).size() > expected.size(); }));
  std::vector<Item> both = first.items;
  both.insert(both.end(), next.items.begin(), next.items.end());
  EXPECT_EQ(row_names(*page), expected_row_names(both, FilterRules{}));
}

// Page after page to thousands of rows, the list's geometry as the view would report it: a list far
// from its end asks for nothing, one at its end for the next page, which comes in below the rows
// drawn without any of them made again, in order.
TEST_F(SearchView, PagesOnToThousandsOfRowsKeepingTheRowsDrawn) {
  constexpr int kPerPage = 50, kPages = 60;
  auto video_id = [](int page, int i) { return "v" + std::to_string(100000 + page * 100 + i) + "xxxx"; };
  auto videos = [&](int page) {
    ItemPage p;
    for (int i = 0; i < kPerPage; ++i) {
      VideoItem v;
      v.id = video_id(page, i);
      v.title = "Video " + v.id;
      v.channel_name = "Channel";
      p.items.push_back(Item(std::move(v)));
    }
    if (page + 1 < kPages) p.continuation = std::to_string(page + 1);
    return p;
  };
  std::atomic<int> next_pages{0};
  search::SearchJobs jobs = search_jobs(h.context());
  jobs.worker = &worker;
  jobs.search = [&](std::string, SearchFilters) { return Result<ItemPage>(videos(0)); };
  jobs.next_page = [&](std::string token) {
    ++next_pages;
    return Result<ItemPage>(videos(std::stoi(token)));
  };
  SearchPage page(route::Search{"test"}, h.context().part<ui::CardServices>(), jobs);
  ASSERT_TRUE(h.run_until([&] { return page.rows()->rowCount() == kPerPage; }));
  // Rows removed only at or after the videos drawn before (the loading row at the end).
  int drawn = kPerPage, removed_before_end = 0, resets = 0;
  QObject::connect(page.rows(), &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int) {
    if (first < drawn) ++removed_before_end;
  });
  QObject::connect(page.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });

  page.listMoved(100.0 * kPerPage, 800, 0);
  h.process();
  worker.wait_idle();
  h.process();
  EXPECT_EQ(next_pages, 0) << "a list far from its end asked for more";
  for (int p = 1; p < kPages; ++p) {
    const double content = 100.0 * page.rows()->rowCount();
    page.listMoved(content, 800, content - 800);
    ASSERT_TRUE(h.run_until([&] { return page.rows()->rowCount() == (p + 1) * kPerPage; })) << p;
    ASSERT_EQ(next_pages, p);
    drawn = page.rows()->rowCount();
  }
  EXPECT_EQ(removed_before_end, 0);
  EXPECT_EQ(resets, 0);
  ASSERT_EQ(page.rows()->rowCount(), kPages * kPerPage);
  for (int r = 0; r < page.rows()->rowCount(); ++r) {
    const QVariantList items = page.rows()->row(r).value("items").toList();
    ASSERT_EQ(items.size(), 1) << r;
    ASSERT_EQ(items.front().value<CardItem>().id().toStdString(), video_id(r / kPerPage, r % kPerPage)) << r;
  }
  // The last page had no token: at the end, nothing more is asked.
  page.listMoved(100.0 * kPages * kPerPage, 800, 100.0 * kPages * kPerPage - 800);
  h.process();
  worker.wait_idle();
  h.process();
  EXPECT_EQ(next_pages, kPages - 1);
}

// Next pages that add nothing: a few in a row, or one that gives its token back, end the paging
// with "No more results"; a page drawn again and again afterwards asks for nothing more.
TEST_F(SearchView, NextPagesThatAddNothingEndWithNoMoreResults) {
  struct Case {
    const char* name;
    test::Endless server;
    int want_next_pages;
  } cases[] = {
      {"empty pages, a new token each", test::Endless::EmptyPages, 3},
      {"pages whose every video the content filters hide", test::Endless::HiddenVideos, 3},
      {"the token given back", test::Endless::SameToken, 1},
  };
  h.apply_settings(*test::settings_with(R"({"blocked_keywords": [)" + test::json_text(test::kHiddenKeyword) + "]}"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endless = c.server;
    const size_t before = all_searches().size();
    auto page = make("test");
    show(*page, 1280, 800);
    auto* list = qobject_cast<QQuickItem*>(h.get("search-scroll"));
    // At the end of the list until it says it has no more, or far more pages than it may ask for.
    h.run_until(
        [&] {
          QMetaObject::invokeMethod(list, "positionViewAtEnd");
          return shown("search-end") || all_searches().size() - before > 200;
        },
        std::chrono::minutes(2));
    EXPECT_TRUE(shown("search-end"));
    for (int i = 0; i < 20; ++i) {
      QMetaObject::invokeMethod(list, "positionViewAtEnd");
      h.process();
    }
    worker.wait_idle();
    EXPECT_EQ(all_searches().size() - before, 1u + c.want_next_pages);
    EXPECT_FALSE(page->model().loading_more());
    if (c.server == test::Endless::EmptyPages) h.screenshot("search-no-more-results");
    h.load_qml("import QtQuick\nItem {}");
    worker.wait_idle();
  }
}

// A page put away (Back, another tab) while its next page loads asks for none after it, however
// often the shell draws its kept pages again meanwhile (a setting, a sign-in); shown again, it goes on.
TEST_F(SearchView, APageThatIsNotShownAsksForNoNextPage) {
  endless = test::Endless::EmptyPages;
  held.hold(true);
  auto page = make("test");
  auto other = make("other");
  ui::PageHost* host = test::host_page(h, page.get(), 1280, 800);
  ASSERT_NE(host, nullptr);
  auto* list = qobject_cast<QQuickItem*>(h.get("search-scroll"));
  ASSERT_TRUE(h.run_until([&] {
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    return held.waiting() == 1;
  }));
  host->setPage(other.get());
  ASSERT_TRUE(h.run_until([&] { return other->state() == SearchPage::Loaded; }));
  const size_t asked = all_searches().size();  // both first pages and the held next page
  held.hold(false);
  ASSERT_TRUE(h.run_until([&] { return !page->model().loading_more(); }));
  for (int i = 0; i < 1000; ++i) {
    page->refresh();
    h.process();
  }
  worker.wait_idle();
  h.process();
  EXPECT_EQ(all_searches().size(), asked) << "the page put away asked for more";
  EXPECT_EQ(endless_pages, 1);

  host->setPage(page.get());
  ASSERT_TRUE(h.run_until([&] {
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    return shown("search-end");
  }));
  worker.wait_idle();
  EXPECT_EQ(endless_pages, 3);
  host->setPage(nullptr);
}

TEST_F(SearchView, AFilterChangesTheRequestAndShowsAsChosen) {
  auto page = make("test");
  show(*page, 1280, 900);
  ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded; }));
  EXPECT_FALSE(shown("search-filters"));
  click("filters");
  ASSERT_TRUE(shown("search-filters"));
  EXPECT_EQ(page->filtersLabel(), "Filters");
  // The groups' titles all read alike (regression: "FEATURES" alone was in capitals).
  for (const char* title : {"Upload date", "Type", "Duration", "Features", "Sort by"})
    EXPECT_TRUE(test::find_shown_text(h.get("search-filters"), title)) << title;
  EXPECT_FALSE(test::find_shown_text(h.get("search-filters"), "FEATURES"));

  click("f-Type-2");
  ASSERT_TRUE(h.run_until([&] { return searches().size() == 2 && page->state() == SearchPage::Loaded; }));
  SearchFilters channels;
  channels.kind = 2;
  EXPECT_EQ(nlohmann::json::parse(searches()[1].body).value("params", ""), encode_search_filters(channels));
  EXPECT_EQ(page->filtersLabel(), "Filters (active)");
  EXPECT_TRUE(h.get("t-Channels")->property("selected").toBool());
  EXPECT_FALSE(h.get("t-All")->property("selected").toBool());
  EXPECT_EQ(h.get("f-Type-2")->property("font").value<QFont>().weight(), QFont::Bold);
  const std::vector<std::string> rows = row_names(*page);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().rfind("ch-", 0), 0u) << rows.front();
  EXPECT_TRUE(h.run_until([&] { return shown(QString::fromStdString(rows.front())); }));
  // The panel opened in view, under the tabs.
  EXPECT_GT(h.get("search-filters")->mapToScene({0, 0}).y(), h.get("t-All")->mapToScene({0, 0}).y());
  h.screenshot("search-filters-open-dark");
  test::use_theme(h, "light");
  h.screenshot("search-filters-open-light");

  // The chosen option again clears the type: "All" is the tab again, and the panel stays open.
  click("f-Type-2");
  ASSERT_TRUE(h.run_until([&] { return searches().size() == 3; }));
  EXPECT_FALSE(nlohmann::json::parse(searches()[2].body).contains("params"));
  EXPECT_TRUE(h.get("t-All")->property("selected").toBool());
  EXPECT_EQ(page->filtersLabel(), "Filters");
  // A feature and a sort order; closing the panel keeps them.
  click("feat-4K");
  click("f-Sort by-2");
  click("filters");
  EXPECT_FALSE(shown("search-filters"));
  EXPECT_EQ(page->model().filters().four_k, 1);
  EXPECT_EQ(page->model().filters().sort, 2);
  EXPECT_EQ(page->filtersLabel(), "Filters (active)");
  ASSERT_TRUE(h.run_until([&] { return searches().size() == 5; }));
  // Only the latest search is shown: the tab searches again too.
  click("t-Channels");
  ASSERT_TRUE(h.run_until([&] { return searches().size() == 6 && page->state() == SearchPage::Loaded; }));
  EXPECT_EQ(page->model().filters().kind, 2);
}

TEST_F(SearchView, FailureAndEmptyResults) {
  for (const std::string theme : {"dark", "light"}) {
    test::use_theme(h, theme);
    status = 503;
    empty = false;
    {
      auto page = make("test");
      show(*page);
      ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Error; }));
      EXPECT_TRUE(shown("search-error"));
      EXPECT_FALSE(page->errorText().isEmpty());
      EXPECT_EQ(page->rows()->rowCount(), 0);
      h.screenshot("search-error-" + theme);
      h.load_qml("import QtQuick\nItem {}");
    }
    status = 200;
    empty = true;
    {
      auto page = make("nothing at all");
      show(*page);
      ASSERT_TRUE(h.run_until([&] { return shown("search-empty"); }));
      EXPECT_EQ(page->state(), SearchPage::Loaded);
      h.screenshot("search-empty-" + theme);
      h.load_qml("import QtQuick\nItem {}");
    }
  }
}

TEST_F(SearchView, Screenshots) {
  // Loading: a search that is never answered.
  {
    ManualWorker never;
    search::SearchJobs jobs = search_jobs(h.context());
    jobs.worker = &never;
    SearchPage page(route::Search{"test"}, h.context().part<ui::CardServices>(), std::move(jobs));
    show(page);
    EXPECT_TRUE(shown("search-loading"));
    h.screenshot("search-loading");
    h.load_qml("import QtQuick\nItem {}");
  }
  // Widths at which the cards' grids hold 1, 3 and 6 columns: rows keep their thumbnails at 240 px
  // in a narrow column and 360 px from 900 px on.
  for (const std::string theme : {"dark", "light"}) {
    test::use_theme(h, theme);
    for (auto [width, columns, thumbnail] :
         {std::tuple{520, 1, 240.0}, std::tuple{1100, 3, 360.0}, std::tuple{1900, 6, 360.0}}) {
      auto page = make("test");
      show(*page, width, 1000);
      ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded && page->rows()->rowCount() > 0; }));
      h.process();
      EXPECT_EQ(page->thumbnailWidth(), thumbnail);
      h.screenshot("search-" + theme + "-columns-" + std::to_string(columns));
      if (columns == 3) {
        // The Shorts shelf after the rows, once the last page is in.
        auto* list = qobject_cast<QQuickItem*>(h.get("search-scroll"));
        last_page = true;
        ASSERT_TRUE(h.run_until([&] {
          QMetaObject::invokeMethod(list, "positionViewAtEnd");
          return !page->model().continuation() && !page->model().loading_more();
        }));
        for (int i = 0; i < page->rows()->rowCount(); ++i)
          if (page->rows()->row(i).value("kind").toInt() == 3)                                     // the Shorts shelf
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0));  // ListView.Beginning
        EXPECT_TRUE(shown("search-shorts"));
        h.screenshot("search-" + theme + "-shorts-shelf");
        last_page = false;
      }
      h.load_qml("import QtQuick\nItem {}");
    }
  }
}

}  // namespace
}  // namespace kelvarin::ui
