// The settings page in the real program's window (see WatchProgramFixture.h): the theme, the
// interface language and the interface size switched from the page change the open window at once,
// are saved, and a new interface starts with them; a search for a setting shows only the rows that
// match it; the Import / export section's files go through the toolkit's own dialogs as a user
// picks them.
#include "WatchProgramFixture.h"

#include "ScopedEnv.h"
#include "TempDir.h"
#include "ToastLog.h"

#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/Lang.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiScale.h"

#include <QFont>
#include <QImage>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kelvarin::ui {
namespace {

class SettingsProgram : public test::WatchProgramFixture {
 protected:
  // The lightness (0 to 255) of the window's background as drawn, below the navigation.
  int background_lightness() {
    h.process();
    const QImage image = test::grab_window(window());
    return image.isNull() ? -1 : QColor(image.pixel(image.width() - 8, image.height() - 8)).lightness();
  }
  int title_pixel_size() {
    QQuickItem* title = item("settings-title");
    return title ? title->property("font").value<QFont>().pixelSize() : 0;
  }
  // Through the sidebar's entry, or the top bar's gear.
  void open_settings(const char* from = "s-set") {
    click(from);
    ASSERT_TRUE(h.run_until([&] { return item("row-theme") != nullptr; }));
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window(), *c);
    h.process();
  }
  // The toolkit's button with this text (its mnemonic mark aside).
  static QQuickItem* button_in(QQuickItem* item, const QString& text) {
    if (item->inherits("QQuickAbstractButton") && item->isVisible() &&
        item->property("text").toString().remove('&') == text)
      return item;
    for (QQuickItem* child : item->childItems())
      if (QQuickItem* found = button_in(child, text)) return found;
    return nullptr;
  }
  void press(QQuickItem* i) {
    ASSERT_TRUE(i);
    QTest::mouseClick(&window(), Qt::LeftButton, {}, i->mapToScene({i->width() / 2, i->height() / 2}).toPoint());
    h.process();
  }
  // In the open dialog, as the user does: the folder's path typed into its path bar (Ctrl+L), a
  // click on the file's row, then the dialog's button.
  void go_to_folder(const std::filesystem::path& folder) {
    make_active();
    QTest::keyClick(&window(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(&window(), Qt::Key_A, Qt::ControlModifier);
    type(folder.string().c_str());
    QTest::keyClick(&window(), Qt::Key_Return);
    h.process();
  }
  void pick_in_dialog(const std::filesystem::path& folder, const QString& file) {
    ASSERT_TRUE(h.run_until([&] { return button_in(window().contentItem(), "Import") != nullptr; }));
    go_to_folder(folder);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(h.run_until([&] { return (row = test::find_shown_text(window().contentItem(), file)) != nullptr; }));
    press(row);
    press(button_in(window().contentItem(), "Import"));
  }
};

TEST_F(SettingsProgram, ThemeLanguageAndSizeChangeTheOpenWindowAndLastAcrossARestart) {
  start();
  open_settings();
  EXPECT_EQ(window().title(), "Settings - Kelvarin");
  ASSERT_LT(background_lightness(), 80);  // dark, the default
  const int size_before = title_pixel_size();

  // A search for a setting shows its rows only.
  click("settings-search-input");
  type("scroll");
  ASSERT_TRUE(h.run_until([&] { return item("row-sbar") != nullptr; }));
  EXPECT_EQ(item("row-theme"), nullptr);
  screenshot("settings-program-search");
  for (int i = 0; i < 6; ++i) QTest::keyClick(&window(), Qt::Key_Backspace);
  ASSERT_TRUE(h.run_until([&] { return item("row-theme") != nullptr; }));

  click("theme-1");  // Light
  ASSERT_TRUE(h.run_until([&] { return background_lightness() > 200; }));
  click("scale");
  click("scale-opt3");  // 125%
  ASSERT_TRUE(h.run_until([&] { return title_pixel_size() > size_before; }));
  click("app-language");
  click("app-language-opt2");  // Deutsch
  ASSERT_TRUE(h.run_until([&] { return text_of("settings-title") == "Allgemein"; }));
  EXPECT_EQ(window().title(), "Einstellungen - Kelvarin");
  EXPECT_TRUE(shows_text("sec-Player", "Player"));
  screenshot("settings-program-changed");

  // Saved: the settings file holds them, and a new interface starts with them.
  auto saved = SettingsHolder::load({data_dir() / "settings.json", nullptr});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->current()->theme, "light");
  EXPECT_EQ(saved->current()->app_language, AppLanguage::De);
  EXPECT_EQ(saved->current()->ui_scale, 1.25f);
  // A new interface over the saved settings: light, in German, at 125 %.
  session.reset();
  start();
  h.process();
  const QImage image = test::save_screenshot(window(), "settings-program-restarted");
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(QColor(image.pixel(image.width() / 2, 4)).lightness(), 200);  // the top bar
  EXPECT_EQ(h.kit().lang()->code(), "de");
  EXPECT_DOUBLE_EQ(h.kit().scale()->rem(), 20);
}

// A user's way through the Import / export section where the desktop has no file dialogs of its own:
// a backup saved under a name typed into the save dialog, then two files imported, the second
// chosen while the first still imports.
TEST_F(SettingsProgram, FilesGoInAndOutThroughTheToolkitsOwnDialogsAsAUserPicksThem) {
  test::QtDialogsOpen dialogs;
  test::TempDir files;
  files.write("first.opml",
              "<opml><body><outline text=\"A\" xmlUrl=\"https://www.youtube.com/feeds/"
              "videos.xml?channel_id=UCaaaaaaaaaaaaaaaaaaaaaa\"/></body></opml>");
  files.write("second.csv",
              "Channel Id,Channel Url,Channel Title\n"
              "UCbbbbbbbbbbbbbbbbbbbbbb,http://www.youtube.com/channel/UCbbbbbbbbbbbbbbbbbbbbbb,B\n");
  // The first file's rows are held as they are written, until the second file is chosen.
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, released = false;
  const std::thread::id interface_thread = std::this_thread::get_id();
  auto hold = store->observe([&](const StoreChange& change) {
    if (!change.changed(StoreList::Subscriptions) || std::this_thread::get_id() == interface_thread) return;
    std::unique_lock lock(mutex);
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  auto release = [&] {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  };
  // However the test ends, the held import goes on before the hold ends.
  struct OnExit {
    std::function<void()> run;
    ~OnExit() { run(); }
  } release_at_exit{release};

  // The user's Documents, where exports are offered, hold an earlier backup (the system's temporary
  // folder, offered where there are none, changes under other programs).
  test::TempDir home;
  home.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (home / "Documents").string() + "\"\n");
  home.write("Documents/a-first.log", "log");
  home.write("Documents/kelvarin-backup.json", "{}");
  test::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());

  start();
  test::ToastLog log(session->context().toasts());
  open_settings();
  click("sec-Import / export");
  ASSERT_TRUE(h.run_until([&] { return item("exp-all") != nullptr; }));

  // Export: the row's name suggested, once the folder's list has loaded too; the user's own typed
  // over it and saved in the folder shown.
  click("exp-all");
  ASSERT_TRUE(h.run_until([&] {
    QQuickItem* list = item("fileDialogListView");
    return list && list->property("count").toInt() == 2;
  }));
  QQuickItem* name = item("fileNameTextField");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->property("text").toString(), "kelvarin-backup.json");
  go_to_folder(files.path());
  ASSERT_TRUE(h.run_until([&] { return test::find_shown_text(window().contentItem(), "first.opml") != nullptr; }));
  press(name);
  QTest::keyClick(&window(), Qt::Key_A, Qt::ControlModifier);
  type("my-backup.json");
  QTest::keyClick(&window(), Qt::Key_Return);
  h.process();
  screenshot("settings-program-export-dialog");
  if (QQuickItem* open = button_in(window().contentItem(), "Open")) press(open);
  ASSERT_TRUE(h.run_until([&] { return std::filesystem::exists(files / "my-backup.json"); }));
  ASSERT_TRUE(h.run_until([&] { return !log.shown().empty(); }));
  EXPECT_EQ(log.shown(), std::vector<std::string>{"Exported to " + (files / "my-backup.json").string()});

  // Import: one file, and a second chosen while it imports.
  click("imp");
  pick_in_dialog(files.path(), "first.opml");
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }));
  }
  ASSERT_TRUE(h.run_until([&] { return item("imp-more") != nullptr; }));
  screenshot("settings-program-importing");
  click("imp-more");
  pick_in_dialog(files.path(), "second.csv");
  release();
  ASSERT_TRUE(h.run_until([&] { return log.has("2 of 2 files imported"); }));
  const auto& shown = log.shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()),
            (std::vector<std::string>{"Imported 1 subscription, 0 history entries, 0 playlists (0 videos)",
                                      "Imported 1 subscription, 0 history entries, 0 playlists (0 videos)",
                                      "2 of 2 files imported"}));
  EXPECT_EQ(store->list_subscriptions()->size(), 2u);
  ASSERT_TRUE(h.run_until([&] { return item("imp") != nullptr; }));
  screenshot("settings-program-imported");
}

}  // namespace
}  // namespace kelvarin::ui
