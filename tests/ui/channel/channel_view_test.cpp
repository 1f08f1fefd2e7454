// The Channel page in a window against a fake InnerTube server answering with recorded channel
// browse answers: the header and its about text, the tabs, the next page at the end, a tab and a
// search inside the channel, the menu with its speed and block entries, the failure and empty
// states; and screenshots of its widths, tabs and both themes.

#include "UiHarness.h"

#include "PageViews.h"

#include "EndlessPages.h"
#include "FakeServer.h"
#include "Fixtures.h"
#include "TempDir.h"
#include "api/innertube/Browse.h"
#include "api/innertube/Channel.h"
#include "core/Endpoints.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardItem.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Menus.h"
#include "ui/kit/OpenMenu.h"
#include "ui/pages/channel/ChannelPage.h"
#include "ui/pages/home/HomePage.h"
#include "ui/startup/Wiring.h"

#include "HomeFakes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

#include <atomic>
#include <optional>

namespace kelvarin::ui {
namespace {

const char* const kChannelId = "UCsXVk37bltHxD1rDPwtNM8Q";
const char* const kFirstPage = "innertube/browse/channel-home-kurzgesagt-2026-01.json";
const char* const kShorts = "innertube/browse/channel-tab-shorts-2026-01.json";
const char* const kPlaylists = "innertube/browse/channel-tab-playlists-2026-01.json";
const char* const kNextPage = "innertube/browse/channel-tab-videos-continuation-2026-05.json";
// No recorded answer of a search inside a channel: a channel tab's answer has the same shape.
const char* const kSearch = "innertube/browse/channel-tab-streams-2026-05.json";

ChannelInfo recorded(const char* fixture) {
  auto doc = JsonDocument::parse(test::read_fixture(fixture));
  EXPECT_TRUE(doc.ok()) << fixture;
  return doc.ok() ? read_channel_page(kChannelId, doc->root()) : ChannelInfo{};
}

struct ChannelView : ::testing::Test, test::PageWorld {
  test::CountingWorker worker;
  std::atomic<int> first_status{200};
  std::atomic<int> tab_status{200};
  std::atomic<bool> empty_tab{false};
  // Next pages from a server whose list never ends (EndlessPages.h), when set; each waits while
  // they are held.
  std::atomic<std::optional<test::Endless>> endless;
  std::atomic<int> endless_pages{0};
  test::HeldAnswers held;

  ChannelView() {
    server.on("POST", "/youtubei/v1/browse", [this](const test::FakeRequest& r) {
      const auto body = nlohmann::json::parse(r.body);
      const std::string params = body.value("params", "");
      auto answer = [](const char* fixture) { return test::FakeResponse{200, test::read_fixture(fixture)}; };
      if (const std::optional<test::Endless> mode = endless.load(); body.contains("continuation") && mode) {
        held.wait();
        return test::FakeResponse{200, test::endless_page(*mode, "onResponseReceivedActions",
                                                          test::continuation_of(r.body), endless_pages++)};
      }
      if (body.contains("continuation")) return answer(kNextPage);
      if (body.contains("query")) return answer(kSearch);
      if (params == kChannelVideosParams) {
        if (first_status != 200) return test::FakeResponse{first_status.load(), R"({"error":{"code":404}})"};
        return answer(kFirstPage);
      }
      if (tab_status != 200) return test::FakeResponse{tab_status.load(), R"({"error":{"code":500}})"};
      if (empty_tab) return test::FakeResponse{200, "{}"};
      if (params.find("EgZzaG9ydHPy") == 0) return answer(kShorts);
      if (params.find("EglwbGF5bGlzdHPy") == 0) return answer(kPlaylists);
      return answer(kFirstPage);
    });
  }
  ~ChannelView() override {
    held.hold(false);
    worker.wait_idle();
  }

