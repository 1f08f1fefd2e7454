// Toasts: at most four, each gone four seconds after it was shown or when a button was clicked.
#include "UiHarness.h"

#include "ui/kit/OpenMenu.h"
#include "ui/kit/Toasts.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

// Ids in list order, oldest first, so a comparison checks both which toasts remain and their
// order.
std::vector<uint64_t> ids(const Toasts& t) {
  std::vector<uint64_t> out;
  for (const auto& x : t.list().list()) out.push_back(x.id);
  return out;
}

TEST(Toasts, FiveInQuickSuccessionKeepTheLastFourEachForFourSeconds) {
  test::UiHarness h;
  Toasts& toasts = *h.kit().toasts();
  // The loop ends 100 ms after the last show, so the clock stands at 500 ms when the first check
  // runs.
  for (int i = 0; i < 5; ++i) {
    toasts.show("toast " + std::to_string(i));
    h.advance(100ms);
  }
  // Ids count up from 1. The fifth toast pushes out id 1, although its four seconds are far from
  // over.
  EXPECT_EQ(ids(toasts), (std::vector<uint64_t>{2, 3, 4, 5}));
  // Shown at 0, 100, 200, 300, 400 ms; now 500 ms. The pushed-out first one's expiry finds nothing.
  h.advance(3599ms);
  // This is 4099 ms. Id 2 was shown at 100 ms and goes at 4100, so it has one millisecond left.
  EXPECT_EQ(ids(toasts), (std::vector<uint64_t>{2, 3, 4, 5}));
  h.advance(1ms);
  EXPECT_EQ(ids(toasts), (std::vector<uint64_t>{3, 4, 5}));
  h.advance(100ms);
  EXPECT_EQ(ids(toasts), (std::vector<uint64_t>{4, 5}));
  // From 4200 to 4400 ms, which passes the ends of both id 4 (4300) and id 5 (4400).
  h.advance(200ms);
  EXPECT_TRUE(ids(toasts).empty());
}

TEST(Toasts, ActionsBecomeTheButtonAndTheFurtherButtonsInOrder) {
  // The bare list needs no harness or clock, as only the splitting of actions is under test.
  ToastList list;
  list.show("none", {});
  EXPECT_FALSE(list.list()[0].action);
  EXPECT_TRUE(list.list()[0].more_actions.empty());
  list.show("three", {ToastAction{"Unskip", {}}, ToastAction{"Upvote", {}}, ToastAction{"Downvote", {}}});
  const Toast& t = list.list()[1];
  ASSERT_TRUE(t.action);
  EXPECT_EQ(t.action->label, "Unskip");
  // Asserted, not expected, because the next two lines index into it.
  ASSERT_EQ(t.more_actions.size(), 2u);
  EXPECT_EQ(t.more_actions[0].label, "Upvote");
  EXPECT_EQ(t.more_actions[1].label, "Downvote");
  EXPECT_EQ(toast_action_list(std::nullopt).size(), 0u);
  EXPECT_EQ(toast_action_list(ToastAction{"x", {}}).size(), 1u);
}

TEST(Toasts, ClickRunsTheHandlerOnceAndRemovesOnlyThatToast) {
  test::UiHarness h;
  Toasts& toasts = *h.kit().toasts();
  int upvotes = 0, unskips = 0;
  toasts.show("other");
  const uint64_t id = toasts.show(
      "Skipped sponsor", {ToastAction{"Unskip", [&] { ++unskips; }}, ToastAction{"Upvote", [&] { ++upvotes; }}});
  // Button 0 is the main action and further buttons follow, so 1 means Upvote.
  toasts.click(id, 1);
  toasts.click(id, 1);  // gone: nothing runs again
  EXPECT_EQ(upvotes, 1);
  EXPECT_EQ(unskips, 0);
  EXPECT_EQ(ids(toasts), std::vector<uint64_t>{id - 1});
  // The clock has not moved since both were shown, so this reaches the other toast's end exactly.
  h.advance(4000ms);
  EXPECT_TRUE(ids(toasts).empty());
}

TEST(OpenMenu, PickClosesTheMenuBeforeTheHandlerRuns) {
  test::UiHarness h;
  OpenMenu& menu = *h.kit().menu();
  // Starts true so that a handler that never runs fails the test as well.
  bool open_during_handler = true;
  menu.open(10, 20, {ContextMenuItem::make("Copy link", "link", [&] { open_during_handler = menu.isOpen(); })});
  EXPECT_TRUE(menu.isOpen());
  EXPECT_EQ(menu.rowCount(), 1);
  menu.pick(0);
  EXPECT_FALSE(open_during_handler);
  EXPECT_FALSE(menu.isOpen());
  menu.pick(0);  // nothing open: nothing happens
}

}  // namespace
}  // namespace kelvarin::ui
