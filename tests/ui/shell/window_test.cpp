// The window buttons and the saving of the window's bounds, on the harness's window.
#include "ShellFakes.h"

#include "ui/shell/WindowBoundsSaver.h"

#include <gtest/gtest.h>

namespace kelvarin::shell {
namespace {

using namespace std::chrono_literals;

struct Window : ShellWindow {
  std::vector<QRect> saved;
  QQuickItem* open() {
    s.on_save = [this] { saved.push_back(h.window().geometry()); };
    QQuickItem* r = load();
    s.model->set_window(&h.window());
    h.process();
    return r;
  }
  QString max_icon() { return item("win-max")->findChild<QQuickItem*>()->property("name").toString(); }
};

// Regression: restoring a maximized window worked only through a Win32 call and did nothing here.
TEST(WindowButtons, MaximizeRestoreAndMinimizeGoThroughTheWindowAndReadItsStateBack) {
  Window t;
  ASSERT_TRUE(t.open());
  WindowControls& w = *t.s.model->windowControls();
  EXPECT_EQ(t.max_icon(), "square");
  t.tap("win-max");
  ASSERT_TRUE(t.h.run_until([&] { return w.maximized(); }));
  EXPECT_TRUE(t.h.window().windowStates() & Qt::WindowMaximized);
  EXPECT_EQ(t.max_icon(), "copy");
  t.tap("win-max");
  ASSERT_TRUE(t.h.run_until([&] { return !w.maximized(); }));
  EXPECT_FALSE(t.h.window().windowStates() & Qt::WindowMaximized);
  EXPECT_EQ(t.max_icon(), "square");
  t.tap("win-min");
  EXPECT_TRUE(t.h.run_until([&] { return w.minimized(); }));
  t.h.window().showNormal();
  EXPECT_TRUE(t.h.run_until([&] { return !w.minimized(); }));
}

TEST(WindowButtons, CloseSavesTheBoundsFirst) {
  Window t;
  ASSERT_TRUE(t.open());
  t.tap("win-close");
  EXPECT_EQ(t.saved.size(), 1u);
  EXPECT_FALSE(t.h.window().isVisible());
}

// Regression: a burst of moves saved only its first bounds, so the window reopened where a drag began.
TEST(WindowBounds, ABurstOfMovesSavesAtOnceAndAgainWithTheFinalBounds) {
  Window t;
  ASSERT_TRUE(t.open());
  std::vector<int> saved_x;
  WindowBoundsSaver saver(&t.h.window(), t.h.scheduler(), t.h.clock(), [&] { saved_x.push_back(t.h.window().x()); });
  t.h.advance(600ms);  // the last save counts as made when the saver began
  for (int i = 1; i <= 20; ++i) {
    t.h.window().setX(100 + 10 * i);
    t.h.advance(20ms);
  }
  EXPECT_EQ(saved_x, std::vector<int>{110});  // the first move of the burst at once
  t.h.advance(600ms);
  EXPECT_EQ(saved_x, (std::vector<int>{110, 300}));  // and the final bounds after it
}

}  // namespace
}  // namespace kelvarin::shell