  std::unique_ptr<ChannelPage> make(std::string id = kChannelId) {
    channel::ChannelJobs jobs = channel_jobs(h.context());
    jobs.worker = &worker;
    return std::make_unique<ChannelPage>(route::Channel{std::move(id)}, card_context(h.context()), std::move(jobs));
  }
  QQuickItem* show(ChannelPage& page, int width = 1280, int height = 900) {
    return test::show_page(h, "ChannelPage", &page, width, height);
  }
  bool shown(const QString& name) { return test::shown(h, name); }
  QString text(const QString& name) { return h.get(name)->property("text").toString(); }
  void click(const QString& name) { test::click_settled(h, name); }
  // The page's first-page browses (a channel avatar lookup of the cards' followed channels is not
  // one), and its next pages.
  std::vector<nlohmann::json> browses(bool next_pages = false) {
    std::vector<nlohmann::json> out;
    for (const auto& r : server.requests_to("/youtubei/v1/browse")) {
      auto body = nlohmann::json::parse(r.body);
      if (next_pages ? body.contains("continuation") : body.contains("params")) out.push_back(std::move(body));
    }
    return out;
  }
  std::unique_ptr<ChannelPage> loaded(int width = 1280, int height = 900) {
    auto page = make();
    show(*page, width, height);
    EXPECT_TRUE(h.run_until([&] { return page->headerState() == ChannelPage::Loaded && page->items()->count() > 0; }));
    return page;
  }
  std::vector<std::string> menu_labels() {
    std::vector<std::string> out;
    for (const auto& item : h.kit().menu()->items()) out.push_back(item.label);
    return out;
  }
  void pick(const std::string& label) {
    const auto& items = h.kit().menu()->items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].label == label) return h.kit().menu()->pick(static_cast<int>(i));
    ADD_FAILURE() << "no menu entry " << label;
  }
};

TEST_F(ChannelView, TheHeaderTabsAndTheNextPageAtTheEnd) {
  const ChannelInfo info = recorded(kFirstPage);
  // A followed channel whose stored name is out of date.
  ASSERT_TRUE(store->upsert_subscription(kChannelId, "Old name", std::nullopt).ok());
  h.cards().reload_subscriptions();
  auto page = loaded();
  const auto followed = store->list_subscriptions().value();
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].name, info.channel.name);
  EXPECT_EQ(followed[0].avatar, info.channel.avatar);
  // The cards look the followed channels up on a worker.
  EXPECT_TRUE(h.run_until([&] { return h.get("ch-sub")->property("subscribed").toBool(); }));
  ASSERT_EQ(browses().size(), 1u);
  EXPECT_EQ(browses()[0].value("browseId", ""), kChannelId);
  EXPECT_EQ(browses()[0].value("params", ""), kChannelVideosParams);
  EXPECT_EQ(text("ch-name").toStdString(), info.channel.name);
  EXPECT_EQ(text("ch-meta"), "@kurzgesagt \u2022 25m subscribers \u2022 337 videos");
  // Home, Videos, Shorts and Playlists; Posts, Store and Search are not offered. Videos is selected.
  std::vector<QString> labels;
  for (int i = 0; i < 4; ++i) labels.push_back(page->tabs()[i].toMap()["label"].toString());
  EXPECT_EQ(labels, (std::vector<QString>{"Home", "Videos", "Shorts", "Playlists"}));
  EXPECT_EQ(page->tabs().size(), 4);
  EXPECT_TRUE(page->tabs()[1].toMap()["selected"].toBool());
  EXPECT_EQ(page->items()->count(), static_cast<int>(info.page.items.size()));
  // The grid makes its cards as it lays out, which may come a frame after the items.
  EXPECT_TRUE(
      h.run_until([&] { return shown(QString::fromStdString("vc-" + as_video(info.page.items.front())->id)); }));
  EXPECT_FALSE(page->showChannel());

  // The about text: two lines and "Show more"; the whole text after the click.
  ASSERT_TRUE(shown("ch-about-more"));
  EXPECT_EQ(text("ch-about-more"), "Show more");
  EXPECT_TRUE(shown("ch-about-preview"));
  EXPECT_FALSE(shown("ch-about"));
  click("ch-about-more");
  EXPECT_EQ(text("ch-about-more"), "Show less");
  EXPECT_TRUE(shown("ch-about"));
  EXPECT_FALSE(shown("ch-about-preview"));
  h.screenshot("channel-about-open");
  click("ch-about-more");
  EXPECT_EQ(text("ch-about-more"), "Show more");

  // At the end of the grid the next page is asked for with the answer's token and appended, with the
  // channel's name where its videos lack one.
  ASSERT_TRUE(info.page.continuation);
  auto* grid = qobject_cast<QQuickItem*>(h.get("card-grid"));
  // (Put at its end until the request is seen: an answer drawn by then may have asked for more.)
  ASSERT_TRUE(h.run_until([&] {
    if (!browses(true).empty()) return true;
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    return false;
  }));
  EXPECT_EQ(browses(true)[0].value("continuation", ""), *info.page.continuation);
  ASSERT_TRUE(h.run_until([&] { return page->items()->count() > static_cast<int>(info.page.items.size()); }));
  const VideoItem* appended = as_video(page->items()->items()[info.page.items.size()]);
  ASSERT_TRUE(appended);
  EXPECT_FALSE(appended->channel_name.empty());
}

