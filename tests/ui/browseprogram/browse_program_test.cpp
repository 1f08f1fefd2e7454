// The real program's window (the fixture of the watch page's program tests) against a fake web host
// on 127.0.0.1 that answers searches, channel pages and the Home feed with recorded answers: the
// search box and a handed-over search link open the Search page, a filter changes the request, the
// filter panel opened over the results with the mini player shown leaves nothing of a row where it was, the
// next page arrives at the end; a result's channel, a handed-over channel link and the watch page's
// channel row open the Channel page, whose tab and search inside the channel load; blocking the
// channel there hides its cards on Home when Home is drawn next. Home's stored first screen is drawn
// from the first frame in the columns and places the feed then takes.
#include "WatchProgramFixture.h"

#include "api/innertube/Browse.h"
#include "app/WindowBounds.h"
#include "ui/app/PageObject.h"
#include "ui/app/Route.h"
#include "ui/cards/CardItem.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/channel/ChannelPage.h"
#include "ui/pages/home/HomeCache.h"
#include "ui/pages/home/HomeFeed.h"
#include "ui/pages/home/HomePage.h"
#include "ui/pages/search/SearchPage.h"
#include "ui/startup/Wiring.h"

#include <QPainter>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTest>

#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

// libmpv plays the sound through SDL's audio output here, which keeps a few small blocks until the
// process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }

namespace kelvarin::ui {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::read_fixture;

const char* const kChannelId = "UCsXVk37bltHxD1rDPwtNM8Q";

// Holds the fake server's answers while closed (at most a minute, so a failed test still ends).
class Gate {
 public:
  void set_closed(bool closed) {
    std::lock_guard lock(m_mutex);
    m_closed = closed;
    m_changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::minutes(1), [&] { return !m_closed; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_closed = false;
};

class BrowseProgram : public test::WatchProgramFixture {
 protected:
  // Made before the server's handlers, which share it; opened at the end, so no handler waits on.
  std::shared_ptr<Gate> browse_gate = std::make_shared<Gate>();
  ~BrowseProgram() override { browse_gate->set_closed(false); }

  BrowseProgram() {
    server.on("POST", "/youtubei/v1/search", [](const FakeRequest& r) {
      const auto body = nlohmann::json::parse(r.body);
      SearchFilters channels;
      channels.kind = 2;
      const char* fixture = "innertube/search/search-all-test-2026-01.json";
      if (body.contains("continuation")) fixture = "innertube/search/search-page2-cirque-du-soleil-2026-01.json";
      else if (body.value("params", "") == encode_search_filters(channels))
        fixture = "innertube/search/search-channels-test-2026-01.json";
      return FakeResponse{200, read_fixture(fixture)};
    });
    // Channel pages by their tab, the channel search, next pages; any other browse (the Home feed's
    // categories, avatar lookups) gets the recorded web Home feed.
    server.on("POST", "/youtubei/v1/browse", [gate = browse_gate](const FakeRequest& r) {
      gate->wait();
      const auto body = nlohmann::json::parse(r.body);
      const std::string params = body.value("params", "");
      const char* fixture = "innertube/browse/home-web-2023-04-06.json";
      if (body.contains("continuation")) fixture = "innertube/browse/channel-tab-videos-continuation-2026-05.json";
      else if (body.contains("query")) fixture = "innertube/browse/channel-tab-streams-2026-05.json";
      else if (params.rfind("EgZzaG9ydHPy", 0) == 0) fixture = "innertube/browse/channel-tab-shorts-2026-01.json";
      else if (!params.empty()) fixture = "innertube/browse/channel-home-kurzgesagt-2026-01.json";
      return FakeResponse{200, read_fixture(fixture)};
    });
  }

  PageObject* current_page() {
    return session ? page_object(session->context().part<ui::AppShell>().navigation().page()) : nullptr;
  }
  template <typename Page>
  Page* shown_page() {
    Page* page = nullptr;
    EXPECT_TRUE(h.run_until([&] { return (page = qobject_cast<Page*>(current_page())) != nullptr; }));
    return page;
  }
  std::vector<nlohmann::json> bodies(const std::string& path, const char* key) {
    std::vector<nlohmann::json> out;
    for (const auto& r : server.requests_to(path)) {
      auto body = nlohmann::json::parse(r.body);
      if (body.contains(key)) out.push_back(std::move(body));
    }
    return out;
  }
  // Types into the focused field, key by key.
  void type(const std::string& text) {
    for (char c : text) QTest::keyClick(&window(), c);
    h.process();
  }
  void type_into_search_box(const std::string& text) {  // then Enter submits it
    QQuickItem* input = item("search-input");
    ASSERT_TRUE(input);
    input->forceActiveFocus();
    input->setProperty("text", "");
    type(text);
  }
  // Clicks an item once the window has drawn it where it is.
  void click_settled(const QString& name) {
    drawn();
    click(name);
  }
  void pick_menu_entry(const std::string& label) {
    OpenMenu* menu = session->context().kit().menu();
    const auto& items = menu->items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].label == label) return menu->pick(static_cast<int>(i));
    ADD_FAILURE() << "no menu entry " << label;
  }
};

// Where the Home page's cards are drawn (scene pixels), from the top row down, left to right.
std::vector<std::pair<double, double>> card_places(QQuickItem* page_view) {
  std::vector<std::pair<double, double>> places;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (!i->isVisible()) return;
    if (i->objectName().startsWith("vc-")) {
      const QPointF at = i->mapToScene({0, 0});
      places.emplace_back(at.y(), at.x());
    }
    for (QQuickItem* child : i->childItems()) walk(child);
  };
  if (page_view) walk(page_view);
  std::sort(places.begin(), places.end());
  return places;
}

