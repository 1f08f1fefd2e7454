// The window a start shows when the program's services could not be built: the reason in full,
// plain text, and a button (or Enter, or Escape) that closes it.
#include "ui/startup/StartFailure.h"

#include "UiHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <chrono>

namespace kelvarin::ui {
namespace {

TEST(StartFailure, TheWindowSaysWhyAndClosesOnItsButtonOrKeys) {
  test::UiHarness h;
  const Error why("open db", Error("/home/u/.config/Kelvarin/kelvarin.db cannot be opened: the disk is full; free "
                                   "some space and start again (the library is kept as it is)"));
  for (const char* close_by : {"button", "enter", "escape"}) {
    SCOPED_TRACE(close_by);
    std::unique_ptr<QQuickWindow> window = open_start_failure(h.engine(), why);
    ASSERT_TRUE(window);
    window->show();
    ASSERT_TRUE(h.run_until([&] { return window->isExposed(); }));
    EXPECT_EQ(window->title(), "Kelvarin");
    QQuickItem* heading = test::find_drawn(h, *window, "start-failure-heading", test::Find::Visible);
    QQuickItem* message = test::find_drawn(h, *window, "start-failure-message", test::Find::Visible);
    QQuickItem* ok = test::find_drawn(h, *window, "start-failure-ok", test::Find::Visible);
    ASSERT_TRUE(heading && message && ok);
    EXPECT_EQ(heading->property("text").toString(), "Kelvarin could not start");
    EXPECT_EQ(message->property("text").toString().toStdString(), why.to_string());
    EXPECT_EQ(message->property("textFormat").toInt(), int(Qt::PlainText));
    // The whole reason lies inside the window, the button below it.
    EXPECT_LE(message->mapToScene({0, message->height()}).y(), ok->mapToScene({0, 0}).y());
    EXPECT_LE(ok->mapToScene({0, ok->height()}).y(), window->height());
    if (std::string_view(close_by) == "button") {
      test::save_screenshot(*window, "start-failure");
      QTest::mouseClick(window.get(), Qt::LeftButton, {},
                        ok->mapToScene({ok->width() / 2, ok->height() / 2}).toPoint());
    } else {
      // Keys reach the active window: on an X server without a window manager once the server
      // has made it so, which under load can take a while.
      window->requestActivate();
      ASSERT_TRUE(h.run_until([&] { return window->isActive(); }, std::chrono::seconds(60)));
      QTest::keyClick(window.get(), std::string_view(close_by) == "enter" ? Qt::Key_Return : Qt::Key_Escape);
    }
    EXPECT_TRUE(h.run_until([&] { return !window->isVisible(); }));
  }
}

}  // namespace
}  // namespace kelvarin::ui
