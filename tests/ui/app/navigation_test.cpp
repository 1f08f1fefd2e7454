#include "ui/app/Navigation.h"

#include "Fakes.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

using fakes::as_fake;

const route::Watch kWatchA{"aaaaaaaaaaa", std::nullopt, std::nullopt};
const route::Watch kWatchB{"bbbbbbbbbbb", std::nullopt, std::nullopt};

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() { window.layout = &layout; }

  fakes::FakeNavigationHost host;
  fakes::FakeWindow window;
  ScreenLayout layout{window, [] {}};
  Navigation nav{host, layout, route::Home{}};
};

TEST_F(NavigationTest, StartsWithOneTabOnTheStartRoute) {
  EXPECT_EQ(nav.route(), Route(route::Home{}));
  EXPECT_EQ(host.pages_made, 1);
  ASSERT_EQ(nav.tabs().size(), 1u);
  EXPECT_EQ(nav.tabs()[0].id, 1u);
  EXPECT_EQ(nav.tabs()[0].page, nullptr);
  EXPECT_EQ(nav.next_tab_id(), 2u);
  EXPECT_TRUE(host.title.empty());  // the window keeps its opening title until the first navigation
}

TEST_F(NavigationTest, FortyOneNavigationsKeepFortyBackEntriesAndReleaseTheFirstPage) {
  std::weak_ptr<ShellPage> first = nav.page();
  for (int i = 0; i < 41; ++i) nav.navigate(route::Search{"q" + std::to_string(i)});
  EXPECT_EQ(nav.back_stack().size(), 40u);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(host.pages_alive, 41);  // 40 kept plus the current one
  EXPECT_EQ(nav.back_stack().front().route, Route(route::Search{"q0"}));
  EXPECT_EQ(host.title, "q40 - Kelvarin");
}

TEST_F(NavigationTest, TheRouteAlreadyShownReloadsExceptWatch) {
  nav.navigate(route::Search{"cats"});
  auto shown = nav.page();
  host.menu_open = true;
  nav.navigate(route::Search{"cats"});
  EXPECT_NE(nav.page(), shown);  // a fresh search page
  EXPECT_EQ(nav.back_stack().size(), 1u);
  EXPECT_FALSE(host.menu_open);

  nav.navigate(kWatchA);
  auto watch = nav.page();
  int trims = host.trims;
  host.menu_open = true;
  nav.set_drawer_open(true);
  nav.navigate(kWatchA);
  EXPECT_EQ(nav.page(), watch);
  EXPECT_EQ(nav.back_stack().size(), 2u);
  EXPECT_FALSE(host.menu_open);
  EXPECT_FALSE(nav.drawer_open());
  EXPECT_EQ(host.trims, trims + 1);
}

TEST_F(NavigationTest, AnInvalidRouteChangesNothingAtAll) {
  host.menu_open = true;
  int made = host.pages_made, changes = host.changes;
  for (Route r : {Route(route::Channel{""}), Route(route::Playlist{""}), Route(route::Watch{"", {}, {}})}) {
    nav.navigate(r);
    nav.open_in_new_tab(r, true);
  }
  EXPECT_TRUE(host.menu_open);
  EXPECT_EQ(host.pages_made, made);
  EXPECT_EQ(host.changes, changes);
  EXPECT_EQ(nav.tabs().size(), 1u);
}

TEST_F(NavigationTest, BackAndForwardShowTheKeptPages) {
  nav.navigate(route::Channel{"UC1"});
  auto channel = nav.page();
  int focus = host.focus_moves;
  host.menu_open = true;
  nav.go_back();
  EXPECT_EQ(nav.route(), Route(route::Home{}));
  nav.go_forward();
  EXPECT_EQ(nav.page(), channel);  // the same entity, scroll position and all
  EXPECT_TRUE(host.menu_open);     // back and forward leave menu and focus alone
  EXPECT_EQ(host.focus_moves, focus);
  nav.go_forward();  // empty: nothing
  EXPECT_EQ(nav.page(), channel);

  nav.go_back();
  nav.navigate(route::History{});
  EXPECT_TRUE(nav.forward_stack().empty());  // a new navigation ends the forward history
}

TEST_F(NavigationTest, BackToAWatchPageOfAnotherVideoStartsItAgainForwardNever) {
  nav.navigate(kWatchA);
  auto watch_a = nav.page();
  nav.navigate(kWatchB);
  host.playing = "bbbbbbbbbbb";
  nav.go_back();
  EXPECT_EQ(nav.route(), Route(kWatchA));
  EXPECT_NE(nav.page(), watch_a);  // A does not play: a new page starts it

  auto watch_a2 = nav.page();
  host.playing = "aaaaaaaaaaa";
  nav.go_back();
  nav.go_forward();
  EXPECT_EQ(nav.page(), watch_a2);  // kept while A plays

  nav.go_back();
  host.playing.reset();
  nav.go_forward();
  EXPECT_EQ(nav.page(), watch_a2);  // forward shows the kept page even with nothing playing
}