// The program opens on Home with the first screen the last run stored, in a window `width` wide:
// the first frame that draws it has the columns the feed is then drawn in, each card where the
// feed's card in its place is drawn.
class HomeFirstScreen : public BrowseProgram {
 protected:
  // Fault guarded: Home laid its first rows out before its view had a width (at the 1000 px stand-in,
  // three columns) and moved every card to the real columns a moment later.
  void stays_put(int width, const std::string& name) {
    // A stored first screen of the recorded feed, and the window's bounds of the last run.
    home::HomeFeedSources sources = ui::home_feed_sources(*store, services->settings(), services->sign_ins());
    sources.shown = std::make_shared<home::ShownFeedIds>();
    Result<ItemPage> feed = home::build_home_feed(home::kHomeCategory, sources);
    ASSERT_TRUE(feed.ok()) << feed.error().to_string();
    ASSERT_GT(feed->items.size(), 12u);
    ASSERT_TRUE(
        store->kv_set(home::kHomeCacheKey, home::home_cache_text(feed->items, "local", system_clock().unix_seconds()))
            .ok());
    ASSERT_TRUE(
        store->kv_set("window", app::window_geometry_record({0, 0, static_cast<float>(width), 900}, false)).ok());
    browse_gate->set_closed(true);

    ui::InterfaceStart s;
    s.hand_off = app::become_primary(data_dir());
    ASSERT_TRUE(s.hand_off);
    auto started = ui::InterfaceSession::start(h.engine(), h.kit(), *services, std::move(s), nullptr);
    ASSERT_TRUE(started.ok()) << (started.ok() ? "" : started.error().to_string());
    session = std::move(started).value();
    ASSERT_EQ(window().width(), width);

    // The first frame that draws Home's cards, as it is about to be drawn.
    std::vector<std::pair<double, double>> first;  // (y, x)
    int first_columns = 0;
    HomePage* home = nullptr;
    auto frames = std::make_unique<QObject>();  // the frames are watched while it lives
    QObject::connect(&window(), &QQuickWindow::afterAnimating, frames.get(), [&] {
      if (!first.empty()) return;
      home = qobject_cast<HomePage*>(current_page());
      if (!home || !home->view()) return;
      first = card_places(home->view());
      first_columns = home->columns();
    });
    ASSERT_TRUE(h.run_until([&] { return !first.empty(); }));
    frames.reset();
    ASSERT_EQ(home->state(), HomePage::Items);
    const auto* stored = home->model().feed().items.get();
    h.run_until([] { return false; }, std::chrono::milliseconds(300));  // the page's fade-in
    screenshot(name + "-stored");

    // The feed comes (in an order of its own): its cards take the places of the stored ones.
    browse_gate->set_closed(false);
    ASSERT_TRUE(h.run_until([&] { return home->model().feed().items.get() != stored; }, std::chrono::seconds(30)));
    drawn();
    screenshot(name + "-feed");
    EXPECT_EQ(home->columns(), first_columns);
    EXPECT_GE(first_columns, 3);
    auto after = card_places(home->view());
    ASSERT_GE(first.size(), static_cast<size_t>(first_columns));
    ASSERT_GE(after.size(), first.size());
    after.resize(first.size());
    EXPECT_EQ(after, first);

    // A Home page made later (a new tab) starts at the width the shell has laid its pages out in.
    session->context().part<ui::ShellActions>().open_route_in_new_tab(ui::route::Home{}, true);
    auto* later = qobject_cast<HomePage*>(current_page());
    ASSERT_TRUE(later);
    ASSERT_NE(later, home);
    EXPECT_EQ(later->columns(), first_columns);
  }
};

