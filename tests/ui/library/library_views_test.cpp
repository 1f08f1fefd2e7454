// The library pages in a window over a real library file: the history of 50,000 entries paging in
// as its list scrolls, searched, an entry removed and the whole history cleared after the
// confirmation; the playlist page's rows and buttons; the feed, channels and library pages; and
// screenshots of every page, empty and filled, in both themes.
#include "FakeServer.h"
#include "LibraryFixture.h"
#include "UiHarness.h"
#include "api/innertube/Playlist.h"
#include "core/Endpoints.h"

#include "EndlessPages.h"
#include "FakeServer.h"
#include "Fixtures.h"
#include "PageViews.h"
#include "api/accounts/TvFeeds.h"
#include "api/innertube/Jobs.h"
#include "core/Endpoints.h"

#include "store/History.h"
#include "ui/pages/channels/ChannelsPage.h"
#include "ui/pages/history/HistoryPage.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/pages/playlist/PlaylistPage.h"
#include "ui/pages/subscriptions/FeedPage.h"

#include <QQuickItem>
#include <QTest>

#include <fmt/format.h>

#include <atomic>
#include <optional>

namespace kelvarin::ui {
namespace {

using test::lib_video;

const ContentLocale kLocale{"en", "US"};

struct LibraryViews : ::testing::Test, test::LibraryFixture {
  LibraryViews() {
    h.use_store(*store);
    h.use_settings(settings);
  }
  // The cards read the store and the settings of the harness's context.
  ScopedSettingsHolder settings_scope{settings};
  test::UiHarness h;