// Next pages that add nothing: a few in a row, or one that gives its token back, end the paging
// with "No more results"; a grid drawn again and again afterwards asks for nothing more.
TEST_F(ChannelView, NextPagesThatAddNothingEndWithNoMoreResults) {
  struct Case {
    const char* name;
    test::Endless server;
    size_t want_next_pages;
  } cases[] = {
      {"empty pages, a new token each", test::Endless::EmptyPages, 3},
      {"pages whose every video the content filters hide", test::Endless::HiddenVideos, 3},
      {"the token given back", test::Endless::SameToken, 1},
  };
  h.apply_settings(*test::settings_with(R"({"blocked_keywords": [)" + test::json_text(test::kHiddenKeyword) + "]}"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endless = c.server;
    const size_t before = browses(true).size();
    auto page = loaded();
    auto* grid = qobject_cast<QQuickItem*>(h.get("card-grid"));
    h.run_until(
        [&] {
          QMetaObject::invokeMethod(grid, "positionViewAtEnd");
          return shown("ch-end") || browses(true).size() - before > 200;
        },
        std::chrono::minutes(2));
    EXPECT_TRUE(shown("ch-end"));
    for (int i = 0; i < 20; ++i) {
      QMetaObject::invokeMethod(grid, "positionViewAtEnd");
      page->refresh();
      h.process();
    }
    worker.wait_idle();
    EXPECT_EQ(browses(true).size() - before, c.want_next_pages);
    EXPECT_FALSE(page->loadingMore());
    if (c.server == test::Endless::EmptyPages) h.screenshot("channel-no-more-results");
    h.load_qml("import QtQuick\nItem {}");
    worker.wait_idle();
  }
}

// A page put away (Back, another tab) while its next page loads asks for none after it, however
// often the shell draws its kept pages again meanwhile; shown again, it goes on.
TEST_F(ChannelView, APageThatIsNotShownAsksForNoNextPage) {
  endless = test::Endless::EmptyPages;
  held.hold(true);
  auto page = make();
  auto other = make();
  ui::PageHost* host = test::host_page(h, page.get(), 1280, 900);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(h.run_until([&] { return page->headerState() == ChannelPage::Loaded && page->items()->count() > 0; }));
  auto* grid = qobject_cast<QQuickItem*>(h.get("card-grid"));
  ASSERT_TRUE(h.run_until([&] {
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    return held.waiting() == 1;
  }));
  host->setPage(other.get());
  ASSERT_TRUE(h.run_until([&] { return other->headerState() == ChannelPage::Loaded; }));
  const size_t asked = browses(true).size();
  held.hold(false);
  ASSERT_TRUE(h.run_until([&] { return !page->loadingMore(); }));
  for (int i = 0; i < 1000; ++i) {
    page->refresh();
    h.process();
  }
  worker.wait_idle();
  h.process();
  EXPECT_EQ(browses(true).size(), asked) << "the page put away asked for more";
  EXPECT_EQ(endless_pages, 1);

  host->setPage(page.get());
  grid = qobject_cast<QQuickItem*>(find_item(host, "card-grid", test::Find::Visible));
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(h.run_until([&] {
    QMetaObject::invokeMethod(grid, "positionViewAtEnd");
    return shown("ch-end");
  }));
  worker.wait_idle();
  EXPECT_EQ(endless_pages, 3);
  host->setPage(nullptr);
}

TEST_F(ChannelView, ATabAndASearchInsideTheChannelLoad) {
  auto page = loaded();
  click("ct-2");  // Shorts
  ASSERT_TRUE(h.run_until([&] { return browses().size() == 2 && page->contentState() == ChannelPage::Loaded; }));
  EXPECT_EQ(browses()[1].value("params", "").rfind("EgZzaG9ydHPy", 0), 0u) << browses()[1].dump();
  EXPECT_TRUE(page->shortsLayout());
  EXPECT_EQ(page->minCardWidth(), 200);
  EXPECT_TRUE(page->tabs()[2].toMap()["selected"].toBool());
  ASSERT_GT(page->items()->count(), 0);
  EXPECT_TRUE(h.run_until([&] { return shown("sc-" + page->items()->at(0).id()); }));
  h.screenshot("channel-shorts-tab");

  // A search: sent with the box's text as typed, no tab selected, video cards with their channel.
  QQuickItem* box = h.get("ch-search");
  box->forceActiveFocus();
  box->setProperty("text", " science ");
  h.key(Qt::Key_Return);
  ASSERT_TRUE(h.run_until([&] { return browses().size() == 3 && page->contentState() == ChannelPage::Loaded; }));
  EXPECT_EQ(browses()[2].value("query", ""), " science ");
  EXPECT_EQ(browses()[2].value("params", ""), kChannelSearchParams);
  EXPECT_EQ(browses()[2].value("browseId", ""), kChannelId);
  for (const auto& tab : page->tabs()) EXPECT_FALSE(tab.toMap()["selected"].toBool());
  EXPECT_TRUE(page->showChannel());
  EXPECT_FALSE(page->shortsLayout());
  EXPECT_EQ(text("ch-search"), " science ");
  // Enter on spaces only: nothing.
  box->setProperty("text", "   ");
  h.key(Qt::Key_Return);
  h.process();
  EXPECT_EQ(browses().size(), 3u);
  // A tab ends the search.
  click("ct-3");
  ASSERT_TRUE(h.run_until([&] { return browses().size() == 4 && page->contentState() == ChannelPage::Loaded; }));
  EXPECT_TRUE(page->tabs()[3].toMap()["selected"].toBool());
  EXPECT_TRUE(h.run_until([&] { return shown("pc-" + page->items()->at(0).id()); }));
}

TEST_F(ChannelView, TheMenuForgetsTheSpeedAndBlocksTheChannel) {
  ASSERT_TRUE(store->set_channel_speed(kChannelId, 1.5).ok());
  ASSERT_TRUE(store->set_channel_speed("UCanotherChannel0000000", 2).ok());
  auto page = loaded();
  // The header lays out its row of buttons in a frame after the page has loaded.
  ASSERT_TRUE(h.run_until([&] { return shown("ch-speed"); }));
  EXPECT_EQ(h.get("ch-speed")->property("label").toString(), "1.5x speed");
  click("ch-more");
  EXPECT_EQ(menu_labels(), (std::vector<std::string>{"Copy channel link", "Open on YouTube",
                                                     "Block channel (hide everywhere)", "Reset remembered speed"}));
  pick("Copy channel link");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            std::string("https://www.youtube.com/channel/") + kChannelId);

  click("ch-more");
  pick("Reset remembered speed");
  EXPECT_FALSE(store->get_channel_speed(kChannelId));
  EXPECT_EQ(store->get_channel_speed("UCanotherChannel0000000"), 2.0);  // only this channel's
  EXPECT_TRUE(h.run_until([&] { return !shown("ch-speed"); }));

  const int before = page->items()->count();
  click("ch-more");
  EXPECT_EQ(menu_labels().size(), 3u);
  pick("Block channel (hide everywhere)");
  EXPECT_EQ(test::setting<std::vector<BlockedChannel>>(settings_holder(), "blocked_channels"),
            (std::vector<BlockedChannel>{{kChannelId, recorded(kFirstPage).channel.name}}));
  h.process();
  // The page of the blocked channel keeps listing its videos; the menu now offers to unblock.
  EXPECT_EQ(page->items()->count(), before);
  click("ch-more");
  EXPECT_EQ(menu_labels()[2], "Unblock channel");
  EXPECT_EQ(h.kit().menu()->items()[2].icon, "circle-check");
  pick("Unblock channel");
  EXPECT_TRUE(test::setting<std::vector<BlockedChannel>>(settings_holder(), "blocked_channels").empty());
}

