// The library pages in the real program's window (see WatchProgramFixture.h): the sidebar's
// library entries open their pages, a local playlist edited with the page's buttons and the rename
// prompt keeps its edits across a restart of the interface, and the protected playlists carry
// their own names in the window's title; the settings' Import / export section imports a backup
// and a subscription list, and the backup's look and download folder take effect in the open window.
#include "WatchProgramFixture.h"

#include "ToastLog.h"

#include "import/Export.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/settings/SettingsPage.h"

#include <fstream>

#include "ui/kit/Worker.h"

#include "store/Store.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/pages/playlist/PlaylistPage.h"

namespace kelvarin::ui {
namespace {

std::vector<std::string> video_ids(const std::vector<VideoItem>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

class LibraryProgram : public test::WatchProgramFixture {
 protected:
  // The video a dialog is opened over must still be playing when the dialog closes.
  LibraryProgram() : WatchProgramFixture(test::long_clip()) {}
  playlist::PlaylistPage* playlist_page() {
    if (!session) return nullptr;
    AppShell& shell = session->context().part<ui::AppShell>();
    return qobject_cast<playlist::PlaylistPage*>(page_object(shell.navigation().page()));
  }
  // The ids of the playlist's rows as the open page shows them.
  std::vector<std::string> shown_ids() {
    std::vector<std::string> out;
    if (auto* page = playlist_page())
      for (const auto& r : page->rows()->rows()) out.push_back(r.key);
    return out;
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window(), *c);
    h.process();
  }
  std::string window_title() { return window().title().toStdString(); }
  // The pointer leaves the page and the cards' jobs (stream prefetches a hover started) end, before
  // the program's services go.
  void settle_cards() {
    QTest::mouseMove(&window(), QPoint(window().width() - 5, window().height() - 5));
    h.process();
    ASSERT_TRUE(h.run_until([] { return card_lane().running() == 0; }));
  }
  void TearDown() override {
    if (session) settle_cards();
  }
};

TEST_F(LibraryProgram, APlaylistsEditsLastAcrossARestart) {
  const int64_t id = store->create_playlist("Road trip").value();
  for (const char* v : {"aaaaaaaaaa1", "bbbbbbbbbb2", "cccccccccc3", "dddddddddd4"}) {
    VideoItem video;
    video.id = v;
    video.title = std::string("Stop ") + v;
    video.channel_name = "Maps";
    ASSERT_TRUE(store->add_to_playlist(id, video));
  }
  start();
  click("s-pl");
  ASSERT_TRUE(h.run_until([&] { return item(QStringLiteral("lp-%1").arg(id)) != nullptr; }));
  EXPECT_EQ(window_title(), "Playlists - Kelvarin");
  click(QStringLiteral("lp-%1").arg(id));
  ASSERT_TRUE(h.run_until([&] { return shown_ids().size() == 4; }));
  EXPECT_EQ(window_title(), "Road trip - Kelvarin");

  click("dn-0");
  ASSERT_TRUE(h.run_until([&] { return shown_ids().front() == "bbbbbbbbbb2"; }));
  click("rm-3");
  ASSERT_TRUE(h.run_until([&] { return shown_ids().size() == 3; }));
  click("pl-rename");
  ASSERT_TRUE(h.run_until([&] { return item("dlg-input") != nullptr; }));
  type("Holidays");
  QTest::keyClick(&window(), Qt::Key_Return);
  ASSERT_TRUE(h.run_until([&] { return text_of("pl-title") == "Holidays"; }));
  EXPECT_EQ(window_title(), "Holidays - Kelvarin");
  screenshot("library-program-playlist");

  // The program ends; the built program starts over the same data folder (opening, checking and
  // folding the library file) and ends; the library file then holds the edits.
  settle_cards();
  session.reset();
  services.reset();
  // This process is no program any more: the built one must not hand itself over to it.
  std::filesystem::remove(data_dir() / "instance");
  {
    RunningProgram again(dir, {}, {{"KELVARIN_ENDPOINTS", server.origin()}});
    ASSERT_TRUE(again.shows("ms  first frame\n")) << again.err();
  }
  services = test::start_app_services(data_dir(), clock);
  store = &services->store();
  EXPECT_EQ(video_ids(store->list_playlist_items(id).value()),
            (std::vector<std::string>{"bbbbbbbbbb2", "aaaaaaaaaa1", "cccccccccc3"}));
  bool renamed = false;
  const std::vector<PlaylistSummary> lists = store->list_playlists().value();
  for (const auto& p : lists) renamed = renamed || (p.id == id && p.name == "Holidays");
  EXPECT_TRUE(renamed);
}

// As a user types: "Remove watched" on "Watch later", then Cancel; the playlist's search box typed
// into key by key, the list redrawn between keys; then, with a video playing, the "New playlist"
// prompt of the library page: the window's keys (k pauses) work as soon as it closes.
TEST_F(LibraryProgram, AfterADialogTheSearchBoxKeepsItsKeysAndTheWindowsKeysWork) {
  int64_t watch_later = 0;
  const auto playlists = store->list_playlists();
  ASSERT_TRUE(playlists.ok());
  for (const auto& p : *playlists)
    if (p.name == "Watch later") watch_later = p.id;
  ASSERT_NE(watch_later, 0);
  const char* titles[] = {"Mountain roads", "Memories of the sea", "Men at work",
                          "Logic puzzles",  "Logistics today",     "A quiet evening"};
  for (int i = 0; i < 6; ++i) {
    VideoItem v;
    v.id = std::string("wlvideo000") + char('0' + i);
    v.title = titles[i];
    v.channel_name = "Ch";
    ASSERT_TRUE(store->add_to_playlist(watch_later, v));
    if (i == 5) {
      ASSERT_TRUE(store->merge_history_entry(v, 200, 200, 1'700'000'000));
    }
  }
  start();
  click(QStringLiteral("s-lp-%1").arg(watch_later));
  ASSERT_TRUE(h.run_until([&] { return shown_ids().size() == 6 && item("pl-rm-watched"); }));
  click("pl-rm-watched");
  ASSERT_TRUE(h.run_until([&] { return item("dlg-cancel") != nullptr; }));
  click("dlg-cancel");
  ASSERT_TRUE(h.run_until([&] { return item("dialog") == nullptr; }));

  click("pl-search-input");
  QQuickItem* input = item("pl-search-input");
  ASSERT_TRUE(input);
  for (const auto& [typed, rows] : std::vector<std::pair<std::string, size_t>>{{"m", 3},
                                                                               {"me", 2},
                                                                               {"men", 1},
                                                                               {"me", 2},
                                                                               {"m", 3},
                                                                               {"", 6},
                                                                               {"l", 2},
                                                                               {"lo", 2},
                                                                               {"log", 2},
                                                                               {"logi", 2},
                                                                               {"logic", 1}}) {
    const std::string before = input->property("text").toString().toStdString();
    if (typed.size() > before.size()) QTest::keyClick(&window(), typed.back());
    else QTest::keyClick(&window(), Qt::Key_Backspace);
    ASSERT_TRUE(h.run_until([&, rows = rows] { return shown_ids().size() == rows; })) << typed;
    drawn();  // before the next key
    EXPECT_EQ(input->property("text").toString().toStdString(), typed);
    EXPECT_TRUE(input->hasActiveFocus()) << "after " << typed;
  }
  screenshot("library-program-playlist-search");

  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  ASSERT_TRUE(plays("ud9d5cMDP_0"));
  QTest::keyClick(&window(), Qt::Key_Left, Qt::AltModifier);  // back, the video going on in the mini player
  ASSERT_TRUE(h.run_until([&] { return item("s-pl") != nullptr; }));
  click("s-pl");
  ASSERT_TRUE(h.run_until([&] { return item("lp-new") != nullptr; }));
  click("lp-new");
  ASSERT_TRUE(h.run_until([&] { return item("dlg-input") != nullptr; }));
  type("Trip");
  QTest::keyClick(&window(), Qt::Key_Return);
  ASSERT_TRUE(h.run_until([&] { return item("dialog") == nullptr; }));
  ASSERT_FALSE(player().paused());
  QTest::keyClick(&window(), Qt::Key_K);
  EXPECT_TRUE(h.run_until([&] { return player().paused(); })) << "k after the prompt";
  EXPECT_EQ(window().activeFocusItem(), item("app-root"));
}

TEST_F(LibraryProgram, TheLibraryEntriesOpenTheirPagesWithTheirOwnNames) {
  start();
  for (const auto& [entry, title] :
       std::vector<std::pair<const char*, const char*>>{{"s-hist", "History - Kelvarin"},
                                                        {"s-subs", "Subscriptions - Kelvarin"},
                                                        {"s-lp-1", "Watch later - Kelvarin"},
                                                        {"s-lp-2", "Favorites - Kelvarin"},
                                                        {"s-pl", "Playlists - Kelvarin"}}) {
    SCOPED_TRACE(entry);
    click(entry);
    ASSERT_TRUE(h.run_until([&] { return window_title() == title; })) << window_title();
    EXPECT_EQ(item("page-unavailable"), nullptr);
  }
  EXPECT_NE(item("page-library"), nullptr);
}

TEST_F(LibraryProgram, AnImportedBackupTakesEffectInTheOpenWindow) {
  // A backup of a light look and another download folder, made by the program's own export.
  ASSERT_TRUE(test::set_settings(services->settings(), R"({"theme": "light", "download_dir": "/media/films"})"));
  ASSERT_TRUE(export_backup_json(*store, services->settings(), dir / "kelvarin-backup.json"));
  ASSERT_TRUE(test::set_settings(services->settings(), R"({"theme": "dark", "download_dir": "/home/u/Videos"})"));
  std::ofstream(dir / "subs.opml")
      << "<opml version=\"1.1\"><body><outline text=\"YouTube Subscriptions\"><outline text=\"Maps\" "
         "title=\"Maps\" type=\"rss\" "
         "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=UCmmmmmmmmmmmmmmmmmmmmmm\"/></outline>"
         "</body></opml>";
  start();
  click("s-set");
  ASSERT_TRUE(h.run_until([&] { return item("sec-Import / export") != nullptr; }));
  click("sec-Import / export");
  auto* page =
      qobject_cast<prefs::SettingsPage*>(page_object(session->context().part<ui::AppShell>().navigation().page()));
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return item("exp-opml") != nullptr; }));
  const double dark_bg = h.kit().pal()->bg().lightnessF();

