// The settings page's data sections in a window over a real library file: files imported in the
// dialog's order with a toast each (a failing one in the middle), an imported backup's settings
// reaching the page's inputs and what follows a settings change, exports in the format of the chosen
// name, the histories cleared, the tool rows and their progress, and screenshots of the four
// sections in both themes.
#include "UiHarness.h"

#include "TempDir.h"
#include "core/Clock.h"
#include "core/Worker.h"
#include "downloads/ToolFetch.h"
#include "import/Export.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/settings/DataActions.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace kelvarin::ui::prefs {
namespace {

namespace fs = std::filesystem;

// Each has the form of a real channel id, "UC" and a long tail, so that the importers can accept
// it.
constexpr const char* kChannelA = "UCaaaaaaaaaaaaaaaaaaaaaa";
constexpr const char* kChannelB = "UCbbbbbbbbbbbbbbbbbbbbbb";
constexpr const char* kChannelC = "UCcccccccccccccccccccccc";

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line reads the file. Binary mode keeps the line ends as given.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// A file that can't be opened gives an empty string, which then fails the caller's check of the
// content.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct DataView : ::testing::Test {
  test::TempDir dir;
  // This clock is the store's; the page gets the harness's own clock in open().
  ManualClock clock{1'800'000'000};
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  std::unique_ptr<SettingsHolder> settings =
      std::make_unique<SettingsHolder>(default_settings(), SettingsHolder::Storage{dir / "settings.json", nullptr});
  // The import and export read and write the process's settings.
  ScopedSettingsHolder settings_scope{*settings};
  test::UiHarness h;
  // Jobs wait here until run_pending(), which lets a test look at the page while an import is
  // still queued.
  ManualWorker worker;
  int progress_reloads = 0, progress_forgets = 0, settings_replacements = 0, ytdlp_fetches = 0;
  std::unique_ptr<SettingsPage> page;

  // The context receives plain pointers and the fixture keeps ownership. This has to happen before
  // open(), which builds the page from that context.
  DataView() {
    h.context().set_settings(settings.get());
    h.context().set_store(store.get());
    h.apply_settings(*settings->current());
  }
  // The fetch progress is shared by the whole process, so a value left by one test would show up
  // in the tool rows of the next.
  ~DataView() override {
    ytdlp_fetch_progress() = kToolIdle;
    ffmpeg_fetch_progress() = kToolIdle;
  }

  void open(Section section) {
    SettingsJobs j;
    j.worker = &worker;
    j.clock = &h.clock();
    j.data.store = store.get();
    j.data.data_dir = dir.path();
    j.data.reload_watch_progress = [this] { ++progress_reloads; };
    j.data.forget_all_progress = [this] { ++progress_forgets; };
    j.data.settings_replaced = [this] {
      ++settings_replacements;
      h.apply_settings(*settings->current());
    };
    j.data.fetch_ytdlp = [this] { ++ytdlp_fetches; };
    j.data.ytdlp_fetch_progress = [] { return ytdlp_fetch_progress().load(); };
    j.data.ffmpeg_fetch_progress = [] { return ffmpeg_fetch_progress().load(); };
    j.data.export_folder = [this] { return dir.path(); };
    page = std::make_unique<SettingsPage>(settings_parts(h.context()), std::move(j));
    const QString qml = QStringLiteral(
        "import QtQuick\nimport Kelvarin\nRectangle { id: bg; property QtObject page; color: Pal.bg\n"
        "Loader { anchors.fill: parent; source: \"qrc:/qt/qml/Kelvarin/SettingsPage.qml\"\n"
        "onLoaded: item.page = bg.page } }");
    ASSERT_TRUE(
        h.load_qml(qml, {{"page", QVariant::fromValue<QObject*>(page.get())}, {"width", 1280}, {"height", 800}}));
    page->selectSection(static_cast<int>(section));
    settle();
  }
  // Runs the worker's jobs and their answers until nothing is left.
  void settle() {
    for (int i = 0; i < 8; ++i) {
      worker.run_pending();
      h.process();
    }
  }
  QQuickItem* item(const QString& name) { return test::find_drawn(h, h.window(), name, test::Find::Visible); }
  void click(const QString& name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name.toStdString();
    h.click(i);
    settle();
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& t : h.context().toasts().list().list()) out.push_back(t.message);
    return out;
  }
  // The counts line as drawn: the texts shown in its row.
  QString counts_text() {
    QQuickItem* row = item("row-data-counts");
    return row ? test::shown_texts(row).join("\n") : QString();
  }
  void screenshots(const std::string& name) {
    for (const char* theme : {"light", "dark"}) {
      ASSERT_TRUE(settings->update([theme](Settings& s) { s.theme = theme; }));
      h.apply_settings(*settings->current());
      settle();
      h.screenshot(name + "-" + theme);
    }
  }
};