TEST_F(HomeFirstScreen, TheFirstFrameHasTheFeedsColumnsAt1280) { stays_put(1280, "home-first-screen-1280"); }
TEST_F(HomeFirstScreen, TheFirstFrameHasTheFeedsColumnsAt1920) { stays_put(1920, "home-first-screen-1920"); }

TEST_F(BrowseProgram, TheSearchBoxOpensResultsAFilterChangesTheRequestAndTheNextPageArrives) {
  start();
  type_into_search_box("test");
  QTest::keyClick(&window(), Qt::Key_Return);
  SearchPage* page = shown_page<SearchPage>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->query(), "test");
  ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded && page->rows()->rowCount() > 0; }));
  const auto first = bodies("/youtubei/v1/search", "query");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].value("query", ""), "test");
  EXPECT_FALSE(first[0].contains("params"));
  // The first row's first item, as the rows the page has drawn have it.
  auto first_item = [&] {
    if (page->rows()->rowCount() == 0) return QString();
    const QVariantList items = page->rows()->row(0).value("items").toList();
    return items.isEmpty() ? QString() : items.front().value<CardItem>().id();
  };
  const QString first_video = first_item();
  ASSERT_FALSE(first_video.isEmpty());
  ASSERT_TRUE(h.run_until([&] { return item("vr-" + first_video) != nullptr; }));
  screenshot("browse-program-search");

  // A filter: the request carries the filter's params, and the panel shows it chosen.
  click_settled("filters");
  click_settled("f-Type-2");
  ASSERT_TRUE(h.run_until([&] { return bodies("/youtubei/v1/search", "query").size() == 2; }));
  SearchFilters channels;
  channels.kind = 2;
  EXPECT_EQ(bodies("/youtubei/v1/search", "query")[1].value("params", ""), encode_search_filters(channels));
  ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded; }));
  EXPECT_EQ(page->filtersLabel(), "Filters (active)");
  screenshot("browse-program-search-filtered");
  click_settled("f-Type-2");  // back to every kind
  ASSERT_TRUE(h.run_until([&] { return bodies("/youtubei/v1/search", "query").size() == 3; }));
  // The answer is drawn (the rows of every kind in place of the channels', the list back at its
  // top) before the wheel turns: a notch turned before would be undone by that reset.
  ASSERT_TRUE(h.run_until([&] {
    return page->state() == SearchPage::Loaded && first_item() == first_video && item("vr-" + first_video) != nullptr;
  }));

  // The next page arrives when the list is turned to its end: a notch at a time, each waited for
  // until the list has moved (a loaded machine draws the scroll's frames slowly), until the page
  // asks for it.
  const int rows = page->rows()->rowCount();
  QQuickItem* list = item("search-scroll");
  ASSERT_TRUE(list);
  auto asked = [&] { return !bodies("/youtubei/v1/search", "continuation").empty(); };
  // The wheel moves a list only as far as it is longer than its view: its new rows laid out first.
  ASSERT_TRUE(
      h.run_until([&] { return list->property("contentHeight").toDouble() > list->property("height").toDouble(); }));
  // How far down the list is from its top (its header's top, which moves as rows above are laid out).
  auto down = [&] { return list->property("contentY").toDouble() - list->property("originY").toDouble(); };
  for (int notch = 0; notch < 1000 && !asked() && !list->property("atYEnd").toBool(); ++notch) {
    const double y = down();
    wheel_down("search-scroll");
    ASSERT_TRUE(h.run_until([&] { return asked() || list->property("atYEnd").toBool() || down() > y; }))
        << "the list did not move at " << y;
  }
  ASSERT_TRUE(h.run_until([&] { return asked() && page->rows()->rowCount() > rows; }));
}

