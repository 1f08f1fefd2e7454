#include "ui/app/ScreenLayout.h"

#include "Fakes.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

enum class Layout { Normal, OsFullscreen, WindowFill };

Layout layout_of(const ScreenLayout& l) {
  if (!l.fullscreen()) return Layout::Normal;
  return l.window_fill() ? Layout::WindowFill : Layout::OsFullscreen;
}

struct Fixture {
  Fixture() { window.layout = &layout; }
  void reach(Layout target) {
    if (target == Layout::OsFullscreen) layout.toggle_fullscreen();
    if (target == Layout::WindowFill) layout.toggle_window_fill();
    window.requests.clear();
    redraws = 0;
  }
  fakes::FakeWindow window;
  int redraws = 0;
  ScreenLayout layout{window, [this] { ++redraws; }};
};

TEST(ScreenLayout, SwitchesBetweenTheThreeLayouts) {
  enum class Op { ToggleFullscreen, ToggleFill, Exit };
  struct Case {
    const char* what;
    Layout from;
    Op op;
    Layout to;
    std::vector<bool> requests;  // what the window was asked
  };
  const Case cases[] = {
      {"normal, f", Layout::Normal, Op::ToggleFullscreen, Layout::OsFullscreen, {true}},
      {"OS fullscreen, f", Layout::OsFullscreen, Op::ToggleFullscreen, Layout::Normal, {false}},
      {"fill, f: into OS fullscreen", Layout::WindowFill, Op::ToggleFullscreen, Layout::OsFullscreen, {true}},
      {"normal, fill", Layout::Normal, Op::ToggleFill, Layout::WindowFill, {}},
      {"fill, fill", Layout::WindowFill, Op::ToggleFill, Layout::Normal, {}},
      {"OS fullscreen, fill: leaves OS fullscreen, keeps filling",
       Layout::OsFullscreen,
       Op::ToggleFill,
       Layout::WindowFill,
       {false}},
      {"OS fullscreen, exit", Layout::OsFullscreen, Op::Exit, Layout::Normal, {false}},
      {"fill, exit: the OS window is not touched", Layout::WindowFill, Op::Exit, Layout::Normal, {}},
      {"normal, exit", Layout::Normal, Op::Exit, Layout::Normal, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.reach(c.from);
    ASSERT_EQ(layout_of(f.layout), c.from);
    switch (c.op) {
      case Op::ToggleFullscreen: f.layout.toggle_fullscreen(); break;
      case Op::ToggleFill: f.layout.toggle_window_fill(); break;
      case Op::Exit: f.layout.exit_fullscreen(); break;
    }
    EXPECT_EQ(layout_of(f.layout), c.to);
    EXPECT_EQ(f.window.requests, c.requests);
    EXPECT_EQ(f.redraws > 0, c.from != c.to);  // leaving the normal layout when in it asks for no redraw
  }
}

TEST(ScreenLayout, FollowsTheWindowWhenTheWindowManagerDecides) {
  // Regression: the flag was flipped on an assumed window state; a refused request left the two
  // apart and the next press inverted.
  Fixture f;
  f.window.refuse = true;
  f.layout.toggle_fullscreen();
  EXPECT_EQ(layout_of(f.layout), Layout::Normal);
  f.layout.toggle_fullscreen();
  EXPECT_EQ(f.window.requests, (std::vector<bool>{true, true}));  // still asking to enter

  f.window.refuse = false;
  f.layout.toggle_fullscreen();
  ASSERT_EQ(layout_of(f.layout), Layout::OsFullscreen);
  f.layout.on_window_fullscreen_changed(false);  // the window manager took it out of fullscreen
  EXPECT_EQ(layout_of(f.layout), Layout::Normal);
  f.layout.toggle_fullscreen();
  EXPECT_EQ(layout_of(f.layout), Layout::OsFullscreen);

  // From window fill, a refused OS fullscreen keeps the player filling the window.
  Fixture g;
  g.reach(Layout::WindowFill);
  g.window.refuse = true;
  g.layout.toggle_fullscreen();
  EXPECT_EQ(layout_of(g.layout), Layout::WindowFill);
}

}  // namespace
}  // namespace kelvarin::ui
