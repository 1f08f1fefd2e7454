// The downloads page in a window over a real download queue and its list: entries in every state
// newest first with their lines, bars and buttons, what each button does, the folder and engine
// line, updates at most every 250 ms that redraw only the rows that changed; screenshots of every
// state in both themes and of the empty page.
#include "UiHarness.h"

#include "FakeServer.h"
#include "FakeShell.h"
#include "TempDir.h"
#include "core/Log.h"
#include "downloads/DownloadHistory.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/downloads/DownloadsPage.h"
#include "ui/pages/downloads/DownloadsUi.h"
#include "ui/pages/downloads/FolderPicker.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

namespace kelvarin::ui::downloads {
namespace {

using namespace std::chrono_literals;
using enum DownloadState;

// A 320 x 180 thumbnail in one colour with a lighter band, as PNG bytes.
std::string thumbnail_png(QColor colour) {
  QImage image(320, 180, QImage::Format_RGB32);
  image.fill(colour);
  QPainter(&image).fillRect(0, 120, 320, 60, colour.lighter(150));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

struct DownloadsView : ::testing::Test {
  // The thumbnails' server lives as long as the test: one left running to the process's end
  // answered the image cache's late requests while the process was being torn down.
  test::FakeServer thumbnails;
  // How often a download asked for its streams (each fails as no connection would).
  std::atomic<int> resolves{0};
  test::TempDir dir;
  ManualClock clock;
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  std::optional<test::ScopedSettingsWith> settings;
  std::unique_ptr<DownloadQueue> queue;
  test::UiHarness h;
  test::FakeShellActions shell;
  std::vector<FolderChosen> pickers;
  std::vector<std::optional<std::filesystem::path>> picked_from;  // where each picker opened
  std::unique_ptr<DownloadsUi> downloads;
  std::unique_ptr<DownloadsPage> page;

  DownloadsView() {
    thumbnails.fallback([](const test::FakeRequest& r) {
      const QColor colour = QColor::fromHsv(static_cast<int>(std::hash<std::string>{}(r.path) % 360), 140, 170);
      return test::FakeResponse{200, thumbnail_png(colour), "image/png"};
    });
    settings.emplace(R"({"download_dir": )" + test::json_text(platform::path_to_utf8(dir / "Downloads")) +
                     R"(, "download_dir_chosen": true})");
    h.use_settings(settings->holder());
    DownloadServices services;
    services.settings = &settings->holder();
    services.find_ytdlp = []() -> std::optional<std::filesystem::path> { return std::nullopt; };
    services.resolve_streams = [this](const std::string&) -> Result<StreamSet> {
      ++resolves;
      return Error("Android VR: POST http://127.0.0.1:9/youtubei/v1/player: Couldn't connect to server");
    };
    queue = std::make_unique<DownloadQueue>(*store, services);
    h.context().set_part<ui::ShellActions>(&shell);
    DownloadsUi::Ports ports;
    ports.pick_folder = [this](const std::optional<std::filesystem::path>& start, FolderChosen chosen) {
      picked_from.push_back(start);
      pickers.push_back(std::move(chosen));
    };
    downloads = std::make_unique<DownloadsUi>(downloads_ui_parts(h.context()), *queue, std::move(ports));
    h.context().set_part<ui::downloads::DownloadsUi>(downloads.get());
  }
  ~DownloadsView() override { page.reset(); }

  VideoItem video(const std::string& id, const std::string& title, const std::string& channel) {
    VideoItem v;
    v.id = id;
    v.title = title;
    v.channel_name = channel;
    v.thumbnail = thumbnails.origin() + "/vi/" + id + ".png";
    return v;
  }

  DownloadList& list() { return queue->list(); }
  // Entries in every state, oldest first: a restored Done and Failed, then this run's.
  std::map<std::string, uint64_t> fill() {
    std::map<std::string, uint64_t> ids;
    const std::string file = platform::path_to_utf8(dir.write("Downloads/Tape echo build [aaaaaaaaaaa].mp4", "v"));
    list().restore(
        {{video("aaaaaaaaaaa", "Building a tape echo from scratch", "Analog Synth Lab"), "1080", file, std::nullopt},
         {video("bbbbbbbbbbb", "A members-only livestream", "Night Shift"), "best", std::nullopt,
          "Join this channel to get access to members-only content"}});
    ids["done"] = 1;
    ids["failed"] = 2;
    ids["cancelled"] = list().add(video("ccccccccccc", "Field recording: rain on a tin roof", "Quiet Places"), "audio");
    list().cancel(ids["cancelled"]);
    ids["running"] = list().add(video("ddddddddddd",
                                      "How synthesizers make sound, the very long explanation with "
                                      "every detail of the signal path explained twice",
                                      "Analog Synth Lab"),
                                "720");
    list().start(ids["running"]);
    list().report(ids["running"], 0.4077f, "45%, 2.50MiB/s, 00:12 left");
    ids["starting"] = list().add(video("eeeeeeeeeee", "Modular patch of the week", "Patch Notes"), "1080");
    list().start(ids["starting"]);
    ids["queued"] = list().add(video("fffffffffff", "Sound design basics", "Patch Notes"), "480");
    return ids;
  }
  // The page on the page background, as the shell shows it.
  QQuickItem* show(int width = 1280, int height = 960) {
    page = std::make_unique<DownloadsPage>(downloads_page_parts(h.context()));
    return h.load_qml(
        "import QtQuick\nimport Kelvarin\nRectangle { id: bg; property QtObject page; color: Pal.bg\n"
        "  Loader { anchors.fill: parent; source: 'qrc:/qt/qml/Kelvarin/DownloadsPage.qml'\n"
        "    onLoaded: item.page = bg.page } }",
        {{"page", QVariant::fromValue<QObject*>(page.get())}, {"width", width}, {"height", height}});
  }
  QString text(const std::string& name) {
    h.process();
    QQuickItem* i = h.get(QString::fromStdString(name));
    return i ? i->property("text").toString() : QString();
  }
  bool visible(const std::string& name) {
    h.process();
    QQuickItem* i = h.find(QString::fromStdString(name));
    return i && i->isVisible();
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& t : h.kit().toasts()->list().list()) out.push_back(t.message);
    return out;
  }
  void theme(const std::string& name) {
    h.apply_settings(*test::settings_with(settings->holder(), R"({"theme": )" + test::json_text(name) + "}"));
  }
};

TEST_F(DownloadsView, EveryStateNewestFirstWithItsLineAndButtons) {
  auto ids = fill();
  ASSERT_TRUE(show());
  const std::vector<uint64_t> order = {ids["queued"],    ids["starting"], ids["running"],
                                       ids["cancelled"], ids["failed"],   ids["done"]};
  std::vector<uint64_t> shown;
  for (const DownloadRow& r : page->shown_rows()) shown.push_back(r.id);
  EXPECT_EQ(shown, order);
  auto line = [&](const char* state) { return text("dl-line-" + std::to_string(ids[state])).toStdString(); };
  EXPECT_EQ(line("queued"), "Queued");
  EXPECT_EQ(line("starting"), "Starting\xE2\x80\xA6");
  EXPECT_EQ(line("running"), "45%, 2.50MiB/s, 00:12 left");
  EXPECT_EQ(line("cancelled"), "Cancelled");
  EXPECT_EQ(line("failed"), "Failed: This video isn't available for download.");
  EXPECT_EQ(line("done").rfind("Saved to ", 0), 0u);
  // The bar of the running entry is 0.4077 of its track; finished entries have none.
  QQuickItem* track = h.get(QString("dl-track-%1").arg(ids["running"]));
  QQuickItem* fill_bar = h.get(QString("dl-fill-%1").arg(ids["running"]));
  ASSERT_TRUE(track && fill_bar);
  EXPECT_NEAR(fill_bar->width() / track->width(), 0.4077, 0.001);
  EXPECT_FALSE(visible("dl-track-" + std::to_string(ids["done"])));
  for (const char* b : {"dlo-", "dlf-", "dld-", "dlr-"}) EXPECT_TRUE(visible(b + std::to_string(ids["done"]))) << b;
  EXPECT_TRUE(visible("dlc-" + std::to_string(ids["queued"])));
  EXPECT_FALSE(visible("dlr-" + std::to_string(ids["queued"])));
  EXPECT_TRUE(visible("dlr-" + std::to_string(ids["failed"])));
  EXPECT_TRUE(visible("dly-" + std::to_string(ids["failed"])));
  EXPECT_FALSE(visible("dly-" + std::to_string(ids["cancelled"])));
  EXPECT_FALSE(visible("dlo-" + std::to_string(ids["failed"])));
  EXPECT_TRUE(visible("dl-clear"));
  EXPECT_EQ(text("dl-saving").toStdString(),
            "Saving to " + platform::path_to_utf8(dir / "Downloads") +
                ". Engine built-in (combined 360p/720p or audio only). Install yt-dlp for more");
  h.run_until([&] {
    for (const auto& [state, id] : ids)
      if (h.get(QString("dlt-%1").arg(id))->property("status").toInt() == 1) return false;  // still loading
    return true;
  });
  h.screenshot("downloads-page-dark");
  theme("light");
  h.screenshot("downloads-page-light");
  EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
}

TEST_F(DownloadsView, AnEmptyListSaysSoWithoutClearList) {
  ASSERT_TRUE(show(1000, 600));
  EXPECT_TRUE(visible("dl-empty"));
  EXPECT_FALSE(visible("dl-clear"));
  EXPECT_TRUE(visible("dl-change"));
  h.screenshot("downloads-page-empty-dark");
  theme("light");
  h.screenshot("downloads-page-empty-light");
  // Only active entries: still no "Clear list".
  list().add(video("aaaaaaaaaaa", "A", "B"), "best");
  h.advance(250ms);
  EXPECT_FALSE(visible("dl-empty"));
  EXPECT_FALSE(visible("dl-clear"));
}

TEST_F(DownloadsView, UpdatesAtMostEvery250MsAndRedrawsOnlyTheChangedRows) {
  auto ids = fill();
  const uint64_t third = list().add(video("ggggggggggg", "Third", "C"), "best");
  list().start(third);
  ASSERT_TRUE(show());
  QSignalSpy changed(page->rows(), &QAbstractItemModel::dataChanged);
  QSignalSpy reset(page->rows(), &QAbstractItemModel::modelReset);
  // Many reports from three downloads: nothing is drawn until the wait is over.
  for (int i = 1; i <= 20; ++i)
    for (uint64_t id : {ids["running"], ids["starting"], third})
      list().report(id, 0.01f * static_cast<float>(i), std::to_string(i) + "%");
  h.advance(200ms);
  EXPECT_EQ(changed.count(), 0);
  h.advance(50ms);
  EXPECT_EQ(changed.count(), 3) << "one redraw for each of the three rows";
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(text("dl-line-" + std::to_string(third)), "20%");

  // A new download goes on top without redrawing the others.
  changed.clear();
  const uint64_t newest = list().add(video("hhhhhhhhhhh", "Newest", "C"), "best");
  h.advance(250ms);
  EXPECT_EQ(page->shown_rows().front().id, newest);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(reset.count(), 0);
}

TEST_F(DownloadsView, TheButtonsAct) {
  auto ids = fill();
  ASSERT_TRUE(show());
  // Cancel a waiting download: Cancelled at once.
  h.click(h.get(QString("dlc-%1").arg(ids["queued"])));
  EXPECT_EQ(list().find(ids["queued"])->state, Cancelled);
  // The thumbnail opens the video.
  h.click(h.get(QString("dlt-%1").arg(ids["failed"])));
  ASSERT_EQ(shell.routes.size(), 1u);
  EXPECT_EQ(shell.routes[0], Route(route::Watch{"bbbbbbbbbbb", std::nullopt, std::nullopt}));
  // Show in folder goes to the shell with the saved path.
  const std::string path = list().find(ids["done"])->result;
  h.click(h.get(QString("dlf-%1").arg(ids["done"])));
  EXPECT_EQ(shell.folders, std::vector<std::filesystem::path>{platform::path_from_utf8(path)});
  // Remove takes a finished entry out; the history follows.
  h.click(h.get(QString("dlr-%1").arg(ids["failed"])));
  ASSERT_TRUE(h.run_until([&] { return !list().find(ids["failed"]); }));
  h.advance(250ms);
  EXPECT_TRUE(h.run_until([&] { return !h.find(QString("dl-%1").arg(ids["failed"])); }));
  // Delete: the file goes, then the row.
  h.click(h.get(QString("dld-%1").arg(ids["done"])));
  ASSERT_TRUE(h.run_until([&] { return !list().find(ids["done"]); }));
  EXPECT_FALSE(std::filesystem::exists(platform::path_from_utf8(path)));
  const std::vector<std::string> shown = toasts();  // one list: its own begin and end
  EXPECT_NE(std::find(shown.begin(), shown.end(), std::string("Deleted from disk")), shown.end());
  // The worker saves the history after it took the entry out of the list.
  EXPECT_TRUE(h.run_until([&] {
    return read_download_history(store->kv_get(kDownloadHistoryKey).value_or("")).empty();
  })) << "the removed and deleted entries left the history too";
  // "Clear list" keeps the active ones.
  h.advance(250ms);
  h.click(h.get("dl-clear"));
  ASSERT_TRUE(h.run_until([&] { return list().snapshot().size() == 2; }));
  h.advance(250ms);
  for (const Download& d : list().snapshot()) EXPECT_TRUE(is_active(d.state));
  EXPECT_FALSE(visible("dl-clear"));
  // "Change folder": the picker in the folder downloads go to, then the setting; a closed picker
  // changes nothing.
  h.click(h.get("dl-change"));
  ASSERT_TRUE(h.run_until([&] { return pickers.size() == 1; }));
  EXPECT_EQ(picked_from[0], dir / "Downloads");
  pickers[0](std::nullopt);
  EXPECT_EQ(test::setting<std::string>(settings->holder(), "download_dir"), platform::path_to_utf8(dir / "Downloads"));
  h.click(h.get("dl-change"));
  ASSERT_TRUE(h.run_until([&] { return pickers.size() == 2; }));
  pickers[1](dir / "Elsewhere");
  EXPECT_EQ(test::setting<std::string>(settings->holder(), "download_dir"), platform::path_to_utf8(dir / "Elsewhere"));
  h.click(h.get("dl-change"));
  ASSERT_TRUE(h.run_until([&] { return pickers.size() == 3; }));
  EXPECT_EQ(picked_from[2], dir / "Elsewhere");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Elsewhere")) << "made, so the dialog can show it";
  EXPECT_NE(text("dl-saving").indexOf(QString::fromStdString(platform::path_to_utf8(dir / "Elsewhere"))), -1);
}

// A failed download showed yt-dlp's raw text and no way to try again: the row says why in a sentence
// with Retry, which downloads the video again in its format; the raw text goes to the log.
TEST_F(DownloadsView, AFailedDownloadSaysWhyAndRetries) {
  std::mutex mutex;
  std::vector<std::string> logged;
  ScopedLogSink sink([&](const LogRecord& r) {
    std::lock_guard lock(mutex);
    if (r.category == "downloads") logged.emplace_back(r.message);
  });
  list().restore({{video("aaaaaaaaaaa", "Age check", "C"), "audio", std::nullopt,
                   "ERROR: [youtube] aaaaaaaaaaa: Sign in to confirm your age. This video may be inappropriate"}});
  ASSERT_TRUE(show());
  const uint64_t first = list().snapshot().front().id;
  EXPECT_EQ(text("dl-line-" + std::to_string(first)), "Failed: This video isn't available for download.");
  h.screenshot("downloads-page-failed");
  h.click(h.get(QString("dly-%1").arg(first)));
  // The same video and format as a new download, which fails again (no connection here).
  ASSERT_TRUE(h.run_until([&] {
    const auto now = list().snapshot();
    return now.size() == 1 && now[0].id != first && now[0].state == Failed;
  }));
  const Download again = list().snapshot().front();
  EXPECT_EQ(again.video.id, "aaaaaaaaaaa");
  EXPECT_EQ(again.format, "audio");
  EXPECT_EQ(resolves.load(), 1);
  h.advance(250ms);
  ASSERT_TRUE(h.run_until([&] { return h.find(QString("dl-line-%1").arg(again.id)) != nullptr; }));
  EXPECT_EQ(text("dl-line-" + std::to_string(again.id)), "Failed: Couldn't reach YouTube. Check your connection.");
  EXPECT_TRUE(visible("dly-" + std::to_string(again.id)));
  std::lock_guard lock(mutex);
  EXPECT_EQ(logged, std::vector<std::string>{"the download of aaaaaaaaaaa (audio) failed: Android VR: POST "
                                             "http://127.0.0.1:9/youtubei/v1/player: Couldn't connect to server"});
}

TEST_F(DownloadsView, OpeningAFileThatIsGoneSaysSo) {
  list().restore({{video("aaaaaaaaaaa", "Gone", "C"), "best", platform::path_to_utf8(dir / "Gone [aaaaaaaaaaa].mp4"),
                   std::nullopt}});
  ASSERT_TRUE(show());
  h.click(h.get("dlo-1"));
  ASSERT_TRUE(h.run_until([&] { return !toasts().empty(); }));
  EXPECT_EQ(toasts(), std::vector<std::string>{"File not found (moved or deleted)"});
}

// The open dialog of that Qt type among `parent`'s descendants; null when none.
QObject* open_dialog_in(QObject* parent, const char* type) {
  for (QObject* o : parent->findChildren<QObject*>())
    if (o->inherits(type) && o->property("visible").toBool()) return o;
  return nullptr;
}

// Qt Quick's own file and folder dialogs, which the program's pickers are where the desktop has
// none of its own (as here): each opens over the window and answers with what was chosen.
TEST(FileDialogs, TheDownloadFolderAndImportPickersOpenAndAnswer) {
  test::QtDialogsOpen dialogs;
  test::TempDir dir;
  test::UiHarness h;
  QQuickItem* root = h.load_qml(R"(
import QtQuick
import Kelvarin
Item {
    width: 900; height: 600
    property var chosen: []
    QtObject {
        id: fakePage
        signal importRequested()
        signal exportRequested(int kind, url folder, string name)
        function importChosen(files) { chosen = files }
        function exportChosen(kind, file) {}
    }
    function askForImport() { fakePage.importRequested() }
    SettingsFileDialogs { page: fakePage }
})");
  ASSERT_TRUE(root);
  QQuickWindow* window = root->window();
  // The program's window is made by its engine; the harness's is not.
  QQmlEngine::setContextForObject(window->contentItem(), qmlContext(root));
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(platform::path_to_utf8(dir.path())));

