// The main window as start-up opens it, with the shell drawn in it and every remote host at a fake
// server on 127.0.0.1: the root view renders, the search box lists the suggestion service's answer,
// the top bar's "Sign in" opens the device sign-in dialog over the program's tasks, and the window
// buttons act on the window and show its state as the window reports it; moving and resizing it
// saves its final bounds. Run under the offscreen platform, and on an X server (Xvfb) as the "xcb"
// variant of this program.
#include "UiHarness.h"

#include "Fixtures.h"
#include "ProgramWorld.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/dialogs/ShellDialogs.h"
#include "ui/shell/AppShell.h"
#include "ui/startup/Startup.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <functional>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

class ProgramWindow : public ::testing::Test, public test::ProgramWorld {
 protected:
  ProgramWindow() {
    server.on("GET", "/complete/search",
              test::FakeResponse{200, test::read_fixture("innertube/suggestions/suggestqueries-hello-2026-01.json")});
    session = open();
    if (session) window()->resize(1280, 800);
  }
  ~ProgramWindow() override { session.reset(); }

  QQuickWindow* window() const { return session->window(); }
  QQuickItem* item(const char* name) { return test::find_drawn(h, *window(), QString::fromUtf8(name)); }
  bool shown(const char* name) {
    QQuickItem* i = item(name);
    return i && i->isVisible() && i->width() > 0;
  }
  void click(const char* name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name;
    QTest::mouseClick(window(), Qt::LeftButton, {}, i->mapToScene({i->width() / 2, i->height() / 2}).toPoint());
    h.process();
  }

  std::unique_ptr<InterfaceSession> session;
};

TEST_F(ProgramWindow, TheShellRendersInTheMainWindow) {
  ASSERT_TRUE(session);
  for (const char* name : {"app-root", "topbar", "search-input", "sidebar", "s-home", "win-max", "page-home"})
    EXPECT_TRUE(shown(name)) << name;
  const QImage frame = test::save_screenshot(*window(), "program-window");
  EXPECT_EQ(frame.pixelColor(400, 400), QColor(0x0F, 0x0F, 0x0F));  // the dark page background
}

TEST_F(ProgramWindow, TheSearchBoxListsTheSuggestionServicesAnswer) {
  ASSERT_TRUE(session);
  click("search-input");
  for (int key : {Qt::Key_H, Qt::Key_E, Qt::Key_L, Qt::Key_L, Qt::Key_O}) QTest::keyClick(window(), Qt::Key(key));
  // The remote rows come after the typing pause, from a worker.
  ASSERT_TRUE(h.run_until([&] {
    h.advance(50ms);
    return shown("sug-13");
  }));
  EXPECT_TRUE(shown("suggestions"));
  EXPECT_FALSE(server.requests_to("/complete/search").empty());
  EXPECT_EQ(session->context().part<ui::AppShell>().search().merged_suggestions().back(), "hello there");
  test::save_screenshot(*window(), "program-suggestions");
}

TEST_F(ProgramWindow, SignInOpensTheDeviceDialogAndEscapeDropsIt) {
  // Guards: the main window's loader took no focus, so no key reached the root view (Escape left the
  // dialog open, no global key worked) until something forced the focus there.
  ASSERT_TRUE(session);
  // Keys reach the active window only; an X server without a window manager activates it on request.
  window()->requestActivate();
  ASSERT_TRUE(h.run_until([&] { return window()->isActive(); }));
  server.on("POST", "/o/oauth2/device/code",
            test::FakeResponse{200, R"({"device_code":"d","user_code":"WXYZ-1234",)"
                                    R"("verification_url":"https://www.google.com/device","interval":5,)"
                                    R"("expires_in":1800})"});
  click("sign-in");
  // The code arrives from the fake OAuth server through the program's worker.
  ASSERT_TRUE(h.run_until([&] { return shown("si-code"); }));
  EXPECT_TRUE(shown("dialog-backdrop"));
  EXPECT_EQ(session->context().part<ui::ShellDialogs>().device()->code(), "WXYZ-1234");
  test::save_screenshot(*window(), "program-sign-in");

  // The root view holds the keyboard focus from the start: its key handling closes the dialog.
  QTest::keyClick(window(), Qt::Key_Escape);
  EXPECT_TRUE(
      h.run_until([&] { return session->context().part<ui::AppShell>().dialogs().kind() == DialogKind::None; }));
  EXPECT_FALSE(shown("dialog-backdrop"));
  EXPECT_EQ(server.requests_to("/o/oauth2/token").size(), 0u);  // the dropped flow polls no more
}

TEST_F(ProgramWindow, TheWindowButtonsActOnTheWindowAndShowItsState) {
  ASSERT_TRUE(session);
  auto icon = [&] { return item("win-max")->findChild<QQuickItem*>()->property("name").toString(); };
  EXPECT_EQ(icon(), "square");
  click("win-max");
  ASSERT_TRUE(h.run_until([&] { return window()->windowStates().testFlag(Qt::WindowMaximized); }));
  EXPECT_TRUE(h.run_until([&] { return icon() == "copy"; }));
  click("win-max");
  ASSERT_TRUE(h.run_until([&] { return !window()->windowStates().testFlag(Qt::WindowMaximized); }));
  EXPECT_TRUE(h.run_until([&] { return icon() == "square"; }));
  click("win-min");
  EXPECT_TRUE(h.run_until([&] { return window()->windowStates().testFlag(Qt::WindowMinimized); }));
}

TEST_F(ProgramWindow, MovingAndResizingTheWindowSavesItsFinalBounds) {
  ASSERT_TRUE(session);
  const std::string final_bounds = R"({"x":60.0,"y":40.0,"w":1000.0,"h":700.0,"maximized":false})";
  for (int i = 0; i < 10; ++i) window()->setGeometry(20 + 4 * i, 40, 900 + 10 * i, 700);
  window()->setGeometry(60, 40, 1000, 700);
  // The burst's first change is saved at once or after the half second since the start; its final
  // bounds after the half second that follows.
  EXPECT_TRUE(h.run_until([&] {
    h.advance(100ms);
    return store->kv_get("window") == final_bounds;
  })) << store->kv_get("window").value_or("none");
}

}  // namespace
}  // namespace kelvarin::ui