// What the window shows as the filter panel opens and closes over the results with the mini player
// in its corner: the software renderer draws into the window's backing store only what changed, and
// nothing of a row (its "⋮" button) stays drawn where the row no longer is. Opening the panel moves
// a row's button from above the player to under it.
TEST_F(BrowseProgram, TheFilterPanelOverTheResultsWithTheMiniPlayerShownLeavesNothingOfARowWhereItWas) {
  start();
  // What is checked is the software renderer's own drawing into the window's backing store; a
  // window drawn through OpenGL is drawn whole each frame.
  if (window().rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
    GTEST_SKIP() << "the window does not draw with the software renderer";
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  ASSERT_TRUE(plays("ud9d5cMDP_0"));
  hand_over("https://www.youtube.com/results?search_query=test");
  SearchPage* page = shown_page<SearchPage>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded && page->rows()->rowCount() > 3; }));
  ASSERT_TRUE(h.run_until([&] { return item("mini") != nullptr && item("filters") != nullptr; }));
  QQuickItem* mini = item("mini");
  // The window as the screen has it (the offscreen platform's screen hands back the backing store),
  // the player's picture left out: it may still change from one look to the next.
  const QRect corner = mini->mapRectToScene(QRectF(0, 0, mini->width(), mini->height())).toAlignedRect();
  auto on_screen = [&] {
    h.process();
    QImage image = window().screen()->grabWindow(window().winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QPainter(&image).fillRect(corner.adjusted(-2, -2, 2, 2), Qt::black);
    return image;
  };
  // Once it stops changing, the page's fade-in over (its last steps change too little to tell two
  // looks apart).
  auto settled = [&] {
    QImage shown, last;
    QQuickItem* page_in = item("page-in");
    EXPECT_TRUE(page_in);
    EXPECT_TRUE(h.run_until([&] { return !page_in || page_in->opacity() == 1; }));
    EXPECT_TRUE(h.run_until([&] {
      last = std::exchange(shown, on_screen());
      return shown == last;
    }));
    return shown;
  };
  // The window drawn whole: a new size has the renderer draw all of it, and so does the old size
  // given back.
  auto drawn_whole = [&] {
    const QSize size = window().size();
    std::vector<QSize> swapped;
    auto counting =
        QObject::connect(&window(), &QQuickWindow::frameSwapped, [&] { swapped.push_back(window().size()); });
    window().resize(size + QSize(0, 1));
    EXPECT_TRUE(h.run_until([&] { return !swapped.empty() && swapped.back() != size; }));
    window().resize(size);
    EXPECT_TRUE(h.run_until([&] { return !swapped.empty() && swapped.back() == size; }));
    QObject::disconnect(counting);
    return settled();
  };
  for (const bool open : {true, false, true}) {
    SCOPED_TRACE(open ? "the panel opened" : "the panel closed");
    int frames = 0;
    auto counting = QObject::connect(&window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    click_settled("filters");
    ASSERT_TRUE(h.run_until([&] { return frames > 0 && page->showFilters() == open; }));
    QObject::disconnect(counting);
    const QImage shown = settled();
    const QImage whole = drawn_whole();
    if (shown != whole) {
      shown.save(QString::fromStdString(test::UiHarness::screens_dir() + "/browse-program-filters-shown.png"));
      whole.save(QString::fromStdString(test::UiHarness::screens_dir() + "/browse-program-filters-whole.png"));
    }
    EXPECT_TRUE(shown == whole) << "the window shows what the scene no longer has (see browse-program-filters-*.png)";
  }
  screenshot("browse-program-search-filters-mini-player");
}

TEST_F(BrowseProgram, AResultsChannelOpensTheChannelPageWithItsTabAndSearch) {
  start();
  hand_over("https://www.youtube.com/results?search_query=test");
  SearchPage* search = shown_page<SearchPage>();
  ASSERT_TRUE(search);
  EXPECT_EQ(search->query(), "test");
  ASSERT_TRUE(h.run_until([&] { return search->state() == SearchPage::Loaded && search->rows()->rowCount() > 0; }));
  // The channel chip of the first video row.
  const CardItem first = search->rows()->row(0).value("items").toList().front().value<CardItem>();
  ASSERT_TRUE(first.video() && first.video()->channel_id);
  ASSERT_TRUE(h.run_until([&] { return item("vrc-" + first.id()) != nullptr; }));
  click_settled("vrc-" + first.id());
  ChannelPage* page = shown_page<ChannelPage>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->model().channel_id(), *first.video()->channel_id);
  ASSERT_TRUE(h.run_until([&] { return page->headerState() == ChannelPage::Loaded && page->items()->count() > 0; }));
  const auto loads = bodies("/youtubei/v1/browse", "params");
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back().value("browseId", ""), *first.video()->channel_id);
  EXPECT_EQ(loads.back().value("params", ""), kChannelVideosParams);
  ASSERT_TRUE(h.run_until([&] { return item("ch-name") != nullptr; }));
  screenshot("browse-program-channel");

  // The Shorts tab, then a search inside the channel.
  click_settled("ct-2");
  ASSERT_TRUE(h.run_until([&] { return page->shortsLayout() && page->items()->count() > 0; }));
  EXPECT_EQ(bodies("/youtubei/v1/browse", "params").back().value("params", "").rfind("EgZzaG9ydHPy", 0), 0u);
  QQuickItem* box = item("ch-search");
  ASSERT_TRUE(box);
  make_active();
  box->forceActiveFocus();
  type("space");
  QTest::keyClick(&window(), Qt::Key_Return);
  ASSERT_TRUE(h.run_until([&] { return !bodies("/youtubei/v1/browse", "query").empty(); }));
  EXPECT_EQ(bodies("/youtubei/v1/browse", "query").back().value("query", ""), "space");
  ASSERT_TRUE(h.run_until([&] { return page->contentState() == ChannelPage::Loaded && page->showChannel(); }));
  screenshot("browse-program-channel-search");
}