TEST_F(ChannelView, BlockingTheChannelHidesItsVideosOnHomeFromTheNextDraw) {
  // Regression: "Block channel" saved the block, but the Home page drew from the settings it was
  // last given and kept the channel's cards until a restart.
  home::HomeServices services = home_services(h.context());
  services.worker = &worker;
  std::atomic<bool> tried{true};
  services.cache.tried = &tried;
  services.build_feed = [](int64_t) {
    ItemPage page;
    for (int i = 0; i < 6; ++i) {
      VideoItem v = test::video(i);
      v.channel_id = i % 2 ? "UCblockMe0000000000000000" : "UCkeepMe00000000000000000";
      page.items.emplace_back(std::move(v));
    }
    return Result<ItemPage>(std::move(page));
  };
  HomePage home(2, home_parts(h.context()), std::move(services));
  h.load("HomePage", {{"page", QVariant::fromValue<QObject*>(&home)}, {"width", 1280}, {"height", 800}});
  auto shown_ids = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < home.rows()->rowCount(); ++r)
      for (const auto& v : home.rows()->row(r).value("items").toList())
        out.push_back(v.value<CardItem>().id().toStdString());
    return out;
  };
  ASSERT_TRUE(h.run_until([&] { return shown_ids().size() == 6; }));
  EXPECT_TRUE(h.run_until([&] { return shown(QString::fromStdString("vc-" + test::vid(1))); }));

  auto items = channel_context_menu(card_context(h.context()), "UCblockMe0000000000000000", "Blocked");
  (*items[2].handler)();  // "Block channel (hide everywhere)"
  const std::vector<std::string> kept{test::vid(0), test::vid(2), test::vid(4)};
  EXPECT_TRUE(h.run_until([&] { return shown_ids() == kept; }));
  EXPECT_FALSE(shown(QString::fromStdString("vc-" + test::vid(1))));

  items = channel_context_menu(card_context(h.context()), "UCblockMe0000000000000000", "Blocked");
  ASSERT_EQ(items[2].label, "Unblock channel");
  (*items[2].handler)();
  EXPECT_TRUE(h.run_until([&] { return shown_ids().size() == 6; }));
}