  // It opened in the folder the program was started from: it opens in the one it is given.
  const std::filesystem::path proposed = dir / "Downloads" / "Kelvarin";
  std::filesystem::create_directories(proposed / "Older downloads");
  std::optional<std::optional<std::filesystem::path>> answer;
  pick_download_folder(window, proposed,
                       [&](std::optional<std::filesystem::path> chosen) { answer = std::move(chosen); });
  h.process();
  QObject* picker = open_dialog_in(window->contentItem(), "QQuickFolderDialog");
  ASSERT_TRUE(picker) << "the folder dialog did not open";
  EXPECT_EQ(picker->property("title").toString(), "Save downloads here");
  EXPECT_EQ(picker->property("currentFolder").toUrl(),
            QUrl::fromLocalFile(QString::fromStdString(platform::path_to_utf8(proposed))));
  EXPECT_TRUE(h.run_until([&] { return test::find_shown_text(window->contentItem(), "Older downloads") != nullptr; }))
      << "the proposed folder's content is listed";
  h.screenshot("download-folder-picker");
  picker->setProperty("currentFolder", folder);
  picker->setProperty("selectedFolder", folder);
  QMetaObject::invokeMethod(picker, "accept");
  ASSERT_TRUE(h.run_until([&] { return answer.has_value(); }));
  ASSERT_TRUE(*answer);
  EXPECT_EQ(**answer, dir.path());

  const QUrl file = QUrl::fromLocalFile(QString::fromStdString(platform::path_to_utf8(dir.write("a.json", "{}"))));
  QMetaObject::invokeMethod(root, "askForImport");
  h.process();
  QObject* import = open_dialog_in(root, "QQuickFileDialog");
  ASSERT_TRUE(import) << "the import dialog did not open";
  import->setProperty("currentFolder", folder);
  // As the user does: a click on the file, then on the dialog's button.
  QQuickItem* row = nullptr;
  ASSERT_TRUE(h.run_until([&] { return (row = test::find_shown_text(window->contentItem(), "a.json")) != nullptr; }));
  h.click(row);
  h.screenshot("settings-import-dialog");
  QQuickItem* accept = test::find_shown_text(window->contentItem(), "Import");
  ASSERT_TRUE(accept);
  h.click(accept);
  h.process();
  const QVariantList chosen = root->property("chosen").toList();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0].toUrl(), file);
}

}  // namespace
}  // namespace kelvarin::ui::downloads