TEST_F(NavigationTest, PlayerRoutesKeepFullscreenOthersLeaveIt) {
  nav.navigate(kWatchA);
  layout.toggle_fullscreen();
  ASSERT_TRUE(layout.fullscreen());
  nav.navigate(route::Shorts{});
  EXPECT_TRUE(layout.fullscreen());
  nav.navigate(route::Home{});
  EXPECT_FALSE(layout.fullscreen());
  EXPECT_EQ(window.requests, (std::vector<bool>{true, false}));

  // Filling the window: going back to Home clears both flags without touching the OS window.
  nav.navigate(kWatchB);
  layout.toggle_window_fill();
  ASSERT_TRUE(layout.window_fill());
  nav.go_back();
  EXPECT_FALSE(layout.fullscreen());
  EXPECT_FALSE(layout.window_fill());
  EXPECT_EQ(window.requests.size(), 2u);
}

TEST_F(NavigationTest, ReloadOfAWatchPageResumesAtThePlayersPosition) {
  nav.navigate(route::Watch{"aaaaaaaaaaa", "PL1", std::nullopt});
  auto before = nav.page();
  host.position = 75.5;
  nav.reload_page();
  EXPECT_EQ(nav.route(), Route(route::Watch{"aaaaaaaaaaa", "PL1", 75.5}));
  EXPECT_NE(nav.page(), before);
  EXPECT_EQ(as_fake(nav.page()).route, Route(route::Watch{"aaaaaaaaaaa", "PL1", 75.5}));
  EXPECT_EQ(nav.back_stack().size(), 1u);
}

TEST_F(NavigationTest, TwelveTabsAtMost) {
  for (int i = 0; i < 11; ++i) nav.open_in_new_tab(route::Search{std::to_string(i)}, false);
  ASSERT_EQ(nav.tabs().size(), 12u);
  EXPECT_EQ(host.toasts.back(), "Opened in a new tab");
  EXPECT_EQ(nav.active_tab(), 0u);
  EXPECT_EQ(nav.tabs()[1].route, Route(route::Search{"10"}));  // each lands right after the active tab

  int made = host.pages_made;
  nav.open_in_new_tab(route::History{}, true);
  EXPECT_EQ(host.toasts.back(), "You can have up to 12 tabs open");
  EXPECT_EQ(nav.tabs().size(), 12u);
  EXPECT_EQ(nav.active_tab(), 0u);
  EXPECT_EQ(host.pages_made, made);
}

TEST_F(NavigationTest, ABackgroundTabGetsItsPageWhenFirstShownThenKeepsIt) {
  nav.navigate(route::History{});
  nav.open_in_new_tab(route::Search{"x"}, false);
  EXPECT_EQ(nav.tabs()[1].page, nullptr);
  EXPECT_EQ(nav.tabs()[1].id, 2u);

  nav.activate_tab(1);
  auto search_page = nav.page();
  EXPECT_EQ(as_fake(search_page).route, Route(route::Search{"x"}));
  EXPECT_TRUE(nav.back_stack().empty());
  EXPECT_EQ(host.title, "x - Kelvarin");

  nav.activate_tab(0);
  EXPECT_EQ(nav.route(), Route(route::History{}));
  EXPECT_EQ(nav.back_stack().size(), 1u);  // the stacks came back with the tab
  nav.activate_tab(1);
  EXPECT_EQ(nav.page(), search_page);

  int changes = host.changes;
  std::string title = host.title;
  nav.activate_tab(1);  // the active tab
  nav.activate_tab(5);  // beyond the strip
  EXPECT_EQ(host.changes, changes);
  EXPECT_EQ(host.title, title);
}

TEST_F(NavigationTest, ForwardHistorySurvivesATabSwitch) {
  nav.navigate(route::Channel{"UC1"});
  auto channel = nav.page();
  nav.go_back();
  nav.open_in_new_tab(route::History{}, true);
  nav.activate_tab(0);
  ASSERT_EQ(nav.forward_stack().size(), 1u);
  nav.go_forward();
  EXPECT_EQ(nav.page(), channel);
}

TEST_F(NavigationTest, WatchTabsFollowWhatThePlayerPlays) {
  nav.navigate(kWatchA);
  nav.open_in_new_tab(kWatchB, true);
  auto page_b = nav.page();
  host.playing = "bbbbbbbbbbb";
  nav.activate_tab(0);
  auto page_a = nav.page();
  EXPECT_EQ(as_fake(page_a).route, Route(kWatchA));
  EXPECT_GT(as_fake(page_a).serial, as_fake(page_b).serial);  // made fresh: A was not playing
  host.playing = "aaaaaaaaaaa";
  nav.activate_tab(1);
  EXPECT_NE(nav.page(), page_b);  // B no longer plays: a new page again
}

TEST_F(NavigationTest, SwitchingToANonPlayerTabLeavesFullscreen) {
  nav.navigate(kWatchA);
  nav.open_in_new_tab(kWatchB, false);
  nav.open_in_new_tab(route::Home{}, false);
  layout.toggle_fullscreen();
  nav.activate_tab(2);  // the Watch B tab (each new tab went right after the active one)
  EXPECT_TRUE(layout.fullscreen());
  nav.activate_tab(1);  // Home
  EXPECT_FALSE(layout.fullscreen());
}