std::string opml(std::initializer_list<const char*> channels) {
  std::string out = "<opml version=\"1.1\"><body><outline text=\"YouTube Subscriptions\">";
  for (const char* c : channels)
    out += fmt::format(
        "<outline text=\"Name {0}\" title=\"Name {0}\" type=\"rss\" "
        "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id={0}\"/>",
        c);
  return out + "</outline></body></opml>";
}

TEST(ImportSummaryText, EachCountTakesItsCatalogsCountForm) {
  // Regression: an import of one channel said "Imported 1 subscriptions".
  struct Case {
    AppLanguage language;
    ImportSummary summary;
    std::string expected;
  } cases[] = {
      {AppLanguage::En, {1, 0, 0, 0}, "Imported 1 subscription, 0 history entries, 0 playlists (0 videos)"},
      {AppLanguage::En, {2, 1, 1, 1}, "Imported 2 subscriptions, 1 history entry, 1 playlist (1 video)"},
      {AppLanguage::En,
       {3000, 2, 5, 4000},
       "Imported 3000 subscriptions, 2 history entries, 5 playlists (4000 videos)"},
      {AppLanguage::De, {1, 2, 1, 3}, "1 Abo, 2 Verlaufseinträge und 1 Playlist (3 Videos) importiert"},
      {AppLanguage::Fr, {0, 1, 2, 0}, "0 abonnement, 1 entrée d'historique, 2 playlists (0 vidéo) importés"},
      {AppLanguage::Ru, {1, 2, 3, 4}, "Импортировано подписок: 1, записей истории: 2, плейлистов: 3 (Видео: 4)"},
      {AppLanguage::Ja,
       {1, 1, 1, 1},
       "登録チャンネル 1 件、履歴 1 件、再生リスト 1 件（動画 1 本）をインポートしました"},
      {AppLanguage::ZhCN, {1, 0, 2, 1}, "已导入 1 个订阅、0 条历史记录、2 个播放列表（1 个视频）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Settings s = default_settings();
    s.app_language = c.language;
    ScopedSettings language(s);
    EXPECT_EQ(import_summary_text(c.summary), c.expected);
  }
}

TEST_F(DataView, FilesImportInTheDialogsOrderWithAToastEach) {
  open(Section::Data);
  const std::string fresh = "0 subscriptions, 0 history entries, 2 playlists, stored in " + dir.path().string();
  EXPECT_EQ(counts_text().toStdString(), fresh);

  write_file(dir / "subs.opml", opml({kChannelA, kChannelB}));
  write_file(dir / "broken.txt", "this is no subscription list");
  write_file(
      dir / "subs.csv",
      fmt::format("Channel Id,Channel Url,Channel Title\n{0},http://www.youtube.com/channel/{0},C\n", kChannelC));
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "subs.opml").string())),
                      QUrl::fromLocalFile(QString::fromStdString((dir / "broken.txt").string())),
                      QUrl::fromLocalFile(QString::fromStdString((dir / "subs.csv").string()))});
  h.process();
  EXPECT_TRUE(item("imp-prog")) << "the import shows that it runs";
  settle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{
                          "Imported 2 subscriptions, 0 history entries, 0 playlists (0 videos)",
                          "Import failed: Unrecognized file format",
                          "Imported 1 subscription, 0 history entries, 0 playlists (0 videos)",
                          "2 of 3 files imported",
                      }));
  EXPECT_EQ(progress_reloads, 3) << "the watch positions are read again after each file";
  EXPECT_EQ(settings_replacements, 0) << "no file held settings";
  EXPECT_EQ(store->list_subscriptions()->size(), 3u);
  EXPECT_TRUE(item("imp")) << "the button is back";
  EXPECT_EQ(counts_text().toStdString(),
            "3 subscriptions, 0 history entries, 2 playlists, stored in " + dir.path().string());
  screenshots("settings-data");
}