  library::LibraryServices view_services() {
    library::LibraryServices s = services();
    s.ui = &h.scheduler();
    return s;
  }
  // Runs the worker's jobs and the window's events until `done`, or fails after many rounds.
  bool until(const std::function<bool()>& done) {
    for (int round = 0; round < 400; ++round) {
      worker.run_pending();
      h.process();
      if (done()) return true;
    }
    return false;
  }
  void drain() {
    for (int round = 0; round < 20; ++round) {
      worker.run_pending();
      h.process();
    }
  }
  // The page's component on the window's background, as the shell shows it.
  QQuickItem* show(const char* component, QObject* page, int width = 1280, int height = 800) {
    // By its file: the page's C++ type carries the same name.
    const QString qml =
        QStringLiteral(
            "import QtQuick\nimport Kelvarin\nRectangle { id: bg; property QtObject page; color: Pal.bg\n"
            "Loader { anchors.fill: parent; source: \"qrc:/qt/qml/Kelvarin/%1.qml\"\n"
            "onLoaded: item.page = bg.page } }")
            .arg(component);
    return h.load_qml(qml, {{"page", QVariant::fromValue(page)}, {"width", width}, {"height", height}});
  }
  bool shown(const QString& name) {
    QQuickItem* item = find_drawn(h, h.window(), name, test::Find::Visible);
    return item && item->isVisible() && item->width() > 0;
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&h.window(), *c);
  }
  // Shows the page in each theme and saves `<name>-light` and `<name>-dark`.
  void screenshots(const std::string& name) {
    for (const char* theme : {"light", "dark"}) {
      h.apply_settings(*test::settings_with(settings, R"({"theme": )" + test::json_text(theme) + "}"));
      drain();
      h.screenshot(name + "-" + theme);
    }
  }
  void record_history(int n) {
    ASSERT_TRUE(store->batch([&](StoreBatch& b) -> Status {
      for (int i = n - 1; i >= 0; --i) {
        clock.advance(std::chrono::seconds(90));
        VideoItem v = lib_video(fmt::format("v{:06}", i), i % 10 == 0 ? fmt::format("Music night {}", i)
                                                                      : fmt::format("A long talk about things {}", i));
        v.duration_text = "12:34";
        v.views_text = "1.2K views";
        KEL_TRY_STATUS(b.record_history(v));
      }
      return Status();
    }));
  }
};

TEST_F(LibraryViews, AHistoryOfFiftyThousandEntriesPagesSearchesRemovesAndClears) {
  record_history(50'000);
  for (const char* q : {"lofi beats", "how to bake bread"}) ASSERT_TRUE(store->add_search_history(q));
  history::HistoryPage page(view_services());
  show("HistoryPage", &page);
  ASSERT_TRUE(until([&] { return page.rows()->count() > 0; }));
  EXPECT_EQ(page.model().local_entries().size(), 100u);
  EXPECT_TRUE(shown("ht-Watched"));
  EXPECT_TRUE(shown("hx-v000000"));
  screenshots("history-filled");

  // Scrolled to its end, the list reads the next 100 entries, and again.
  auto* list = qobject_cast<QQuickItem*>(h.get("hist-scroll"));
  // (Put at its end until the entries are read: a page drawn by then may have read the next too, but
  // always whole pages of 100.)
  for (size_t expected : {200u, 300u}) {
    ASSERT_TRUE(until([&] {
      if (page.model().local_entries().size() >= expected) return true;
      QMetaObject::invokeMethod(list, "positionViewAtEnd");
      return false;
    })) << expected;
    EXPECT_EQ(page.model().local_entries().size() % 100, 0u);
  }

  // A search through the box filters the entries.
  QMetaObject::invokeMethod(list, "positionViewAtBeginning");
  drain();
  QQuickItem* input = h.get("h-query-input");
  h.click(input);
  ASSERT_TRUE(input->hasActiveFocus());
  type("MUSIC NIGHT 12");
  ASSERT_TRUE(until([&] { return page.query() == "MUSIC NIGHT 12" && page.model().local_entries().size() < 300; }));
  for (const auto& e : page.model().local_entries()) EXPECT_NE(e.video.title.find("Music night 12"), std::string::npos);
  EXPECT_TRUE(shown("hx-v000120"));
  h.screenshot("history-search");

  h.click(h.get("hx-v000120"));
  ASSERT_TRUE(until([&] { return !store->history_progress("v000120").has_value(); }));
  // The list's rows lose it (a delegate the list keeps for reuse may still carry its name).
  ASSERT_TRUE(until([&] {
    for (const auto& r : page.rows()->rows())
      if (r.key == "v000120") return false;
    return true;
  }));
  EXPECT_EQ(store->list_history("", kNoLimit)->size(), 49'999u);

  h.click(h.get("h-clear"));
  ASSERT_TRUE(shell->dialog.has_value());
  EXPECT_EQ(dialog_title(), "Clear watch history?");
  confirm();
  ASSERT_TRUE(until([&] { return page.statusTitle() == "No matches"; }));
  EXPECT_TRUE(store->list_history("", kNoLimit)->empty());

  // The searches view: the rows by their place in the shown list.
  h.click(h.get("ht-Searches"));
  ASSERT_TRUE(until([&] { return page.statusTitle() == "No matches"; }));
  h.click(input);
  QTest::keyClick(&h.window(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&h.window(), Qt::Key_Backspace);
  ASSERT_TRUE(until([&] { return shown("sh-1"); }));
  h.click(h.get("shx-0"));
  ASSERT_TRUE(until([&] { return store->match_search_history("", 10)->size() == 1; }));
  h.click(h.get("sh-0"));
  ASSERT_FALSE(shell->routes.empty());
  EXPECT_EQ(shell->routes.back(), Route(route::Search{"lofi beats"}));
  // A row the list reused for a day heading or a search, or one left over as the rows changed, gave
  // its video card an item it could take.
  EXPECT_EQ(h.failed_assignments(), std::vector<std::string>{});
}

TEST_F(LibraryViews, TheHistoryEmptyAndPaused) {
  ASSERT_TRUE(test::set_settings(settings, R"({"history_enabled": false})"));
  history::HistoryPage page(view_services());
  show("HistoryPage", &page);
  ASSERT_TRUE(until([&] { return page.statusTitle() == "Your watch history is empty"; }));
  EXPECT_TRUE(shown("hist-status"));
  screenshots("history-empty");
  h.click(h.get("h-pause"));
  ASSERT_TRUE(until([&] { return page.historyEnabled(); }));
}

TEST_F(LibraryViews, APlaylistsRowsAndButtons) {
  const int64_t id = store->create_playlist("Road trip").value();
  for (int i = 0; i < 8; ++i) {
    // The titles count down while the playlist counts up: p0 is "Stop number 8" and p7 "Stop
    // number 1", so sorting by title turns the order round.
    VideoItem v = lib_video(fmt::format("p{}", i), fmt::format("Stop number {} on the way", 8 - i),
                            i % 2 ? "Travel channel" : "Maps", 300 + i * 45);
    v.duration_text = "5:00";
    ASSERT_TRUE(store->add_to_playlist(id, v));
  }
  playlist::PlaylistPage page(playlist::LocalSource{id}, view_services());
  show("PlaylistPage", &page);
  ASSERT_TRUE(until([&] { return page.rows()->count() == 8; }));
  EXPECT_TRUE(shown("pl-rename"));
  EXPECT_TRUE(shown("pl-del"));
  EXPECT_FALSE(shown("pl-save"));
  EXPECT_FALSE(shown("pl-rm-watched"));
  EXPECT_TRUE(shown("rm-7"));
  // Summed from the seconds: 8 times 300 plus 45 times 28 is 3,660, one hour and one minute. The
  // shown texts would give 40 minutes, as each says "5:00".
  EXPECT_EQ(page.countLine(), "8 videos, 1 h 1 min");
  screenshots("playlist-filled");

  // Sorted by title, the last of the playlist comes first and keeps its number and buttons.
  h.click(h.get("pl-sort-1"));
  ASSERT_TRUE(until([&] { return !page.rows()->rows().empty() && page.rows()->rows().front().number == 7; }));
  h.click(h.get("dn-7"));  // the last one: nothing moves
  // The buttons act on the playlist's own order, not on the sorted view. p7 is first on the screen
  // but last in the playlist, so up takes it from place 7 to place 6.
  h.click(h.get("up-7"));
  ASSERT_TRUE(until([&] { return store->list_playlist_items(id)->at(6).id == "p7"; }));
  h.click(h.get("pl-play"));
  ASSERT_EQ(shell->plays.size(), 1u);
  EXPECT_EQ(shell->plays[0].position, 0u);

  h.click(h.get("pl-search-input"));
  type("nothing like it");
  ASSERT_TRUE(until([&] { return page.noMatch(); }));
  EXPECT_TRUE(shown("pl-no-match"));
  EXPECT_TRUE(shown("pl-sort-0")) << "the toolbar stays";
}

// Regression: an answer that carried no playlist (no header, no metadata, no videos) showed a
// playlist with an empty title.
TEST_F(LibraryViews, AYouTubeAnswerWithoutAPlaylistShowsTheFailure) {
  test::FakeServer server;
  ScopedEndpoints hosts(endpoints_at(server.origin()));
  struct Case {
    const char* name;
    const char* answer;
    bool failed;
    const char* title;
  } cases[] = {
      {"nothing at all", "{}", true, "Playlist"},
      {"an alert alone",
       R"({"alerts":[{"alertRenderer":{"type":"ERROR","text":{"runs":[{"text":"The playlist does not exist."}]}}}]})",
       true, "Playlist"},
      {"its metadata's title", R"({"metadata":{"playlistMetadataRenderer":{"title":"Kept title"}}})", false,
       "Kept title"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("POST", "/youtubei/v1/browse", test::FakeResponse{200, c.answer});
    auto s = view_services();
    s.playlist_page = [](std::string id) { return fetch_playlist_page(kLocale, id); };
    playlist::PlaylistPage page(playlist::YouTubeSource{"PLgone"}, s);
    show("PlaylistPage", &page);
    ASSERT_TRUE(until([&] { return page.model().content().kind != playlist::PlaylistContent::Kind::Loading; }));
    EXPECT_EQ(page.model().content().kind == playlist::PlaylistContent::Kind::Failed, c.failed);
    EXPECT_EQ(page.title().toStdString(), c.title);
    EXPECT_EQ(shown("pl-error"), c.failed);
    if (c.failed) {
      EXPECT_EQ(page.model().content().error, "This playlist isn't available.");
      EXPECT_TRUE(test::find_shown_text(h.get("pl-error"), page.errorText()));
      if (std::string_view(c.answer) == "{}") screenshots("playlist-unavailable");
    }
    h.load_qml("import QtQuick\nItem {}");
  }
}

TEST_F(LibraryViews, EmptyAndProtectedPlaylists) {
  // Playlist 1 is there without being created. It cannot be renamed, and it offers to remove
  // watched videos, which the created playlist above does not.
  playlist::PlaylistPage later(playlist::LocalSource{1}, view_services());
  show("PlaylistPage", &later);
  ASSERT_TRUE(until([&] { return later.empty(); }));
  EXPECT_EQ(later.title(), "Watch later");
  EXPECT_TRUE(shown("pl-empty"));
  EXPECT_TRUE(shown("pl-rm-watched"));
  EXPECT_FALSE(shown("pl-rename"));
  EXPECT_FALSE(shown("pl-sort-0")) << "no toolbar without videos";
  EXPECT_EQ(later.countLine(), "0 videos");
  screenshots("playlist-empty");
}

TEST_F(LibraryViews, TheFeedInGroupsAndItsEmptyState) {
  {
    feed::FeedPage page(view_services());
    show("FeedPage", &page);
    ASSERT_TRUE(until([&] { return page.emptyState(); }));
    EXPECT_TRUE(shown("go-signin"));
    EXPECT_TRUE(shown("go-import"));
    EXPECT_FALSE(shown("refresh"));
    screenshots("feed-empty");
    h.click(h.get("go-signin"));
    EXPECT_EQ(shell->sign_ins, 1);
    // Replaces the shown component before the block ends, so that no QML is left holding the page
    // when it is destroyed.
    h.load_qml("import QtQuick\nItem {}");
  }
  const int64_t now = clock.unix_seconds();
  for (int c = 0; c < 4; ++c) {
    const std::string channel = fmt::format("UCchannel{}", c);
    ASSERT_TRUE(store->upsert_subscription(channel, fmt::format("Channel {}", c), std::nullopt));
    std::vector<VideoItem> videos;
    for (int i = 0; i < 10; ++i) {
      VideoItem v = lib_video(fmt::format("c{}v{}", c, i), fmt::format("Upload {} of channel {}", i, c),
                              fmt::format("Channel {}", c));
      v.channel_id = channel;
      // Steps of 40,000 seconds over all forty videos: the first three are under a day old and
      // make the Today group, the fourth is at 120,000 and falls into Yesterday, and the last, at
      // 1,560,000, is about 18 days old.
      v.published_ts = now - (c * 10 + i) * 40'000;
      v.duration_text = "10:00";
      videos.push_back(v);
    }
    ASSERT_TRUE(store->put_feed_cache(channel, videos));
  }
  ASSERT_TRUE(store->create_profile("Music", 0x3EA6FF).ok());
  feed::FeedPage page(view_services());
  show("FeedPage", &page);
  ASSERT_TRUE(until([&] { return page.rows()->count() > 0; }));
  EXPECT_TRUE(shown("pf-all"));
  EXPECT_TRUE(shown("k-Shorts"));
  EXPECT_TRUE(shown("feed-group-Today"));
  EXPECT_TRUE(shown("feed-status"));
  // The clock has not moved since the caches were written, so they are fresh, and signed out no
  // refresh starts on opening.
  EXPECT_EQ(page.status(), "Updated just now");
  screenshots("feed-filled");
  h.click(h.get("k-Shorts"));
  ASSERT_TRUE(until([&] { return page.noVideos(); }));
  EXPECT_TRUE(shown("feed-no-videos"));
  h.click(h.get("manage"));
  EXPECT_EQ(shell->routes.back(), Route(route::Channels{}));
}

TEST_F(LibraryViews, TheChannelsAndTheirProfiles) {
  {
    channels::ChannelsPage page(view_services());
    show("ChannelsPage", &page);
    ASSERT_TRUE(until([&] { return page.model().ready(); }));
    EXPECT_EQ(page.title(), "Subscriptions (0)");
    EXPECT_TRUE(shown("mp-none"));
    EXPECT_TRUE(shown("mp-new"));
    EXPECT_FALSE(shown("mp-del"));
    screenshots("channels-empty");
    // The page is let go before its block ends, as in the feed test.
    h.load_qml("import QtQuick\nItem {}");
  }
  // The id is made from the first letter, giving UCA, UCL, UCS and UCZ. Two names with the same
  // letter would be one channel and break the count of four.
  for (const char* name : {"Abba", "Lab Notes", "Science Daily", "Zed Music"})
    ASSERT_TRUE(store->upsert_subscription(std::string("UC") + name[0], name, std::nullopt));
  const int64_t music = store->create_profile("Music", 0x3EA6FF).value();
  ASSERT_TRUE(store->set_profile_channel(music, "UCZ", true));
  channels::ChannelsPage page(view_services());
  show("ChannelsPage", &page);
  ASSERT_TRUE(until([&] { return page.rows()->count() == 4; }));
  EXPECT_EQ(page.title(), "Subscriptions (4)");
  h.click(h.get(QStringLiteral("mp-%1").arg(music)));
  // The switches for single channels appear once a profile is chosen. Music starts with UCZ, so
  // switching UCA on makes two.
  ASSERT_TRUE(until([&] { return shown("mpt-UCZ"); }));
  EXPECT_TRUE(shown("mp-del"));
  screenshots("channels-filled");
  h.click(h.get("mpt-UCA"));
  ASSERT_TRUE(until([&] { return store->list_profiles()->front().channels.size() == 2; }));
  h.click(h.get("chans-filter-input"));
  type("ab");
  ASSERT_TRUE(until([&] { return page.rows()->count() == 2; }));  // Abba, Lab Notes
  // The filter narrows the rows to two, while the title goes on counting all followed channels.
  EXPECT_EQ(page.title(), "Subscriptions (4)");
  h.click(h.get("mc-UCA"));
  EXPECT_EQ(shell->routes.back(), Route(route::Channel{"UCA"}));
}

TEST_F(LibraryViews, TheLibraryOverview) {
  {
    library::LibraryPage page(view_services());
    show("LibraryPage", &page);
    ASSERT_TRUE(until([&] { return page.model().ready(); }));
    EXPECT_FALSE(shown("lib-history"));
    EXPECT_FALSE(shown("lib-saved"));
    EXPECT_TRUE(shown("lp-1"));
    EXPECT_TRUE(shown("lp-new"));
    screenshots("library-empty");
    h.load_qml("import QtQuick\nItem {}");
  }
  record_history(20);
  auto trip = store->create_playlist("Road trip");
  ASSERT_TRUE(trip.ok());
  VideoItem one;
  one.id = "vid00000001";
  one.title = "The only video";
  ASSERT_TRUE(store->add_to_playlist(*trip, one).ok());
  PlaylistItem saved;
  saved.id = "PLsaved";
  saved.title = "A saved playlist";
  saved.channel_name = "Someone";
  saved.video_count_text = "12 videos";
  ASSERT_TRUE(store->set_playlist_saved(saved, true));
  signed_in = true;
  auto s = view_services();
  s.account_playlists = [] {
    PlaylistItem p;
    p.id = "PLaccount";
    p.title = "Account mix";
    p.video_count_text = "30 videos";
    return Result<std::vector<PlaylistItem>>(std::vector<PlaylistItem>{p});
  };
  library::LibraryPage page(s);
  show("LibraryPage", &page, 1280, 1500);
  ASSERT_TRUE(until([&] { return page.model().ready() && page.accountState() == 1; }));
  EXPECT_EQ(page.shelf()->count(), 6);
  EXPECT_TRUE(shown("lib-hist"));
  EXPECT_TRUE(shown("lp-3"));
  EXPECT_TRUE(test::find_shown_text(h.get("lp-3"), "1 video"));  // one video, not "1 videos"
  EXPECT_TRUE(shown("pc-PLsaved"));
  EXPECT_TRUE(shown("pc-PLaccount"));
  screenshots("library-filled");
  h.click(h.get("lp-new"));
  EXPECT_EQ(dialog_title(), "New playlist");
  h.click(h.get("lib-hist"));
  EXPECT_EQ(shell->routes.back(), Route(route::History{}));
}

// A search box in a list's header keeps the keyboard focus while each typed key rebuilds the rows
// under it, the page drawn between keys: a list drawn with its rows there made the first its current
// row, and the row after it took the focus as a key took the first away (on History, the newest
// day's heading).
TEST_F(LibraryViews, ASearchBoxKeepsItsFocusWhileTheRowsRebuildUnderIt) {
  const int64_t id = store->create_playlist("Road trip").value();
  const char* titles[] = {"Mountain roads", "Memories of the sea", "Men at work", "Logic puzzles", "Logistics", "Dusk"};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(store->add_to_playlist(id, lib_video(fmt::format("p{}", i), titles[i])));
    clock.advance(i == 3 ? std::chrono::seconds(30 * 3600) : std::chrono::seconds(90));  // two days
    ASSERT_TRUE(store->record_history(lib_video(fmt::format("h{}", i), titles[i])));
    ASSERT_TRUE(store->upsert_subscription(fmt::format("UC{}", i), titles[i], std::nullopt));
  }
  playlist::PlaylistPage playlist(playlist::LocalSource{id}, view_services());
  history::HistoryPage history(view_services());
  channels::ChannelsPage channels(view_services());
  struct Case {
    const char* component;
    library::LibraryPageObject* page;
    const char* input;
    int rows_before;
    std::vector<std::pair<const char*, int>> keys;  // the text typed so far and the rows it leaves
  } cases[] = {
      {"PlaylistPage",
       &playlist,
       "pl-search-input",
       6,
       {{"m", 3}, {"me", 2}, {"men", 1}, {"me", 2}, {"m", 3}, {"", 6}}},
      {"PlaylistPage", &playlist, "pl-search-input", 6, {{"l", 6}, {"lo", 2}, {"log", 2}, {"logi", 2}, {"logic", 1}}},
      {"HistoryPage", &history, "h-query-input", -1, {{"m", -1}, {"me", -1}, {"men", -1}, {"me", -1}, {"m", -1}}},
      {"ChannelsPage", &channels, "chans-filter-input", 6, {{"m", 3}, {"me", 2}, {"men", 1}, {"me", 2}, {"m", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.component) + " typing " + c.keys[c.keys.size() / 2].first);
    // The page's rows are there when its view is made.
    if (c.rows_before > 0) ASSERT_TRUE(until([&] { return c.page->rows()->count() == c.rows_before; }));
    else ASSERT_TRUE(until([&] { return c.page->rows()->count() > 6; }));
    show(c.component, c.page);
    h.grab();
    QQuickItem* input = h.get(c.input);
    h.click(input);
    ASSERT_TRUE(input->hasActiveFocus());
    std::string typed;
    for (const auto& [text, rows] : c.keys) {
      const std::string now = text;
      if (now.size() > typed.size()) QTest::keyClick(&h.window(), now.back());
      else QTest::keyClick(&h.window(), Qt::Key_Backspace);
      typed = now;
      const uint64_t before = c.page->rows()->revision();
      ASSERT_TRUE(until([&] {
        return rows < 0 ? c.page->rows()->revision() != before : c.page->rows()->count() == rows;
      })) << typed;
      h.grab();  // the rows laid out and drawn before the next key
      h.process();
      EXPECT_EQ(input->property("text").toString().toStdString(), typed);
      EXPECT_TRUE(input->hasActiveFocus()) << "after " << typed;
    }
    h.load_qml("import QtQuick\nItem {}");
  }
}

// The playlist and history pages against servers whose lists never end: a YouTube playlist on a
// fake server, the account's history through a stand-in of its job (it needs a signed-in device).
struct LibraryPaging : LibraryViews {
  test::FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  std::atomic<std::optional<test::Endless>> endless{test::Endless::EmptyPages};
  std::atomic<int> next_pages{0};

  LibraryPaging() {
    server.on("POST", "/youtubei/v1/browse", [this](const test::FakeRequest& r) {
      const std::string token = test::continuation_of(r.body);
      if (token.empty()) return test::FakeResponse{200, test::read_fixture("innertube/browse/playlist-2024-11.json")};
      return test::FakeResponse{200, test::endless_page(*endless.load(), "onResponseReceivedActions", token,
                                                        next_pages++, "playlistVideoRenderer")};
    });
  }
  size_t playlist_next_pages() {
    size_t n = 0;
    for (const auto& r : server.requests_to("/youtubei/v1/browse")) n += !test::continuation_of(r.body).empty();
    return n;
  }
  library::LibraryServices playlist_services() {
    library::LibraryServices s = view_services();
    s.playlist_page = [](std::string id) { return playlist_page_job(kLocale, std::move(id)); };
    s.playlist_more = [](std::string token, bool via_account) {
      return auth::job_playlist_continuation(kLocale, std::move(token), via_account);
    };
    return s;
  }
  // The account's history: a first page of three videos, then next pages as `endless` says, counted.
  int account_pages = 0;
  library::LibraryServices history_services() {
    library::LibraryServices s = view_services();
    signed_in = true;
    s.account_history = [] {
      return Result<auth::VideoPage>(auth::VideoPage{{lib_video("h0"), lib_video("h1"), lib_video("h2")}, "endless-0"});
    };
    s.account_history_more = [this](std::string token) {
      const int n = account_pages++;
      auth::VideoPage page;
      switch (*endless.load()) {
        case test::Endless::EmptyPages: break;
        case test::Endless::HiddenVideos: page.videos = {lib_video("h0")}; break;  // already listed
        case test::Endless::SameToken:
        case test::Endless::NewVideos: page.videos = {lib_video(test::endless_video_id(n, 0))}; break;
      }
      page.continuation = *endless.load() == test::Endless::SameToken ? token : fmt::format("endless-{}", n + 1);
      return Result<auth::VideoPage>(page);
    };
    return s;
  }
  // Runs the pages' jobs and the window's events, drawing the kept page again and again as the
  // shell does after a setting or a sign-in, until `done` or many rounds.
  void run_with_redraws(
      PageObject& page, int rounds, const std::function<bool()>& done = [] { return false; }) {
    for (int round = 0; round < rounds && !done(); ++round) {
      worker.run_pending();
      page.refresh();
      h.process();
    }
  }
};

// Next pages that add no video, or give their token back, end the paging with "No more results",
// also while a search typed into the playlist shows none of its rows.
TEST_F(LibraryPaging, AYouTubePlaylistStopsOnPagesThatAddNothing) {
  struct Case {
    const char* name;
    test::Endless server;
    const char* search;
    size_t want_next_pages;
  } cases[] = {
      {"empty pages, a new token each", test::Endless::EmptyPages, "", 3},
      {"empty pages under a search that matches nothing", test::Endless::EmptyPages, "nothing like it", 3},
      {"the token given back", test::Endless::SameToken, "nothing like it", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endless = c.server;
    const size_t before = playlist_next_pages();
    playlist::PlaylistPage page(playlist::YouTubeSource{"PLWwAypAcFRgKAIIFqBr9oy-ZYZnixa_Fj"}, playlist_services());
    show("PlaylistPage", &page);
    ASSERT_TRUE(until([&] { return page.state() == 1; }));
    page.setSearch(c.search);
    auto* list = qobject_cast<QQuickItem*>(h.get("pl-scroll"));
    ASSERT_NE(list, nullptr);
    run_with_redraws(page, 2000, [&] {
      QMetaObject::invokeMethod(list, "positionViewAtEnd");
      return shown("pl-end") || playlist_next_pages() - before > 200;
    });
    EXPECT_TRUE(shown("pl-end"));
    run_with_redraws(page, 50);
    EXPECT_EQ(playlist_next_pages() - before, c.want_next_pages);
    EXPECT_FALSE(page.loadingMore());
    if (*c.search == 0) h.screenshot("playlist-no-more-results");
    h.load_qml("import QtQuick\nItem {}");
  }
}

// A playlist that goes on (a new video on every page) while a search shows none of them keeps
// loading while it is shown; put away (Back, another tab), it asks for nothing more however often it
// is drawn, and goes on when shown again.
TEST_F(LibraryPaging, APlaylistThatIsNotShownAsksForNoNextPage) {
  endless = test::Endless::NewVideos;
  playlist::PlaylistPage page(playlist::YouTubeSource{"PLWwAypAcFRgKAIIFqBr9oy-ZYZnixa_Fj"}, playlist_services());
  playlist::PlaylistPage other(playlist::LocalSource{1}, view_services());
  ui::PageHost* host = test::host_page(h, &page, 1280, 800);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(until([&] { return page.state() == 1; }));
  page.setSearch("nothing like it");
  run_with_redraws(page, 2000, [&] { return playlist_next_pages() >= 10 && worker.pending() > 0; });
  ASSERT_GT(worker.pending(), 0u) << "a next page on its way";
  const size_t asked = playlist_next_pages() + 1;
  host->setPage(&other);
  run_with_redraws(page, 1000);
  EXPECT_EQ(playlist_next_pages(), asked) << "the page put away asked for more";

  host->setPage(&page);
  run_with_redraws(page, 2000, [&] { return playlist_next_pages() > 20; });
  EXPECT_GT(playlist_next_pages(), 20u) << "shown again, it goes on";
  host->setPage(nullptr);
}

// The account's history (the YouTube view) stops on pages that add no video of its own.
TEST_F(LibraryPaging, TheAccountHistoryStopsOnPagesThatAddNothing) {
  struct Case {
    const char* name;
    test::Endless server;
    int want_next_pages;
  } cases[] = {
      {"empty pages, a new token each", test::Endless::EmptyPages, 3},
      {"pages of videos already listed", test::Endless::HiddenVideos, 3},
      {"the token given back", test::Endless::SameToken, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    endless = c.server;
    account_pages = 0;
    history::HistoryPage page(history_services());
    show("HistoryPage", &page);
    ASSERT_TRUE(until([&] { return page.model().account() && page.model().account()->videos.size() == 3; }));
    page.selectView(static_cast<int>(history::HistoryView::YouTube));
    run_with_redraws(page, 2000, [&] { return shown("hist-end") || account_pages > 200; });
    EXPECT_TRUE(shown("hist-end"));
    run_with_redraws(page, 50);
    EXPECT_EQ(account_pages, c.want_next_pages);
    EXPECT_FALSE(page.trailingLoading());
    h.load_qml("import QtQuick\nItem {}");
  }
}

TEST_F(LibraryPaging, AHistoryThatIsNotShownAsksForNoNextPage) {
  endless = test::Endless::NewVideos;
  history::HistoryPage page(history_services());
  playlist::PlaylistPage other(playlist::LocalSource{1}, view_services());
  ui::PageHost* host = test::host_page(h, &page, 1280, 800);
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(until([&] { return page.model().account().has_value(); }));
  page.selectView(static_cast<int>(history::HistoryView::YouTube));
  page.setQuery("nothing like it");
  run_with_redraws(page, 2000, [&] { return account_pages >= 10 && worker.pending() > 0; });
  ASSERT_GT(worker.pending(), 0u) << "a next page on its way";
  const int asked = account_pages + 1;
  host->setPage(&other);
  run_with_redraws(page, 1000);
  EXPECT_EQ(account_pages, asked) << "the page put away asked for more";

  host->setPage(&page);
  run_with_redraws(page, 2000, [&] { return account_pages > 20; });
  EXPECT_GT(account_pages, 20) << "shown again, it goes on";
  host->setPage(nullptr);
}

}  // namespace
}  // namespace kelvarin::ui
