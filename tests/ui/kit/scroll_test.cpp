// Smooth scrolling and keyboard scrolling of the page containers, on a fake clock.
#include "UiHarness.h"

#include "ui/kit/ListEnd.h"
#include "ui/widgets/PageScroller.h"
#include "ui/widgets/SmoothScroll.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

struct FakeTarget : ScrollTarget {
  double viewport = 600, content = 10000, y = 0;
  bool virtual_list = false;
  int frames = 0;
  double viewport_height() const override { return viewport; }
  double content_height() const override { return content; }
  double offset() const override { return y; }
  void set_offset(double v) override { y = v; }
  bool scroll_to_end() override {
    if (virtual_list) y = -max_offset();
    return virtual_list;
  }
  void request_frame() override { ++frames; }
};

struct Rig {
  ScrollState state;
  std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();
  SteadyTime now{std::chrono::seconds(100)};
  Rig() {
    state.register_page_scroll("p", target);
    state.smooth_scroll_step("p", *target, now);  // the container's first frame
  }
  // Frames of 16 ms until the animation rests (bounded).
  int run() {
    int n = 0;
    for (; n < 500; ++n) {
      now += 16ms;
      if (!state.smooth_scroll_step("p", *target, now)) break;
    }
    return n;
  }
  // What the toolkit does with a wheel event: mark it, then move the list by the delta.
  void wheel(double px, bool pixels) {
    state.mark_wheel_scroll("p", pixels, now);
    target->y = std::clamp(target->y + px, -target->max_offset(), 0.0);
  }
};

TEST(SmoothScroll, ALineWheelStepOfFortyEndsFiftySixFurtherSmoothly) {
  Rig r;
  r.wheel(-40, false);
  r.now += 16ms;
  r.state.smooth_scroll_step("p", *r.target, r.now);
  EXPECT_GT(r.target->y, -40.0);  // put back and animated from where it was
  EXPECT_LT(r.target->y, 0.0);
  EXPECT_GT(r.run(), 2);
  EXPECT_NEAR(r.target->y, -56.0, 0.01);
}

// A list that places its content on whole pixels hands back a rounded offset after each frame: the
// animation goes on from where it was to the same end.
TEST(SmoothScroll, AListThatRoundsItsOffsetStillEndsWhereTheNotchSays) {
  struct Rounding : FakeTarget {
    void set_offset(double v) override { y = std::round(v); }
  };
  ScrollState state;
  auto target = std::make_shared<Rounding>();
  SteadyTime now{std::chrono::seconds(100)};
  state.register_page_scroll("p", target);
  state.smooth_scroll_step("p", *target, now);
  state.mark_wheel_scroll("p", false, now);
  target->y = -40;
  int frames = 0;
  for (; frames < 500; ++frames) {
    now += 16ms;
    if (!state.smooth_scroll_step("p", *target, now)) break;
  }
  EXPECT_GT(frames, 2);
  EXPECT_EQ(target->y, -56.0);
}

TEST(SmoothScroll, TouchpadPixelsAndLargeJumpsApplyAtOnce) {
  Rig r;
  r.wheel(-40, true);
  r.now += 16ms;
  EXPECT_FALSE(r.state.smooth_scroll_step("p", *r.target, r.now));
  EXPECT_DOUBLE_EQ(r.target->y, -40.0);
  r.target->y = -5000;  // a scrollbar drag, or a jump of more than 3000 px
  EXPECT_FALSE(r.state.smooth_scroll_step("p", *r.target, r.now));
  EXPECT_DOUBLE_EQ(r.target->y, -5000.0);
  r.wheel(-3500, false);
  EXPECT_FALSE(r.state.smooth_scroll_step("p", *r.target, r.now));
  EXPECT_DOUBLE_EQ(r.target->y, -8500.0);
}

TEST(SmoothScroll, KeysMoveByLinesPagesAndToTheEnds) {
  struct Case {
    const char* key;
    bool shift;
    double start, viewport, expected;
  };
  const Case cases[] = {
      {"down", false, 0, 600, -80},         {"up", false, -500, 600, -420}, {"pagedown", false, 0, 600, -510},
      {"pageup", false, -2000, 600, -1490}, {"space", false, 0, 600, -510}, {"space", true, -2000, 600, -1490},
      {"pagedown", false, 0, 100, -100},  // at least 100 px
      {"home", false, -3000, 600, 0},       {"end", false, 0, 600, -9400},
  };
  for (const auto& c : cases) {
    Rig r;
    r.target->viewport = c.viewport;
    r.target->y = c.start;
    r.state.smooth_scroll_step("p", *r.target, r.now);  // accept the start without animation
    ASSERT_TRUE(r.state.scroll_page_by_key(c.key, c.shift, r.now)) << c.key;
    r.run();
    EXPECT_NEAR(r.target->y, c.expected, 0.01) << c.key;
  }
}

