// The Home page in a window against a fake InnerTube server answering with recorded browse answers:
// the items in order, the next page at the end, a failing answer, the first screen from the last
// run's cache; and screenshots of its states and widths.

#include "UiHarness.h"

#include "DeadPort.h"
#include "FakeServer.h"
#include "Fixtures.h"
#include "HomeFakes.h"
#include "TempDir.h"
#include "api/accounts/AccountsContext.h"
#include "api/accounts/TokenStore.h"
#include "api/innertube/Browse.h"
#include "api/innertube/SignedIn.h"
#include "core/Endpoints.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/image_cache/DataImage.h"
#include "ui/pages/home/HomePage.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

const char* const kFirstPage = "innertube/browse/home-web-2023-04-06.json";
const char* const kNextPage = "innertube/browse/home-web-continuation-2023-04-06.json";

// The video ids of a recorded answer as the client reads it, in order.
std::vector<std::string> recorded_video_ids(const char* fixture) {
  auto doc = JsonDocument::parse(test::read_fixture(fixture));
  std::vector<std::string> out;
  for (const auto& item : read_item_page(doc->root()).items)
    if (const VideoItem* v = as_video(item)) out.push_back(v->id);
  return out;
}

struct HomeView : ::testing::Test {
  test::FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  test::TempDir dir;
  ManualClock clock{1'800'000'000};
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  SettingsHolder settings;
  ScopedSettingsHolder settings_scope{settings};
  test::UiHarness h;
  home::HomeRunState next_run;  // a later run's
  std::atomic<int> browse_status{200};
  test::CountingWorker worker;
  // While held, browse answers wait.
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  bool held = false;

  void hold(bool on) {
    std::lock_guard lock(gate_mutex);
    held = on;
    gate_changed.notify_all();
  }

  HomeView() {
    h.use_store(*store);
    h.use_settings(settings);
    // Browses answer with the recorded first page, continuations with the recorded next page.
    server.on("POST", "/youtubei/v1/browse", [this](const test::FakeRequest& r) {
      {
        std::unique_lock lock(gate_mutex);
        gate_changed.wait(lock, [&] { return !held; });
      }
      if (browse_status != 200) return test::FakeResponse{browse_status.load(), R"({"error":{"code":500}})"};
      const bool next = r.body.find("\"continuation\"") != std::string::npos;
      return test::FakeResponse{200, test::read_fixture(next ? kNextPage : kFirstPage)};
    });
  }

  ~HomeView() override {
    hold(false);
    worker.wait_idle();
  }

  std::unique_ptr<HomePage> make(int64_t category) {
    home::HomeServices services = home_services(h.context());
    services.worker = &worker;
    return std::make_unique<HomePage>(category, home_parts(h.context()), std::move(services));
  }
  UiKit& kit() { return h.kit(); }

  QQuickItem* show(HomePage& page, int width = 1280, int height = 800) {
    return h.load("HomePage", {{"page", QVariant::fromValue<QObject*>(&page)}, {"width", width}, {"height", height}});
  }
  bool shown(const QString& name) {
    h.process();
    QQuickItem* i = h.find(name);
    return i && i->isVisible() && i->width() > 0;
  }
  // Every image in the window has loaded or failed (an avatar shows its initial only once it failed),
  // and a frame drawn since made no new ones (the list makes its rows over several frames).
  bool images_settled() {
    h.grab();
    const QRectF window(0, 0, h.window().width(), h.window().height());
    int images = 0;
    std::function<bool(QQuickItem*)> settled = [&](QQuickItem* item) {
      if (!item->isVisible()) return true;
      if (auto* image = qobject_cast<DataImage*>(item);
          image && !image->source().isEmpty() &&
          window.intersects(image->mapRectToScene(QRectF(0, 0, image->width(), image->height())))) {
        ++images;
        if (image->status() != DataImage::Ready && image->status() != DataImage::Failed) return false;
      }
      for (QQuickItem* child : item->childItems())
        if (!settled(child)) return false;
      return true;
    };
    const bool done = settled(h.root()) && images == m_images_seen;
    m_images_seen = images;
    return done;
  }
  int m_images_seen = -1;
  // The ids of the video cards the rows hold, in row order.
  static std::vector<std::string> row_video_ids(HomePage& page) {
    std::vector<std::string> out;
    RowMapsModel* rows = page.rows();
    for (int r = 0; r < rows->rowCount(); ++r)
      for (const auto& v : rows->row(r).value("items").toList()) {
        const CardItem item = v.value<CardItem>();
        if (item.video() && !item.video()->is_short) out.push_back(item.video()->id);
      }
    return out;
  }
};

TEST_F(HomeView, ShowsTheRecordedItemsInOrderAndLoadsTheNextPageAtTheEnd) {
  auto page = make(2);  // an Explore category: the answer as it came
  show(*page, 1280, 400);
  EXPECT_TRUE(shown("chip-1"));
  ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Items; }));
  std::vector<std::string> expected = recorded_video_ids(kFirstPage);
  std::vector<std::string> regular;
  {
    auto doc = JsonDocument::parse(test::read_fixture(kFirstPage));
    for (const auto& item : read_item_page(doc->root()).items)
      if (const VideoItem* v = as_video(item); v && !v->is_short) regular.push_back(v->id);
  }
  ASSERT_FALSE(regular.empty());
  ASSERT_TRUE(h.run_until([&] { return row_video_ids(*page) == regular; }));
  EXPECT_TRUE(shown("home-scroll"));
  EXPECT_TRUE(shown(QString::fromStdString("vc-" + regular.front())));
  EXPECT_EQ(server.requests_to("/youtubei/v1/browse").size(), 1u);

  // Scrolled to the end, the next page is asked for and appended below. The list is put at its end
  // until the request is seen; by then a page that came back and was drawn may have asked for the
  // one after it too, so the count may be past two.
  auto* list = qobject_cast<QQuickItem*>(h.get("home-scroll"));
  ASSERT_TRUE(h.run_until([&] {
    if (server.requests_to("/youtubei/v1/browse").size() >= 2) return true;
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    return false;
  }));
  const std::vector<std::string> next = recorded_video_ids(kNextPage);
  ASSERT_TRUE(h.run_until([&] { return row_video_ids(*page).size() > regular.size(); }));
  EXPECT_EQ(row_video_ids(*page)[regular.size()], next.front());
  EXPECT_NE(server.requests_to("/youtubei/v1/browse")[1].body.find("4qmFsgKtAxIPRkV3aGF0X3RvX3dhdGNo"),
            std::string::npos);
}