TEST_F(NavigationTest, ClosingAndCyclingTabs) {
  nav.open_in_new_tab(route::History{}, false);
  nav.open_in_new_tab(route::Settings{}, false);
  // Strip: Home, Settings, History.
  nav.activate_tab(2);
  nav.close_tab(2);  // the active last tab: the one before it takes over
  EXPECT_EQ(nav.active_tab(), 1u);
  EXPECT_EQ(nav.route(), Route(route::Settings{}));

  nav.open_in_new_tab(route::Downloads{}, false);  // Home, Settings, Downloads
  nav.activate_tab(0);
  nav.close_tab(0);  // the active first tab: the second takes over and becomes index 0
  EXPECT_EQ(nav.active_tab(), 0u);
  EXPECT_EQ(nav.route(), Route(route::Settings{}));
  ASSERT_EQ(nav.tabs().size(), 2u);

  nav.close_tab(7);
  EXPECT_EQ(nav.tabs().size(), 2u);
  nav.cycle_tab(-1);
  EXPECT_EQ(nav.active_tab(), 1u);  // from the first to the last
  nav.cycle_tab(1);
  EXPECT_EQ(nav.active_tab(), 0u);
  nav.close_tab(1);  // a tab after the active one: the active one stays
  nav.close_tab(0);  // the last tab cannot be closed
  EXPECT_EQ(nav.tabs().size(), 1u);
  nav.cycle_tab(1);
  EXPECT_EQ(nav.active_tab(), 0u);
}

TEST_F(NavigationTest, ClosingATabBeforeTheActiveOneKeepsTheSameTabActive) {
  nav.open_in_new_tab(route::History{}, true);
  uint64_t id = nav.tabs()[nav.active_tab()].id;
  nav.close_tab(0);
  EXPECT_EQ(nav.tabs()[nav.active_tab()].id, id);
  EXPECT_EQ(nav.route(), Route(route::History{}));
}

TEST_F(NavigationTest, CtrlOpensInABackgroundTab) {
  auto shown = nav.page();
  nav.navigate_to(route::Channel{"UC1"}, true);
  EXPECT_EQ(nav.page(), shown);
  EXPECT_EQ(nav.tabs().size(), 2u);
  EXPECT_EQ(host.toasts.back(), "Opened in a new tab");
}

TEST_F(NavigationTest, TheWatchPageFollowsTheQueueOnTheNextFrameWithTheStackBounded) {
  nav.replace_watch_video("ccccccccccc");  // on Home: dropped
  nav.apply_pending();
  EXPECT_EQ(nav.route(), Route(route::Home{}));

  nav.navigate(kWatchA);
  nav.navigate(kWatchB);
  nav.go_back();  // forward now holds B
  ASSERT_EQ(nav.forward_stack().size(), 1u);
  // Regression: each queue advance kept a whole watch page alive, beyond the back stack's bound.
  std::weak_ptr<ShellPage> home = nav.back_stack().front().page;
  for (int i = 0; i < 45; ++i) {
    nav.replace_watch_video("x" + std::to_string(1000000000 + i));
    nav.replace_watch_video("y" + std::to_string(1000000000 + i));  // two before a frame: only the last counts
    nav.apply_pending();
  }
  EXPECT_EQ(nav.route(), Route(route::Watch{"y1000000044", std::nullopt, std::nullopt}));
  EXPECT_EQ(nav.back_stack().size(), 40u);
  EXPECT_TRUE(nav.forward_stack().empty());
  EXPECT_TRUE(home.expired());
  EXPECT_EQ(host.pages_alive, 41);

  auto page = nav.page();
  nav.replace_watch_video("y1000000044");  // the video already shown
  nav.apply_pending();
  EXPECT_EQ(nav.page(), page);
}

TEST_F(NavigationTest, AccountChangesRebuildOnlyAccountPages) {
  auto home = nav.page();
  nav.mark_account_pages_stale();
  nav.apply_pending();
  EXPECT_NE(nav.page(), home);

  nav.navigate(route::Settings{});
  auto settings = nav.page();
  nav.mark_account_pages_stale();
  nav.apply_pending();
  EXPECT_EQ(nav.page(), settings);
  EXPECT_FALSE(nav.account_pages_stale());
}

TEST_F(NavigationTest, RefreshReachesTheActiveTabsPagesOnly) {
  nav.navigate(route::History{});
  nav.navigate(route::Settings{});
  nav.go_back();
  auto back = nav.back_stack()[0].page, current = nav.page(), forward = nav.forward_stack()[0].page;
  nav.open_in_new_tab(route::Downloads{}, true);
  nav.activate_tab(0);
  auto other_tab_page = nav.tabs()[1].page;
  nav.refresh_pages();
  EXPECT_EQ(as_fake(back).refreshes, 1);
  EXPECT_EQ(as_fake(current).refreshes, 1);
  EXPECT_EQ(as_fake(forward).refreshes, 1);
  EXPECT_EQ(as_fake(other_tab_page).refreshes, 0);
  EXPECT_EQ(nav.pages_to_refresh().front(), current);
}

}  // namespace
}  // namespace kelvarin::ui
