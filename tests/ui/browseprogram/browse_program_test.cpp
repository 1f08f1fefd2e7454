// The real program's window (the fixture of the watch page's program tests) against a fake web host
// on 127.0.0.1 that answers searches, channel pages and the Home feed with recorded answers: the
// search box and a handed-over search link open the Search page, a filter changes the request, the
// next page arrives at the end; a result's channel, a handed-over channel link and the watch page's
// channel row open the Channel page, whose tab and search inside the channel load; blocking the
// channel there hides its cards on Home when Home is drawn next.
#include "../watchprogram/WatchProgramFixture.h"

#include "api/innertube/Browse.h"
#include "ui/cards/CardItem.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/channel/ChannelPage.h"
#include "ui/pages/home/HomePage.h"
#include "ui/pages/search/SearchPage.h"

#include <QTest>

// libmpv plays the sound through SDL's audio output here, which keeps a few small blocks until the
// process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }

namespace kelvarin::ui {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::read_fixture;

const char* const kChannelId = "UCsXVk37bltHxD1rDPwtNM8Q";

class BrowseProgram : public test::WatchProgramFixture {
 protected:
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
    server.on("POST", "/youtubei/v1/browse", [](const FakeRequest& r) {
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
    return session ? page_object(session->context().app_shell().navigation().page()) : nullptr;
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
    h.grab();
    h.process();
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
  ASSERT_TRUE(h.run_until([&] {
    return item("vr-" + page->rows()
                            ->data(page->rows()->index(0), SearchRows::ItemsRole)
                            .toList()
                            .front()
                            .value<CardItem>()
                            .id()) != nullptr;
  }));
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
  ASSERT_TRUE(h.run_until([&] { return page->state() == SearchPage::Loaded && page->rows()->rowCount() > 0; }));

  // The next page arrives when the list is turned to its end.
  const int rows = page->rows()->rowCount();
  ASSERT_TRUE(h.run_until(
      [&] {
        wheel_down("search-scroll");
        return !bodies("/youtubei/v1/search", "continuation").empty() && page->rows()->rowCount() > rows;
      },
      std::chrono::seconds(30)));
}

TEST_F(BrowseProgram, AResultsChannelOpensTheChannelPageWithItsTabAndSearch) {
  start();
  hand_over("https://www.youtube.com/results?search_query=test");
  SearchPage* search = shown_page<SearchPage>();
  ASSERT_TRUE(search);
  EXPECT_EQ(search->query(), "test");
  ASSERT_TRUE(h.run_until([&] { return search->state() == SearchPage::Loaded && search->rows()->rowCount() > 0; }));
  // The channel chip of the first video row.
  const CardItem first =
      search->rows()->data(search->rows()->index(0), SearchRows::ItemsRole).toList().front().value<CardItem>();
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
      for (const auto& v : home->rows()->data(home->rows()->index(r), HomeRows::ItemsRole).toList()) {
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
  ASSERT_EQ(current_settings()->blocked_channels.size(), 1u);
  EXPECT_EQ(current_settings()->blocked_channels[0].channel_id, *target.channel_id);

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

}  // namespace
}  // namespace kelvarin::ui