// Regression: Tab reached none of the page's controls: chips and cards were not in the keyboard's
// order, showed no focus, and Enter or Space did not work them.
TEST_F(HomeView, TabReachesTheChipsThenTheCardsInReadingOrderAndEnterWorksThem) {
  auto page = make(2);
  show(*page);
  ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Items && !row_video_ids(*page).empty(); }));
  h.grab();
  auto tab = [&] {
    QTest::keyClick(&h.window(), Qt::Key_Tab);
    h.process();
    QQuickItem* f = h.window().activeFocusItem();
    if (f && f->objectName().isEmpty()) f = f->parentItem();  // a control's key focus
    return f ? f->objectName().toStdString() : std::string();
  };
  std::vector<std::string> order;
  for (int i = 0; i < 10; ++i) order.push_back(tab());
  EXPECT_EQ(order, (std::vector<std::string>{"chip-all", "chip-recent", "chip-0", "chip-1", "chip-2", "chip-3",
                                             "chip-4", "chip-5", "chip-6", "vc-" + row_video_ids(*page).front()}));
  EXPECT_TRUE(test::shown_focus_ring(h.window()));
  h.screenshot("home-card-focus");

  QTest::keyClick(&h.window(), Qt::Key_Backtab, Qt::ShiftModifier);  // back to the last chip
  QTest::keyClick(&h.window(), Qt::Key_Return);
  h.process();
  EXPECT_EQ(page->category(), 7);
  // Regression: the chips made anew for the choice dropped the keyboard focus; it stays on the chosen
  // chip, and Tab goes on from there.
  auto focused_chip = [&]() -> QQuickItem* {
    QQuickItem* f = h.window().activeFocusItem();
    return f && f->parentItem() && f->parentItem()->objectName().startsWith("chip-") ? f->parentItem() : nullptr;
  };
  ASSERT_TRUE(focused_chip());
  EXPECT_EQ(focused_chip()->objectName(), "chip-6");
  EXPECT_TRUE(focused_chip()->property("selected").toBool());
  QTest::keyClick(&h.window(), Qt::Key_Backtab, Qt::ShiftModifier);
  h.process();
  ASSERT_TRUE(focused_chip());
  EXPECT_EQ(focused_chip()->objectName(), "chip-5");
}