// Bug: the toolkit's own open dialog (a desktop without one of its own) takes one file, so several
// could only be imported one import after another. A file chosen while an import runs now joins
// it and is imported after its files, with the sum of them at the end.
TEST_F(DataView, FilesChosenWhileAnImportRunsAreImportedAfterIt) {
  test::QtDialogsOpen dialogs;  // its Choose file… opens the open dialog
  open(Section::Data);
  write_file(dir / "subs.opml", opml({kChannelA}));
  write_file(dir / "more.opml", opml({kChannelB, kChannelC}));
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "subs.opml").string()))});
  h.process();
  h.screenshot("settings-data-importing");
  QSignalSpy asked(page.get(), &SettingsPage::importRequested);
  ASSERT_TRUE(item("imp-more"));
  h.click(item("imp-more"));
  EXPECT_EQ(asked.size(), 1) << "the open dialog again";
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "more.opml").string()))});
  settle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{
                          "Imported 1 subscription, 0 history entries, 0 playlists (0 videos)",
                          "Imported 2 subscriptions, 0 history entries, 0 playlists (0 videos)",
                          "2 of 2 files imported",
                      }));
  EXPECT_EQ(store->list_subscriptions()->size(), 3u);
  EXPECT_TRUE(item("imp"));
}

// Bug: a running import could not be stopped; its row now has a Cancel that ends it before its
// next batch and skips the files after it.
TEST_F(DataView, AnImportCanBeCancelledFromItsRow) {
  open(Section::Data);
  write_file(dir / "subs.opml", opml({kChannelA}));
  write_file(dir / "more.opml", opml({kChannelB}));
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "subs.opml").string())),
                      QUrl::fromLocalFile(QString::fromStdString((dir / "more.opml").string()))});
  h.process();
  ASSERT_TRUE(item("imp-cancel")) << "the running import offers its cancel";
  click("imp-cancel");
  EXPECT_EQ(toasts(), std::vector<std::string>{"Import cancelled; what it had imported is kept"});
  EXPECT_TRUE(store->list_subscriptions()->empty());
  EXPECT_TRUE(item("imp")) << "the button is back";
  // The next import runs to its end.
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "more.opml").string()))});
  settle();
  EXPECT_EQ(toasts().back(), "Imported 1 subscription, 0 history entries, 0 playlists (0 videos)");
}

// Bug: a failure the user can act on was told in the store's words ("Import failed: save the
// imported data"), or not at all ("read <path>" for a pipe); each now says what it is.
TEST_F(DataView, AFailedImportSaysWhyInWordsOfItsOwn) {
  open(Section::Data);
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += fmt::format("{{\"videoId\":\"v{:010d}\",\"timeWatched\":{}}}\n", i, i);
  write_file(dir / "history.db", lines);
  // The library may grow no more: the database's own limit, as a full disk refuses it.
  ASSERT_TRUE(store->batch([](StoreBatch& b) -> Status {
    KEL_TRY(auto st, b.connection().prepare("PRAGMA page_count"));
    KEL_TRY(bool row, st.step());
    int64_t pages = 0;
    if (!row || !st.read(0, pages)) return Error("no page count");
    return b.connection().exec(fmt::format("PRAGMA max_page_count={}", pages + 2));
  }));
  page->importChosen({QUrl::fromLocalFile(QString::fromStdString(pipe.string())),
                      QUrl::fromLocalFile(QString::fromStdString((dir / "history.db").string()))});
  settle();
  EXPECT_EQ(toasts(), (std::vector<std::string>{
                          "Import failed: not a file (a folder, a device or a pipe cannot be imported)",
                          "Import failed: the disk is full; free some space and import the file again",
                          "0 of 2 files imported",
                      }));
}