TEST(SmoothScroll, RepeatedPressesDuringAnAnimationAddUp) {
  Rig r;
  for (int i = 0; i < 3; ++i) {
    r.state.scroll_page_by_key("down", false, r.now);
    r.now += 16ms;
    r.state.smooth_scroll_step("p", *r.target, r.now);
  }
  r.run();
  EXPECT_NEAR(r.target->y, -240.0, 0.01);
}

TEST(SmoothScroll, EndOnAVirtualListJumpsAndUnknownKeysOrNoPageAreNotTaken) {
  Rig r;
  r.target->virtual_list = true;
  EXPECT_TRUE(r.state.scroll_page_by_key("end", false, r.now));
  EXPECT_DOUBLE_EQ(r.target->y, -9400.0);
  EXPECT_EQ(r.state.state("p"), nullptr);
  EXPECT_FALSE(r.state.scroll_page_by_key("left", false, r.now));
  ScrollState empty;
  for (const char* key : {"up", "down", "home", "end", "space"})
    EXPECT_FALSE(empty.scroll_page_by_key(key, false, r.now));
  // At rest no frames are asked for.
  const int frames = r.target->frames;
  EXPECT_FALSE(r.state.smooth_scroll_step("p", *r.target, r.now));
  EXPECT_EQ(r.target->frames, frames);
}

TEST(SmoothScroll, LoadMoreNearTheEndOrWhileTheListIsShort) {
  FakeTarget t;
  bool pending = false;
  t.content = 3000;
  t.viewport = 600;  // max 2400
  t.y = -1400;
  EXPECT_FALSE(load_more_on_scroll_end(t, pending, true));
  t.y = -1500;
  EXPECT_TRUE(load_more_on_scroll_end(t, pending, true));
  EXPECT_TRUE(pending);
  EXPECT_FALSE(load_more_on_scroll_end(t, pending, true));  // until the page clears the flag
  pending = false;
  t.content = 300;  // shorter than the window: keeps loading
  t.y = 0;
  EXPECT_TRUE(load_more_on_scroll_end(t, pending, true));
  pending = false;
  EXPECT_FALSE(load_more_on_scroll_end(t, pending, false));
}

TEST(ListEnd, TheOneRuleOfEndlessLists) {
  const struct {
    double content, viewport, scrolled;
    bool near;
  } cases[] = {
      {5000, 1000, 3100, true},   // 900 px before the end
      {5000, 1000, 3099, false},  // 901
      {800, 1000, 0, true},       // fits
      {1000, 1000, 0, true},      // exactly fits
      {0, 0, 0, false},           // not laid out yet
  };
  for (const auto& c : cases)
    EXPECT_EQ(near_list_end(c.content, c.viewport, c.scrolled), c.near) << c.content << " " << c.scrolled;
}

TEST(ListEnd, FollowsARealListAndSaysWhenItsEndComesNear) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
ListView {
    id: list
    width: 300; height: 600
    property int reached: 0
    model: 100
    delegate: Rectangle { width: 300; height: 50; color: "#444444" }
    ListEnd { objectName: "end"; target: list; onReached: list.reached++ }
})"));
  ASSERT_TRUE(root);
  QObject* end = root->findChild<QObject*>("end");
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->property("near").toBool());  // 5000 px of rows, at the top
  // (While the view made its first rows its content was short: that counts as one end reached.)
  const int at_load = root->property("reached").toInt();
  root->setProperty("contentY", 5000 - 600 - 901);
  h.process();
  EXPECT_FALSE(end->property("near").toBool());
  root->setProperty("contentY", 5000 - 600 - 900);
  h.process();
  EXPECT_TRUE(end->property("near").toBool());
  EXPECT_EQ(root->property("reached").toInt(), at_load + 1);
  root->setProperty("model", 200);  // a longer list: the end is far again, until it comes near
  h.process();
  EXPECT_FALSE(end->property("near").toBool());
  root->setProperty("contentY", 10000 - 600);
  h.process();
  EXPECT_EQ(root->property("reached").toInt(), at_load + 2);
}

TEST(SmoothScroll, ExpandedTexts) {
  ScrollState s;
  EXPECT_FALSE(s.is_text_expanded("c-1"));
  s.toggle_text_expanded("c-1");
  EXPECT_TRUE(s.is_text_expanded("c-1"));
  s.toggle_text_expanded("c-1");
  EXPECT_FALSE(s.is_text_expanded("c-1"));
}