TEST_F(BrowseProgram, BlockingAChannelHidesItsCardsOnHomeAtTheNextDraw) {
  start();
  HomePage* home = shown_page<HomePage>();
  ASSERT_TRUE(home);
  // The cards of the Home feed and the channel of one of them.
  auto home_videos = [&] {
    std::vector<VideoItem> out;
    for (int r = 0; r < home->rows()->rowCount(); ++r)
      for (const auto& v : home->rows()->row(r).value("items").toList()) {
        const CardItem card = v.value<CardItem>();
        if (const VideoItem* video = card.video()) out.push_back(*video);
      }
    return out;
  };
  ASSERT_TRUE(h.run_until([&] { return !home_videos().empty(); }, std::chrono::seconds(30)));
  const VideoItem target = [&] {
    for (const auto& v : home_videos())
      if (v.channel_id) return v;
    return VideoItem{};
  }();
  ASSERT_TRUE(target.channel_id);
  auto of_target = [&] {
    size_t n = 0;
    for (const auto& v : home_videos()) n += v.channel_id == target.channel_id;
    return n;
  };
  ASSERT_GT(of_target(), 0u);

  // A handed-over link of the channel opens its page; its menu blocks it.
  hand_over("https://www.youtube.com/channel/" + *target.channel_id);
  ChannelPage* page = shown_page<ChannelPage>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->headerState() == ChannelPage::Loaded && item("ch-more"); }));
  click_settled("ch-more");
  pick_menu_entry("Block channel (hide everywhere)");
  const auto blocked = test::setting<std::vector<BlockedChannel>>(settings_holder(), "blocked_channels");
  ASSERT_EQ(blocked.size(), 1u);
  EXPECT_EQ(blocked[0].channel_id, *target.channel_id);

  // Back on Home, its cards are gone; the other channels' stay.
  QTest::keyClick(&window(), Qt::Key_Left, Qt::AltModifier);
  ASSERT_EQ(shown_page<HomePage>(), home);
  EXPECT_TRUE(h.run_until([&] { return of_target() == 0 && !home_videos().empty(); }));
  EXPECT_FALSE(item("vc-" + QString::fromStdString(target.id)));
  screenshot("browse-program-home-after-block");
}