TEST_F(DataView, AnImportedBackupsSettingsReachThePageAndEverythingThatFollowsThem) {
  // Regression: importing a backup replaced the settings but only redrew: the theme, language and
  // player kept the old ones, and the page's inputs their old texts, so Enter wrote an old value back.
  ASSERT_TRUE(settings->update([](Settings& s) {
    s.download_dir = "/media/new-downloads";
    s.theme = "light";
  }));
  ASSERT_TRUE(export_backup_json(*store, *settings, dir / "kelvarin-backup.json"));
  ASSERT_TRUE(settings->update([](Settings& s) {
    s.download_dir = "/home/u/Videos";
    s.theme = "dark";
  }));
  open(Section::Downloads);
  EXPECT_EQ(page->inputText("download_dir").toStdString(), "/home/u/Videos");

  page->importChosen({QUrl::fromLocalFile(QString::fromStdString((dir / "kelvarin-backup.json").string()))});
  settle();
  EXPECT_EQ(settings->current()->theme, "light");
  EXPECT_EQ(settings_replacements, 1);
  EXPECT_EQ(page->inputText("download_dir").toStdString(), "/media/new-downloads");
  page->inputEntered("download_dir");
  settle();
  EXPECT_EQ(settings->current()->download_dir, "/media/new-downloads") << "Enter keeps the imported folder";
}

TEST_F(DataView, ExportsTakeTheFormatOfTheChosenName) {
  test::QtDialogsOpen dialogs;
  ASSERT_TRUE(store->upsert_subscription(kChannelA, "Name A", std::nullopt));
  open(Section::Data);
  struct Case {
    ExportKind kind;
    const char* name;
    const char* starts;  // what the file begins with
  };
  const Case cases[] = {
      {ExportKind::Subscriptions, "from-csv-row.json", "{"},  // the CSV row saved under a .json name
      {ExportKind::Subscriptions, "SUBS.OPML", "<opml"},
      {ExportKind::Subscriptions, "subs.csv", "Channel Id"},
      {ExportKind::Backup, "backup.csv", "{"},  // always the backup, whatever the name
  };
  // At most four toasts stand at once: each export's is the latest.
  auto last_toast = [this] {
    const auto shown = toasts();
    return shown.empty() ? std::string() : shown.back();
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.name;
    page->exportChosen(static_cast<int>(c.kind), QUrl::fromLocalFile(QString::fromStdString(path.string())));
    settle();
    const std::string text = read_file(path);
    // rfind() with position 0 can match only at the very start, so this is a test of the prefix.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << c.name << ": " << text.substr(0, 40);
    EXPECT_EQ(last_toast(), "Exported to " + path.string());
  }
  // A "{" alone proves little, since the subscriptions saved as JSON start with it too; the
  // settings key shows that this is the backup.
  EXPECT_NE(read_file(dir / "backup.csv").find("\"settings\""), std::string::npos);
  // The folder "missing" is never created, so the file can't be written and the failure must reach
  // a toast.
  page->exportChosen(static_cast<int>(ExportKind::Backup),
                     QUrl::fromLocalFile(QString::fromStdString((dir.path() / "missing" / "b.json").string())));
  settle();
  EXPECT_EQ(last_toast().rfind("Export failed: ", 0), 0u) << last_toast();

  // The export button asks for the save dialog in the export folder with the row's name.
  QSignalSpy asked(page.get(), &SettingsPage::exportRequested);
  // The click only emits the request with kind, folder and suggested name; writing starts with
  // exportChosen(), which the cases above call directly.
  click("exp-opml");
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0][0].toInt(), static_cast<int>(ExportKind::Subscriptions));
  EXPECT_EQ(asked[0][1].toUrl().toLocalFile().toStdString(), dir.path().string());
  EXPECT_EQ(asked[0][2].toString(), "subscriptions.opml");
}