// A real container on a fake clock: settle() runs its animation frame by frame until it rests.
class PageScroll : public ::testing::Test {
 protected:
  PageScroll() {
    PageScroller::set_clock([this] { return now; });
  }
  ~PageScroll() override {
    PageScroller::set_clock([] { return std::chrono::steady_clock::now(); });
  }
  void settle(QQuickItem* root) {
    for (int i = 0; i < 200; ++i) {
      now += std::chrono::milliseconds(16);
      QMetaObject::invokeMethod(root->findChild<PageScroller*>(), "step");
      h.process();
    }
  }
  SteadyTime now{std::chrono::seconds(50)};
  test::UiHarness h;
};

TEST_F(PageScroll, WheelAndKeysScrollTheRealContainer) {
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
PageScroll {
    pageKey: "search-scroll"; width: 300; height: 200
    Repeater {
        model: 40
        Rectangle { width: 300; height: 50; color: index % 2 ? "#333333" : "#555555"
            Text { text: index; color: "white" } }
    }
})"));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->objectName(), QStringLiteral("search-scroll"));
  QQuickItem* flick = h.get("page-scroll-content");
  ASSERT_TRUE(h.find("page-scrollbar"));
  h.wheel(flick, -120);
  settle(root);
  EXPECT_NEAR(flick->property("contentY").toDouble(), 56.0, 0.01);
  // A mouse wheel's notch as X11 reports it, with 30 made-up pixels: the notch counts, not the
  // pixels (it moved 30 px); a touchpad's pixels (in phases) apply at once.
  const auto send = [&](QPoint pixels, int angle, Qt::ScrollPhase phase) {
    const QPointF p = flick->mapToScene(QPointF(150, 100));
    QWheelEvent e(p, h.window().mapToGlobal(p), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(&h.window(), &e);
    h.process();
    settle(root);
  };
  send(QPoint(0, -30), -120, Qt::NoScrollPhase);
  EXPECT_NEAR(flick->property("contentY").toDouble(), 112.0, 0.01);
  send(QPoint(0, -30), -30, Qt::ScrollUpdate);
  EXPECT_NEAR(flick->property("contentY").toDouble(), 142.0, 0.01);
  EXPECT_TRUE(scroll_page_by_qt_key(h.context().part<ui::ScrollState>(), Qt::Key_End, {}));
  settle(root);
  EXPECT_NEAR(flick->property("contentY").toDouble(), 40 * 50 - 200, 0.01);
  h.screenshot("kit-page-scroll-end");
  EXPECT_FALSE(scroll_page_by_qt_key(h.context().part<ui::ScrollState>(), Qt::Key_A, {}));
}

// A list with a header and margins (as the pages have them) scrolls over its margins too: from the top
// of the top margin a notch goes 56 px down, the end is the bottom margin's end, Home the top again.
TEST_F(PageScroll, AListsHeaderAndMarginsScrollWithIt) {
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Item {
    width: 300; height: 200
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        topMargin: 16; bottomMargin: 96
        interactive: false
        model: 40
        header: Rectangle { width: 300; height: 70; color: "#777777" }
        delegate: Rectangle { width: 300; height: 50; color: index % 2 ? "#333333" : "#555555" }
        Component.onCompleted: contentY = originY - topMargin
    }
    PageScroller { target: list; pageKey: "list-scroll" }
})"));
  ASSERT_TRUE(root);
  QQuickItem* list = h.get("list");
  const auto from_top = [&] {
    return list->property("contentY").toDouble() - list->property("originY").toDouble() + 16;
  };
  ASSERT_NEAR(from_top(), 0.0, 0.01);
  h.wheel(list, -120);
  settle(root);
  EXPECT_NEAR(from_top(), 56.0, 0.5);
  auto& scroll = h.context().part<ui::ScrollState>();
  EXPECT_TRUE(scroll_page_by_qt_key(scroll, Qt::Key_PageDown, {}));
  settle(root);
  EXPECT_NEAR(from_top(), 56.0 + 0.85 * 200, 0.5);
  // The end: everything, both margins with it, above the view's bottom.
  for (int i = 0; i < 60; ++i) h.wheel(list, -120);
  settle(root);
  EXPECT_NEAR(from_top(), 16 + 70 + 40 * 50 + 96 - 200, 0.5);
  EXPECT_TRUE(scroll_page_by_qt_key(scroll, Qt::Key_Home, {}));
  settle(root);
  EXPECT_NEAR(from_top(), 0.0, 0.5);
}

}  // namespace
}  // namespace kelvarin::ui
