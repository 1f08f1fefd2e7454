// The main window as start-up opens it: theme and accent re-colour it, the language re-translates
// what it shows, its bounds go through a real store file and come back, and it bears the accent's icon.
#include "ui/app/ShellActions.h"
#include "ui/cards/CardServices.h"
#include "ui/startup/MainWindow.h"
#include "ui/startup/Startup.h"
#include "ui/startup/Theme.h"

#include "Fixtures.h"
#include "ProgramWorld.h"
#include "UiHarness.h"
#include "api/innertube/Browse.h"
#include "app/AppServices.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/Worker.h"
#include "model/JsonView.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/UiKit.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PreviewEntity.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace kelvarin::ui {
namespace {

class MainWindowTest : public ::testing::Test, public test::ProgramWorld {
 protected:
  MainWindowTest() {
    EXPECT_TRUE(test::set_settings(services->settings(), R"({"theme": "dark", "accent": 16711731})"));
  }

  void change(std::string_view keys) { EXPECT_TRUE(test::set_settings(services->settings(), keys)); }

  QColor pixel(QQuickWindow* window, QPoint at = {200, 200}) {
    h.process();
    return test::grab_window(*window).pixelColor(at);
  }
};

TEST_F(MainWindowTest, ThemeAndAccentChangesRecolourTheRenderedWindow) {
  auto session = open();
  ASSERT_TRUE(session);
  QQuickWindow* window = session->window();
  EXPECT_EQ(window->title(), "Kelvarin");
  EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window->minimumSize(), QSize(720, 480));
  EXPECT_EQ(pixel(window), QColor(0x0F, 0x0F, 0x0F));
  test::grab_window(*window).save(QString::fromStdString(test::UiHarness::screens_dir() + "/main-window-dark.png"));

  change(R"({"theme": "light", "accent": 49061})");
  EXPECT_EQ(pixel(window), QColor(0xFF, 0xFF, 0xFF));
  const QColor selection = QGuiApplication::palette().color(QPalette::Highlight);
  EXPECT_EQ(selection.rgb() & 0xFFFFFF, 0x00BFA5u);
  EXPECT_NEAR(selection.alphaF(), 0.35, 0.01);
  test::grab_window(*window).save(QString::fromStdString(test::UiHarness::screens_dir() + "/main-window-light.png"));

  // "system" follows the desktop once a window exists; other themes do not.
  change(R"({"theme": "system"})");
  DesktopAppearance desktop(h.kit(), services->settings(), false, window);
  desktop.apply();
  EXPECT_EQ(pixel(window), QColor(0xFF, 0xFF, 0xFF));
  desktop.set_dark(true);
  EXPECT_EQ(pixel(window), QColor(0x0F, 0x0F, 0x0F));
  apply_theme(h.kit(), services->settings().current(), std::nullopt);  // without a window, "system" counts as dark
  EXPECT_TRUE(h.kit().pal()->dark());
  change(R"({"theme": "light"})");
  desktop.apply();
  desktop.set_dark(true);
  EXPECT_EQ(pixel(window), QColor(0xFF, 0xFF, 0xFF));
}

TEST_F(MainWindowTest, LanguageChangeRetranslatesWhatTheWindowShows) {
  auto session = open();
  ASSERT_TRUE(session);
  QQuickWindow* window = session->window();
  // Whether the window shows a text, found through the items it draws.
  auto showing = [&](const QString& text) { return test::find_shown_text(window->contentItem(), text) != nullptr; };
  ASSERT_TRUE(h.run_until([&] { return showing("Home"); }));
  // A change of the language in the settings, whoever makes it, is all it takes.
  change(R"({"app_language": "de"})");
  EXPECT_TRUE(h.run_until([&] { return showing("Startseite") && !showing("Home"); }));
  EXPECT_TRUE(
      h.run_until([&] { return window->title() == QStringLiteral("Startseite - Kelvarin"); }));  // the title too
}