TEST_F(ChannelView, FailureAndEmptyStatesAndScreenshots) {
  for (const std::string theme : {"dark", "light"}) {
    test::use_theme(h, theme);
    first_status = 404;
    {
      auto page = make();
      show(*page);
      ASSERT_TRUE(h.run_until([&] { return page->headerState() == ChannelPage::Error; }));
      EXPECT_TRUE(shown("ch-error"));
      EXPECT_FALSE(shown("ch-scroll"));
      EXPECT_FALSE(page->headerError().isEmpty());
      h.screenshot("channel-error-" + theme);
      h.load_qml("import QtQuick\nItem {}");
    }
    first_status = 200;
    // Grids of 1, 3 and 6 columns (the Shorts tab at the widest).
    for (auto [width, columns] : {std::pair{560, 1}, std::pair{1100, 3}, std::pair{1400, 6}}) {
      auto page = loaded(width, 1000);
      if (columns == 6) {
        click("ct-2");
        ASSERT_TRUE(h.run_until([&] { return page->shortsLayout() && page->items()->count() > 0; }));
      }
      h.process();
      EXPECT_EQ(h.get("ch-scroll")->property("columns").toInt(), columns);
      h.screenshot("channel-" + theme + "-columns-" + std::to_string(columns));
      h.load_qml("import QtQuick\nItem {}");
    }
    // A tab that fails, then one with nothing to show: the header and tabs stay usable.
    auto page = loaded();
    tab_status = 500;
    click("ct-3");
    ASSERT_TRUE(h.run_until([&] { return page->contentState() == ChannelPage::Error; }));
    EXPECT_TRUE(shown("ch-list-error"));
    EXPECT_TRUE(shown("ct-0"));
    h.screenshot("channel-tab-error-" + theme);
    tab_status = 200;
    empty_tab = true;
    click("ct-3");
    ASSERT_TRUE(h.run_until([&] { return page->listEmpty(); }));
    EXPECT_TRUE(shown("ch-empty"));
    h.screenshot("channel-empty-" + theme);
    empty_tab = false;
    h.load_qml("import QtQuick\nItem {}");
  }
}

}  // namespace
}  // namespace kelvarin::ui