// Regression: the first chip kept the label it was made with: after signing in (or out), following a
// first channel or watching a first video an open Home or Explore page read as before.
TEST_F(HomeView, TheFirstChipFollowsTheSignInTheFollowedChannelsAndTheHistory) {
  auth::ScopedAccountsContext accounts{clock, dir.path(), *store, settings};
  SignedInServices sign_ins;  // as the program wires them: the device sign-in's stored tokens
  sign_ins.device_signed_in = [] { return auth::device_signed_in(); };
  h.context().set_sign_ins(&sign_ins);
  VideoItem watched;
  watched.id = "aaaaaaaaaaa";
  watched.title = "Watched";
  auto page = make(3);  // an Explore page: the shell makes it anew on no sign-in
  auto first_label = [&] {
    h.process();
    return page->chips().front().toMap()["label"].toString().toStdString();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* label;
  };
  const std::vector<Step> steps = {
      {"nothing", [] {}, "Popular"},
      {"a followed channel",
       [&] { ASSERT_TRUE(store->upsert_subscription("UCaaaaaaaaaaaaaaaaaaaaaa", "A", std::nullopt)); }, "All"},
      {"none again", [&] { ASSERT_TRUE(store->unsubscribe_channel("UCaaaaaaaaaaaaaaaaaaaaaa")); }, "Popular"},
      {"a watched video", [&] { ASSERT_TRUE(store->record_history(watched)); }, "For you"},
      {"signed in",
       [&] {
         auth::Stored tokens;
         tokens.access_token = "at";
         tokens.refresh_token = "rt";
         tokens.expires_at = clock.unix_seconds() + 3600;
         auth::install_auth_tokens(std::move(tokens));
       },
       "All"},
      {"signed out", [] { auth::clear_auth_tokens(); }, "For you"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(first_label(), step.label) << step.what;
  }
  auth::reset_auth_tokens_for_tests();
}

TEST_F(HomeView, AFailingAnswerShowsTheErrorAndAChipLoadsAgain) {
  browse_status = 500;
  auto page = make(3);
  show(*page);
  ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Error; }));
  EXPECT_TRUE(shown("home-error"));
  EXPECT_FALSE(shown("home-scroll"));
  EXPECT_FALSE(page->errorText().isEmpty());
  h.screenshot("home-error");

  // The chip's answer is held until the page shows that it loads: an answer back within the
  // click's own turn would be drawn with no loading state in between.
  browse_status = 200;
  hold(true);
  h.click(h.get("chip-2"));
  ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Loading; }));
  EXPECT_FALSE(shown("home-error"));
  hold(false);
  ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Items; }));
  EXPECT_TRUE(shown("home-scroll"));
}

// Regression: with the host unreachable, the Home feed read "Nothing here yet", an Explore chip
// showed the request line "POST http://…/browse?prettyPrint=false", and "Recently uploaded" showed
// "Something went wrong" over the sentence of an empty feed.
TEST_F(HomeView, AnUnreachableHostReadsAsNoConnectionAndAnEmptyChipAsEmpty) {
  test::DeadPort nowhere;
  ScopedEndpoints gone{endpoints_at(nowhere.origin())};
  for (int64_t category : {home::kHomeCategory, int64_t{3}}) {
    auto page = make(category);
    show(*page);
    ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Error; }, 30s)) << category;
    EXPECT_TRUE(shown("home-error"));
    EXPECT_EQ(page->errorText(), "Couldn't reach YouTube. Check your connection.") << category;
    if (category == 3) h.screenshot("home-unreachable");
  }
  auto recent = make(home::kRecentCategory);
  show(*recent);
  ASSERT_TRUE(h.run_until([&] { return recent->state() == HomePage::Items; }));
  EXPECT_TRUE(shown("home-empty"));
  EXPECT_FALSE(shown("home-error"));
  EXPECT_TRUE(recent->emptyText().contains("14 days"));
  h.screenshot("home-recent-empty");
}