// Guards: a setting or a library write made while a page was shown (a channel blocked from a card's
// menu, a channel followed) showed only after a restart, because nothing listened for the changes.
TEST_F(MainWindowTest, ChangesMadeWhileAPageIsShownReachItWithoutARestart) {
  const std::string home = test::read_fixture("innertube/browse/home-web-2023-04-06.json");
  server.on("POST", "/youtubei/v1/browse", test::FakeResponse{200, home});
  auto session = open();
  ASSERT_TRUE(session);
  QQuickWindow* window = session->window();
  auto drawn = [&](const std::string& name) {
    return test::find_drawn(h, *window, QString::fromStdString(name), test::Find::Visible) != nullptr;
  };
  // The first video of the feed that has a channel, and the other videos of that channel.
  auto doc = JsonDocument::parse(home);
  ASSERT_TRUE(doc.ok());
  std::optional<VideoItem> first;
  for (const Item& item : read_item_page(doc->root()).items)
    if (const VideoItem* v = as_video(item); v && !v->is_short && v->channel_id && !first) first = *v;
  ASSERT_TRUE(first);
  ASSERT_TRUE(h.run_until([&] { return drawn("vc-" + first->id); }));

  // "Don't recommend channel", as the card's menu writes it: the channel's cards go.
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"blocked_channels": [[)" +
                                                           test::json_text(*first->channel_id) + ", " +
                                                           test::json_text(first->channel_name) + "]]}"));
  EXPECT_TRUE(h.run_until([&] { return !drawn("vc-" + first->id); }));

  // A channel followed (a synchronisation, another page): the sidebar lists it.
  ASSERT_TRUE(store->upsert_subscription("UCfollowedWhileShown0000", "Followed while shown", std::nullopt).ok());
  EXPECT_TRUE(h.run_until([&] { return drawn("s-sub-UCfollowedWhileShown0000"); }));

  // A player setting (the settings page's "Loop"): the Player applies it without a new video.
  ui::PlayerEntity& player = session->context().part<ui::PlayerEntity>();
  ASSERT_FALSE(player.player().loop_video());
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"loop_video": true})"));
  EXPECT_TRUE(h.run_until([&] { return player.player().loop_video(); }));
  test::save_screenshot(*window, "main-window-changes-shown");
}

TEST_F(MainWindowTest, BoundsGoThroughTheStoreAndComeBack) {
  ASSERT_FALSE(store->kv_get("window"));
  auto session = open();
  ASSERT_TRUE(session);
  QQuickWindow* window = session->window();
  window->setGeometry(40, 30, 760, 500);
  h.process();
  save_window_geometry(*store, window);
  EXPECT_EQ(store->kv_get("window"), R"({"x":40.0,"y":30.0,"w":760.0,"h":500.0,"maximized":false})");
  EXPECT_EQ(restore_window_geometry(*store), (app::WindowBounds{{40, 30, 760, 500}, false}));

  // Maximized: saved with the rectangle it returns to, reopened maximized.
  window->showMaximized();
  ASSERT_TRUE(h.run_until([&] { return window->windowStates().testFlag(Qt::WindowMaximized); }));
  save_window_geometry(*store, window);
  auto bounds = restore_window_geometry(*store);
  EXPECT_EQ(bounds, (app::WindowBounds{{40, 30, 760, 500}, true}));
  session.reset();
  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_TRUE(h.run_until([&] { return again->window()->windowStates().testFlag(Qt::WindowMaximized); }));
  again->window()->showNormal();
  EXPECT_TRUE(h.run_until([&] { return again->window()->geometry() == QRect(40, 30, 760, 500); }));
}

// The watched parts of earlier runs were lost at every restart: the positions were read from the
// store only after a signed-in history copy, so a signed-out user's cards showed nothing watched.
TEST_F(MainWindowTest, PositionsOfAnEarlierRunAreLoadedAtStart) {
  auto video = [](const char* id) {
    VideoItem v;
    v.id = id;
    v.title = id;
    return v;
  };
  auto positions = [](InterfaceSession& session) {
    const auto& map = session.context().part<ui::CardServices>().watch_progress();
    return map ? map->size() : size_t(0);
  };
  {
    // The earlier run: two videos watched in part, written into the program's store as the
    // Player's writer writes them.
    auto first = open();
    ASSERT_TRUE(first);
    h.process();
    EXPECT_EQ(positions(*first), 0u);
    for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb"}) ASSERT_TRUE(store->record_history(video(id)));
    ASSERT_TRUE(store->update_history_progress("aaaaaaaaaaa", 42, 100));
    ASSERT_TRUE(store->update_history_progress("bbbbbbbbbbb", 7, 300));
  }
  auto second = open();
  ASSERT_TRUE(second);
  ASSERT_TRUE(h.run_until([&] { return positions(*second) == 2; })) << "signed out, nothing synchronised";
  const auto a = second->context().part<ui::CardServices>().watch_progress()->get("aaaaaaaaaaa");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->progress, 42);
  EXPECT_EQ(a->duration, 100);
}