TEST_F(BrowseProgram, TheWatchPagesChannelRowOpensTheChannel) {
  start();
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  watch::WatchPage* watch = page_of("ud9d5cMDP_0");
  ASSERT_TRUE(watch);
  ASSERT_TRUE(h.run_until([&] { return watch->details_status() == watch::DetailsStatus::Loaded && item("w-chan"); }));
  const std::string owner = watch->details()->channel_id;
  click_settled("w-chan");
  ChannelPage* page = shown_page<ChannelPage>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->model().channel_id(), owner);
}

// Every route kind opens a page of its own in the program's window, drawn by its component: the
// pages the program registers leave no kind out (one without a page showed "This page is not
// available yet").
TEST_F(BrowseProgram, EveryRouteKindOpensItsOwnPage) {
  start();
  struct Case {
    Route route;
    const char* kind;
  };
  const Case cases[] = {
      {route::Home{}, "HomePage"},
      {route::Explore{1}, "HomePage"},
      {route::Shorts{}, "ShortsPage"},
      {route::Subscriptions{}, "FeedPage"},
      {route::Channels{}, "ChannelsPage"},
      {route::History{}, "HistoryPage"},
      {route::Playlists{}, "LibraryPage"},
      {route::LocalPlaylist{1}, "PlaylistPage"},
      {route::Playlist{"PLbpi6ZahtOH6Blw3RGYpWkSByi_T7Rygb"}, "PlaylistPage"},
      {route::Search{"test"}, "SearchPage"},
      {route::Channel{kChannelId}, "ChannelPage"},
      {route::Watch{"ud9d5cMDP_0", {}, {}}, "WatchPage"},
      {route::Settings{}, "SettingsPage"},
      {route::Downloads{}, "DownloadsPage"},
  };
  static_assert(std::size(cases) == kRouteKindCount);
  std::set<RouteKind> kinds;
  AppShell& shell = session->context().part<ui::AppShell>();
  for (const Case& c : cases) {
    SCOPED_TRACE(route_title(c.route) + " (" + c.kind + ")");
    EXPECT_TRUE(kinds.insert(route_kind(c.route)).second) << "a second case of its kind";
    shell.navigation().navigate(c.route);
    ASSERT_TRUE(h.run_until([&] {
      PageObject* page = page_object(shell.navigation().page());
      QQuickItem* view = page ? page->view() : nullptr;
      return page && page->kind() == c.kind && view && view->isVisible() && view->width() > 0;
    }));
  }
  EXPECT_EQ(kinds.size(), size_t(kRouteKindCount));
}

}  // namespace
}  // namespace kelvarin::ui