TEST_F(HomeView, TheNextRunOpensOnTheLastRunsFirstScreen) {
  // Run 1: the Home feed of a signed-out user with nothing stored: four categories round-robin.
  {
    auto page = make(0);
    show(*page);
    ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Items; }));
    EXPECT_EQ(server.requests_to("/youtubei/v1/browse").size(), 4u);
    EXPECT_EQ(page->chips().front().toMap()["label"].toString(), "Popular");
    h.screenshot("home-signed-out-mix");
    h.load_qml("import QtQuick\nItem {}");
  }
  const std::optional<std::string> row = store->kv_get("home_cache");
  ASSERT_TRUE(row);
  // Run 2 on the same file: a new run's Home state, and a server that does not answer yet.
  h.context().set_part<ui::home::HomeRunState>(&next_run);
  store.reset();
  store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  h.use_store(*store);
  server.clear_requests();
  hold(true);
  auto page = make(0);
  EXPECT_EQ(page->state(), HomePage::Items);  // at once, before any answer
  show(*page);
  const auto cached = home::parse_home_cache(*row, "local", system_clock().unix_seconds());
  ASSERT_TRUE(cached);
  std::string first;
  for (const auto& item : *cached)
    if (const VideoItem* v = as_video(item); v && !v->is_short && first.empty()) first = v->id;
  EXPECT_TRUE(h.run_until([&] { return shown(QString::fromStdString("vc-" + first)); }));
  h.screenshot("home-cached-first-screen");
  // The fresh feed then takes its place (the list was not scrolled) and is cached in turn.
  const uint64_t generation = page->model().generation();
  hold(false);
  ASSERT_TRUE(h.run_until([&] { return server.requests_to("/youtubei/v1/browse").size() == 4u; }));
  ASSERT_TRUE(h.run_until([&] { return store->kv_get("home_cache") != row; }));
  EXPECT_EQ(page->model().generation(), generation);
  EXPECT_EQ(page->state(), HomePage::Items);
}

// Fault guarded: the shown ids and the stored first screen belong to the run; a Home page that kept
// its own would repeat the last tab's first videos and show the stored screen again.
TEST_F(HomeView, ASecondHomeTabOfTheRunLeadsWithWhatTheFirstDidNotShowAndReadsNoStoredScreen) {
  auto first = make(0);
  ASSERT_TRUE(h.run_until([&] { return first->state() == HomePage::Items; }));
  ASSERT_TRUE(h.run_until([&] { return store->kv_get("home_cache").has_value(); }));
  const std::vector<std::string> top = h.context().part<ui::home::HomeRunState>().shown->copy();
  ASSERT_EQ(top.size(), home::kMixRemembered);

  auto second = make(0);
  EXPECT_EQ(second->state(), HomePage::Loading) << "the stored screen is read once a run";
  ASSERT_TRUE(h.run_until([&] { return second->state() == HomePage::Items; }));
  std::vector<std::string> ids;
  for (const auto& item : *second->model().feed().items)
    if (const VideoItem* v = as_video(item)) ids.push_back(v->id);
  ASSERT_GT(ids.size(), top.size());
  const size_t fresh = ids.size() - top.size();
  for (size_t i = 0; i < fresh; ++i) EXPECT_EQ(std::count(top.begin(), top.end(), ids[i]), 0) << ids[i];

  // The next run reads it again.
  h.context().set_part<ui::home::HomeRunState>(&next_run);
  auto third = make(0);
  EXPECT_EQ(third->state(), HomePage::Items);
}