// Regression: the positions of earlier runs (a read of every history row) were read while the
// window made its first frame and competed with it. They are read once the window has drawn: a
// position saved after the session started, before its first frame, is the one the cards get.
TEST_F(MainWindowTest, PositionsOfEarlierRunsAreReadOnceTheWindowHasDrawn) {
  VideoItem video;
  video.id = video.title = "aaaaaaaaaaa";
  ASSERT_TRUE(store->record_history(video));
  ASSERT_TRUE(store->update_history_progress("aaaaaaaaaaa", 42, 100));

  auto started = InterfaceSession::start(h.engine(), h.kit(), *services, {}, nullptr);
  ASSERT_TRUE(started);
  auto session = std::move(started).value();
  auto drawn = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(
      session->window(), &QQuickWindow::frameSwapped, session->window(), [drawn] { drawn->store(true); },
      Qt::DirectConnection);
  // Whatever the start gave the workers has run; the window has not drawn yet.
  ASSERT_TRUE(wait_for_thread_worker_jobs(std::chrono::minutes(1)));
  ASSERT_FALSE(drawn->load());
  ASSERT_TRUE(store->update_history_progress("aaaaaaaaaaa", 57, 100));

  ASSERT_TRUE(h.run_until([&] { return drawn->load(); }));
  const auto position = [&]() -> std::optional<double> {
    const auto& map = session->context().part<ui::CardServices>().watch_progress();
    auto got = map ? map->get("aaaaaaaaaaa") : std::nullopt;
    return got ? std::optional<double>(got->progress) : std::nullopt;
  };
  ASSERT_TRUE(h.run_until([&] { return position().has_value(); }));
  EXPECT_EQ(position(), 57.0) << "read before the first frame";
}

TEST_F(MainWindowTest, WindowBearsTheIconOfItsAccentPreset) {
  auto session = open();
  ASSERT_TRUE(session);
  QQuickWindow* window = session->window();
  auto icon_image = [&] { return window->icon().pixmap(64).toImage(); };
  ASSERT_FALSE(window->icon().isNull());
  const QImage red = icon_image();
  set_window_icon_for_accent(window, 0x00BFA5);
  const QImage teal = icon_image();
  EXPECT_NE(red, teal);
  change(R"({"accent": 49061})");
  set_window_icon_for_accent(window, 0xFF0033);
  session->sync_shortcut_icon();
  EXPECT_EQ(icon_image(), teal);
  set_window_icon_for_accent(window, 0x123456);  // no preset: the program's own icon
  EXPECT_NE(icon_image(), teal);
  EXPECT_NE(icon_image(), red);
}

TEST_F(MainWindowTest, ProgramEndsWhenOnlyThePictureInPictureWindowIsLeft) {
  auto session = open();
  ASSERT_TRUE(session);
  int quits = 0;
  session->set_quit([&] { ++quits; });
  EXPECT_NE(session->context().part_if_any<ui::PlayerEntity>(), nullptr);
  EXPECT_NE(session->context().part_if_any<ui::PreviewEntity>(), nullptr);

  QQuickWindow pip;
  pip.setProperty("pictureInPicture", true);
  pip.resize(320, 180);
  pip.show();
  ASSERT_TRUE(h.run_until([&] { return pip.isExposed(); }));
  pip.close();  // the main window is still open
  h.process();
  EXPECT_EQ(quits, 0);

  pip.show();
  ASSERT_TRUE(h.run_until([&] { return pip.isExposed(); }));
  session->window()->close();  // only the picture-in-picture window is left
  EXPECT_TRUE(h.run_until([&] { return quits == 1; }));
}

}  // namespace
}  // namespace kelvarin::ui