// The button of the toolkit's controls with this text (its mnemonic mark aside) among the item's.
QQuickItem* button_in(QQuickItem* item, const QString& text) {
  if (item->inherits("QQuickAbstractButton") && item->isVisible() &&
      item->property("text").toString().remove('&') == text)
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = button_in(child, text)) return found;
  return nullptr;
}

// Bug: a name typed into the toolkit's own save dialog (a desktop without one of its own) came back
// without a scheme and the export wrote nothing, without a word. It is saved in the dialog's
// folder now, and a choice that is no file here says so.
TEST_F(DataView, ANameTypedIntoTheSaveDialogIsSavedInTheDialogsFolder) {
  test::QtDialogsOpen dialogs;
  ASSERT_TRUE(store->upsert_subscription(kChannelA, "Name A", std::nullopt));
  open(Section::Data);
  click("exp-all");
  QQuickItem* name = nullptr;
  ASSERT_TRUE(h.run_until([&] { return (name = item("fileNameTextField")) != nullptr; }));
  EXPECT_EQ(name->property("text").toString(), "kelvarin-backup.json") << "the row's name is suggested";
  h.screenshot("settings-export-dialog");
  // As the user does: everything in the name field replaced by a name of their own, then its button.
  h.click(name);
  h.key(Qt::Key_A, Qt::ControlModifier);
  for (char c : std::string("mine.json")) QTest::keyClick(&h.window(), c);
  QQuickItem* save = button_in(h.window().contentItem(), "Open");  // the toolkit labels it so
  ASSERT_TRUE(save) << "the dialog's Save button";
  h.click(save);
  settle();
  EXPECT_EQ(read_file(dir / "mine.json").rfind("{", 0), 0u) << "the backup is written";
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), "Exported to " + (dir / "mine.json").string());

  test::TempDir elsewhere;
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(elsewhere.path().string()));
  page->exportChosen(static_cast<int>(ExportKind::Subscriptions), QUrl("typed.opml"), folder);
  settle();
  EXPECT_EQ(read_file(elsewhere / "typed.opml").rfind("<opml", 0), 0u) << "a relative name is taken in the folder";
  page->exportChosen(static_cast<int>(ExportKind::Backup), QUrl("https://example.com/backup.json"), folder);
  settle();
  EXPECT_EQ(toasts().back(), "Export failed: choose a file on this computer");
}

// Bug: in a folder that holds an earlier backup, Qt Quick's own save dialog chose a file of the
// folder in the suggested name's place when its list changed after it opened (the folder still
// loading, the marked file gone), and Save would have written over it. The suggested name stays
// until the user picks or types another.
TEST_F(DataView, TheSuggestedNameStaysUntilTheUserChoosesAnother) {
  test::QtDialogsOpen dialogs;
  write_file(dir / "kelvarin-backup.json", "{}");
  write_file(dir / "a-first.log", "log");
  open(Section::Data);
  auto entries = [&] {
    return static_cast<int>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  };
  click("exp-all");
  QQuickItem* list = nullptr;
  ASSERT_TRUE(h.run_until([&] {
    list = item("fileDialogListView");
    return list && list->property("count").toInt() == entries();
  }));
  QQuickItem* name = item("fileNameTextField");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->property("text").toString(), "kelvarin-backup.json");
  // The dialog (the popup that owns the item drawing it) and the file it would save.
  QObject* dialog = list;
  while (dialog && !dialog->inherits("QQuickFileDialogImpl")) dialog = dialog->parent();
  ASSERT_TRUE(dialog);
  const std::string suggested = (dir / "kelvarin-backup.json").string();
  // The dialog marks another row by itself as its list changes under it, as here.
  for (int row = 0; row < entries(); ++row) {
    list->setProperty("currentIndex", row);
    h.process();
    EXPECT_EQ(name->property("text").toString(), "kelvarin-backup.json") << "row " << row << " marked";
    // (The dialog gives a typed name as a path without a scheme.)
    EXPECT_EQ(dialog->property("selectedFile").toUrl().path().toStdString(), suggested) << "row " << row << " marked";
  }
  fs::remove(dir / "kelvarin-backup.json");
  ASSERT_TRUE(h.run_until([&] { return list->property("count").toInt() == entries(); }));
  EXPECT_EQ(name->property("text").toString(), "kelvarin-backup.json") << "the earlier backup gone";

  // A row the user clicks is their choice.
  QQuickItem* first = item("fileDialogDelegate0");
  ASSERT_TRUE(first);
  h.click(first);
  EXPECT_EQ(name->property("text").toString(), "a-first.log");
}