  test::ToastLog toasts(*h.kit().toasts());
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "kelvarin-backup.json").string())),
                      QUrl::fromLocalFile(QString::fromStdString((dir / "subs.opml").string()))});
  // The sum comes once both files are in.
  ASSERT_TRUE(h.run_until([&] { return toasts.has("2 of 2 files imported"); }));
  ASSERT_EQ(toasts.shown().size(), 3u);
  EXPECT_EQ(toasts.shown()[0].rfind("Imported ", 0), 0u) << toasts.shown()[0];
  EXPECT_EQ(toasts.shown()[1], "Imported 1 subscription, 0 history entries, 0 playlists (0 videos)");
  // The look follows the settings' change, which reaches the window by its own way.
  EXPECT_TRUE(h.run_until([&] { return h.kit().pal()->bg().lightnessF() > dark_bg; }))
      << "the window took the backup's light look";
  EXPECT_EQ(page->inputText("download_dir").toStdString(), "/media/films");
  EXPECT_TRUE(store->is_subscribed("UCmmmmmmmmmmmmmmmmmmmmmm"));
  ASSERT_TRUE(h.run_until([&] {
    const prefs::Row* counts = page->rows(prefs::Section::Data).find("data-counts");
    return counts && counts->description.find("1 subscriptions") != std::string::npos;
  }));
  EXPECT_NE(page->rows(prefs::Section::Data).find("data-counts")->description.find(data_dir().string()),
            std::string::npos)
      << "the counts line names the program's data folder";
  ASSERT_TRUE(h.run_until([&] { return item("exp-opml") != nullptr; }));
  screenshot("settings-program-imported");
}

}  // namespace
}  // namespace kelvarin::ui