// Fault guarded: the list's rows are its own. A list that took the rows the model last drew for its
// own reported a new load's rows as inserted beside the long list it still held; and a next page
// appended below must leave every row above the old last one as it was, page after page.
TEST_F(HomeView, PagesThroughThousandsOfRowsAndANewLoadReplacesThemWhole) {
  constexpr int kPerPage = 40;
  constexpr int kPages = 100;
  auto id_of = [](int n) { return "v" + std::to_string(1'000'000'000 + n); };
  auto page_from = [id_of](int first) {
    ItemPage page;
    for (int n = first; n < first + kPerPage; ++n) {
      VideoItem v;
      v.id = id_of(n);
      v.title = "Video " + std::to_string(n);
      page.items.emplace_back(std::move(v));
    }
    if (first + kPerPage < kPerPage * kPages) page.continuation = std::to_string(first + kPerPage);
    return page;
  };
  home::HomeServices services = home_services(h.context());
  services.worker = &worker;
  services.build_feed = [page_from](int64_t) { return Result<ItemPage>(page_from(0)); };
  services.next_page = [page_from](std::string token) { return Result<ItemPage>(page_from(std::stoi(token))); };
  HomePage page(2, home_parts(h.context()), std::move(services));
  QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  page.setLayout(1280, 16);
  auto last_shown = [&]() -> std::string {
    const int count = page.rows()->rowCount();
    if (count == 0) return {};
    const QVariantList items = page.rows()->row(count - 1).value("items").toList();
    return items.isEmpty() ? std::string() : items.back().value<CardItem>().video()->id;
  };
  ASSERT_TRUE(h.run_until([&] { return last_shown() == id_of(kPerPage - 1); }));

  QSignalSpy changed(page.rows(), &QAbstractItemModel::dataChanged);
  for (int n = 1; n < kPages; ++n) {
    const int before = page.rows()->rowCount();
    changed.clear();
    page.listMoved(1000, 800, 200);  // at the list's end
    ASSERT_TRUE(h.run_until([&] { return last_shown() == id_of((n + 1) * kPerPage - 1); })) << "page " << n;
    for (const QList<QVariant>& args : changed) ASSERT_GE(args.at(0).toModelIndex().row(), before - 1) << "page " << n;
  }
  std::vector<std::string> all;
  for (int n = 0; n < kPerPage * kPages; ++n) all.push_back(id_of(n));
  EXPECT_EQ(row_video_ids(page), all);
  EXPECT_EQ(page.model().continuation(), std::nullopt);
  EXPECT_GT(page.rows()->rowCount(), 900);

  // A new load of the same feed: its first page's rows, and only them, once it answers.
  page.selectCategory(2);
  ASSERT_TRUE(h.run_until([&] { return page.state() == HomePage::Items && last_shown() == id_of(kPerPage - 1); }));
  all.resize(kPerPage);
  EXPECT_EQ(row_video_ids(page), all);
}

TEST_F(HomeView, Screenshots) {
  // Loading: a feed that never answers.
  {
    home::HomeServices services = home_services(h.context());
    static ManualWorker never;
    services.worker = &never;
    h.context().part<ui::home::HomeRunState>().cache_read = true;
    HomePage page(0, home_parts(h.context()), std::move(services));
    show(page);
    EXPECT_TRUE(shown("home-loading"));
    h.screenshot("home-loading");
    h.load_qml("import QtQuick\nItem {}");
  }
  // Loaded with the Shorts shelf, at 1, 3 and 6 columns.
  for (auto [width, columns] : {std::pair{420, 1}, std::pair{1100, 3}, std::pair{2000, 6}}) {
    auto page = make(2);
    show(*page, width, 1000);
    ASSERT_TRUE(h.run_until([&] { return page->state() == HomePage::Items && page->rows()->rowCount() > 0; }));
    h.process();
    EXPECT_EQ(page->columns(), columns);
    if (columns == 6) {
      EXPECT_TRUE(h.run_until([&] { return shown("home-shorts"); }));
      h.screenshot("home-loaded-shorts");
    }
    m_images_seen = -1;
    EXPECT_TRUE(h.run_until([&] { return images_settled(); }));
    h.screenshot("home-columns-" + std::to_string(columns));
    h.load_qml("import QtQuick\nItem {}");
  }
}

}  // namespace
}  // namespace kelvarin::ui