TEST_F(DataView, ClearingOneHistoryLeavesTheOther) {
  VideoItem v;
  v.id = "dQw4w9WgXcQ";
  v.title = "A video";
  ASSERT_TRUE(store->record_history(v));
  ASSERT_TRUE(store->add_search_history("cats"));
  open(Section::Privacy);
  click("csh");
  EXPECT_TRUE(store->match_search_history("", 10)->empty());
  EXPECT_EQ(store->list_history("", 10)->size(), 1u);
  // Clearing the searches must not touch the watch positions; only clearing the watch history
  // below does.
  EXPECT_EQ(progress_forgets, 0);

  // The search history is empty by now, so it needs an entry again to show that the second button
  // spares it.
  ASSERT_TRUE(store->add_search_history("dogs"));
  click("cwh");
  EXPECT_TRUE(store->list_history("", 10)->empty());
  EXPECT_EQ(store->match_search_history("", 10)->size(), 1u);
  EXPECT_EQ(progress_forgets, 1) << "no video keeps its position";
  click("cwh");  // an empty history still says so
  EXPECT_EQ(toasts(),
            (std::vector<std::string>{"Search history cleared", "Watch history cleared", "Watch history cleared"}));
  screenshots("settings-privacy");
}

TEST_F(DataView, TheToolRowsFollowTheDetectionAndTheFetch) {
  open(Section::Downloads);
  // No detection in this page: yt-dlp shows as missing and FFmpeg as neither.
  ASSERT_TRUE(item("get-ytdlp"));
  EXPECT_FALSE(item("get-ffmpeg"));
  click("get-ytdlp");
  EXPECT_EQ(ytdlp_fetches, 1);
  // One value carries both meanings: a plain number is the percentage, while constants such as
  // kToolUnpacking stand for a state with a text of its own.
  ytdlp_fetch_progress() = 42;
  ffmpeg_fetch_progress() = kToolUnpacking;
  // Setting the progress doesn't notify the page, so it has to be told to read the values again.
  page->refresh();
  settle();
  ASSERT_TRUE(item("ytdlp-prog"));
  EXPECT_EQ(item("ytdlp-prog-label")->property("text").toString(), "Downloading… 42%");
  EXPECT_EQ(item("ffmpeg-prog-label")->property("text").toString(), "Unpacking…");
  screenshots("settings-downloads");
  ytdlp_fetch_progress() = kToolIdle;
  ffmpeg_fetch_progress() = kToolIdle;
  page->refresh();
  settle();
  EXPECT_TRUE(item("get-ytdlp")) << "a fetch that ended without a tool offers it again";

  // This section has no test of its own; it is opened here for its screenshots.
  page->selectSection(static_cast<int>(Section::Feed));
  settle();
  screenshots("settings-feed");
}

}  // namespace
}  // namespace kelvarin::ui::prefs
