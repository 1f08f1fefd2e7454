// Screenshots of the shell for people to look at: light and dark, the interface scale at 1 and 1.5,
// the sidebar full and as the rail, the downloads pop-over, the account menu signed in and out, the
// top bar from the smallest window up.
#include "FakeDownloads.h"
#include "ShellFakes.h"

#include "ui/kit/OpenMenu.h"
#include "ui/kit/UiScale.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvarin::shell {
namespace {

namespace route = ui::route;

std::string look(const std::string& theme, float scale) {
  return fmt::format(R"({{"theme": "{}", "ui_scale": {}}})", theme, scale);
}

// An ASSERT in a helper returns from the helper alone, so after a failed insert the calling test
// still runs on, marked as failed and with a shorter library.
void fill_library(ShellWindow& t) {
  const char* names[] = {"Analog Synth Lab", "Bread Science",    "City Walks 4K",
                         "Deep Sea Notes",   "Electric Guitars", "Film Restorations",
                         "Garden Diaries",   "Hiking the Alps",  "Icebreaker Tales"};
  // The bound must match the number of names. The ids run from UCx0 to UCx8, and UCx2 ("City Walks
  // 4K") is the channel a test below opens in a tab.
  for (int i = 0; i < 9; ++i)
    ASSERT_TRUE(t.db->upsert_subscription("UCx" + std::to_string(i), names[i], std::nullopt).ok());
  t.s.history = {"modular synth patch", "sourdough starter", "tram ride lisbon"};
}

TEST(ShellScreens, ThemesScalesAndTheTwoSidebars) {
  struct Case {
    std::string theme;
    float scale;
    bool rail;
    std::string name;
  };
  const Case cases[] = {
      {"dark", 1.0f, false, "shell-dark-1x-sidebar"},   {"light", 1.0f, false, "shell-light-1x-sidebar"},
      {"dark", 1.5f, false, "shell-dark-1.5x-sidebar"}, {"light", 1.5f, true, "shell-light-1.5x-rail"},
      {"dark", 1.0f, true, "shell-dark-1x-rail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellWindow t(look(c.theme, c.scale));
    fill_library(t);
    t.s.expanded = !c.rail;
    t.s.video = CurrentVideo{"abcdefghijk", "Building a tape echo from scratch", "Analog Synth Lab", false};
    ASSERT_TRUE(t.load(1280, 800));
    t.s.nav.navigate(route::Subscriptions{});
    t.s.nav.open_in_new_tab(route::Search{"tape echo"}, false);
    t.s.nav.open_in_new_tab(route::Channel{"UCx2"}, false);
    // The Channel tab's caption is the channel's name once it is looked up (the sidebar lists it too).
    ASSERT_TRUE(t.h.run_until([&] { return test::shown_texts(t.root).count("City Walks 4K") == (c.rail ? 1 : 2); }));
    EXPECT_EQ(t.item("s-home") != nullptr && t.item("s-home")->isVisible(), !c.rail);
    t.h.screenshot(c.name);
  }
}

// The texts under an item that are cut with an ellipsis.
std::vector<std::string> cut_texts(QQuickItem* item) {
  std::vector<std::string> cut;
  if (!item || !item->isVisible()) return cut;
  if (item->property("truncated").toBool()) cut.push_back(item->property("text").toString().toStdString());
  for (QQuickItem* child : item->childItems())
    for (std::string& text : cut_texts(child)) cut.push_back(std::move(text));
  return cut;
}

// Regression: above 100 % the sidebar kept its width and cut its rows' names ("Subscripti…"), and
// the "Subscriptions" heading ran under its "Manage" link.
TEST(ShellScreens, AtEveryInterfaceSizeTheSidebarsNamesAreWhole) {
  const float scales[] = {0.75f, 1.0f, 1.25f, 1.5f};
  for (float scale : scales) {
    for (bool rail : {false, true}) {
      SCOPED_TRACE(std::to_string(scale) + (rail ? " rail" : " sidebar"));
      ShellWindow t(look("dark", scale));
      fill_library(t);
      t.s.expanded = !rail;
      ASSERT_TRUE(t.load(1600, 1200));
      t.s.nav.navigate(route::Subscriptions{});
      QQuickItem* side = t.item(rail ? "r-home" : "sidebar");
      ASSERT_TRUE(side);
      if (rail) side = side->parentItem()->parentItem();
      EXPECT_EQ(cut_texts(side), std::vector<std::string>{});
      if (!rail) {
        QQuickItem* link = t.item("s-manage");
        QQuickItem* title = link ? test::find_shown_text(link->parentItem(), "Subscriptions") : nullptr;
        ASSERT_TRUE(link && title);
        EXPECT_LE(title->mapToScene({title->width(), 0}).x(), link->mapToScene({0, 0}).x());
      }
      if (scale == 1.25f) t.h.screenshot(rail ? "shell-1.25x-rail" : "shell-1.25x-sidebar");
    }
  }
}

TEST(ShellScreens, SuggestionsAndTheDrawerOverWatch) {
  ShellWindow t(look("dark", 1.0f));
  fill_library(t);
  ASSERT_TRUE(t.load(1280, 800));
  t.tap("search-input");
  // The answer is handed over under the search box's current generation, as if a remote reply to
  // the present text had arrived; the refresh then brings it into the drawn rows.
  t.s.search.store_remote_suggestions({"tram ride porto", "tram 28"}, t.s.search.suggestion_generation());
  t.s.model->refresh();
  ASSERT_TRUE(t.shown("suggestions"));
  t.h.screenshot("shell-search-suggestions");

  // The list outlives the loss of focus for a moment, so the clock moves on 200 ms to have it gone
  // before the drawer is drawn.
  t.root->forceActiveFocus();
  t.h.advance(std::chrono::milliseconds(200));
  // On Watch the menu button opens the drawer; on other pages it would switch between sidebar and
  // rail.
  t.s.nav.navigate(route::Watch{"abcdefghijk", {}, {}});
  t.tap("menu");
  ASSERT_TRUE(t.shown("drawer"));
  t.h.screenshot("shell-drawer-over-watch");
}

TEST(ShellScreens, DownloadsRunningAndFinished) {
  for (bool finished : {false, true}) {
    ShellWindow t(look("light", 1.0f));
    auto list = std::make_shared<FakeDownloads>();
    if (finished) {
      list->entries = {download(1, DownloadState::Done, 1, "/nowhere/a.mp4"),
                       download(2, DownloadState::Failed, 0, "HTTP Error 403: Forbidden"),
                       download(3, DownloadState::Cancelled)};
    } else {
      list->entries = {download(1, DownloadState::Running, 0.62), download(2, DownloadState::Queued, 0),
                       download(3, DownloadState::Running, 0.08)};
    }
    // The shell is made here with the prepared list and the root view loaded directly, in place of
    // the load() call the other tests use.
    t.s.make(t.h, list);
    t.root = t.h.load("ShellRoot", {{"width", 1280}, {"height", 800}});
    ASSERT_TRUE(t.root);
    // The badge counts as shown only while something is running or queued; done, failed and
    // cancelled entries leave it hidden.
    EXPECT_EQ(t.shown("dl-badge"), !finished);
    t.tap("dl");
    ASSERT_TRUE(t.shown("dlp"));
    t.h.screenshot(finished ? "shell-downloads-finished" : "shell-downloads-running");
  }
}

TEST(ShellScreens, AccountMenuSignedInAndTheSignInButtonSignedOut) {
  {
    ShellWindow t(look("dark", 1.0f));
    t.s.account = AccountInfo{"Ada Lovelace", std::string("@ada"), std::nullopt};
    ASSERT_TRUE(t.load(1280, 800));
    t.tap("account");
    ASSERT_TRUE(t.h.kit().menu()->isOpen());
    // Rows are numbered from 0, so "mi-8" is the ninth and last row of the signed-in menu.
    EXPECT_TRUE(t.shown("mi-8"));
    t.h.screenshot("shell-account-menu-signed-in");
  }
  {
    ShellWindow t(look("light", 1.0f));
    ASSERT_TRUE(t.load(1280, 800));
    EXPECT_TRUE(t.shown("sign-in"));
    EXPECT_FALSE(t.shown("account"));
    t.h.screenshot("shell-signed-out");
  }
}

// The top bar at the minimum window width and up: every control keeps its own place (none drawn
// over another or outside the bar) and the search box keeps at least 220 px.
TEST(ShellScreens, TheTopBarFitsEveryWidthFromTheMinimumUp) {
  const char* controls[] = {"menu",     "back",    "refresh", "logo",    "search-box", "dl",
                            "settings", "sign-in", "account", "win-min", "win-max",    "win-close"};
  for (bool signed_in : {false, true}) {
    for (int width : {720, 800, 1000, 1600}) {
      SCOPED_TRACE(fmt::format("{} px, signed {}", width, signed_in ? "in" : "out"));
      // Tying the theme to the account state gets both themes into the eight shots without
      // doubling the runs.
      ShellWindow t(look(signed_in ? "dark" : "light", 1.0f));
      if (signed_in) t.s.account = AccountInfo{"Ada Lovelace", std::string("@ada"), std::nullopt};
      ASSERT_TRUE(t.load(width, 600));
      std::vector<std::pair<std::string, QRectF>> shown;
      for (const char* name : controls) {
        // Controls not drawn are passed over, such as whichever of "sign-in" and "account" does
        // not apply; the checks after the loops name those that must be there.
        if (!t.shown(name)) continue;
        QQuickItem* i = t.item(name);
        // Scene coordinates make controls with different parents comparable with each other and
        // with the window's width.
        shown.emplace_back(name, i->mapRectToScene(QRectF(0, 0, i->width(), i->height())));
      }
      for (size_t a = 0; a < shown.size(); ++a) {
        EXPECT_GE(shown[a].second.left(), 0) << shown[a].first;
        EXPECT_LE(shown[a].second.right(), width) << shown[a].first;
        // Starting at a + 1 compares each pair once. Rectangles that merely touch do not
        // intersect: one ending at x = 40 and the next beginning at 40 pass.
        for (size_t b = a + 1; b < shown.size(); ++b)
          EXPECT_FALSE(shown[a].second.intersects(shown[b].second)) << shown[a].first << " over " << shown[b].first;
      }
      ASSERT_TRUE(t.shown("search-box"));
      EXPECT_GE(t.item("search-box")->width(), 220);
      EXPECT_TRUE(t.shown(signed_in ? "account" : "sign-in"));
      // Below 1000 px nothing is asked of these two, so the bar may drop them to make room.
      if (width >= 1000) {
        EXPECT_TRUE(t.shown("refresh") && t.shown("logo"));
      }
      t.h.screenshot(fmt::format("shell-topbar-{}-{}", width, signed_in ? "signed-in" : "signed-out"));
    }
  }
}

// In the narrowest window the signed-out "Sign in" button is its icon alone, and names itself in
// the standard tooltip once the pointer rests on it; with room for its label it shows none.
TEST(ShellScreens, TheIconOnlySignInButtonNamesItselfInATooltip) {
  {
    ShellWindow t(look("dark", 1.0f));
    ASSERT_TRUE(t.load(720, 600));
    ASSERT_TRUE(t.shown("sign-in"));
    test::expect_tool_tip(t.h, t.item("sign-in"), "Sign in");
    t.h.screenshot("shell-sign-in-tooltip");
  }
  ShellWindow wide(look("dark", 1.0f));
  ASSERT_TRUE(wide.load(1600, 600));
  wide.h.hover(wide.item("sign-in"));
  // The condition is never true, so this waits out the full time, twice the tooltip delay;
  // checking earlier would pass even if a tooltip were about to appear.
  wide.h.run_until([] { return false; }, std::chrono::milliseconds(2 * ui::UiScale::tool_tip_delay()));
  EXPECT_FALSE(test::shown_tool_tip(wide.h.window()));
}

TEST(ShellScreens, TheTopBarsIconButtonsNameThemselvesInTooltips) {
  // Regression: the downloads, settings and the other icon-only buttons of the bar said nothing of
  // what they do.
  ShellWindow t(look("dark", 1.0f));
  ASSERT_TRUE(t.load(1280, 600));
  const std::pair<const char*, const char*> buttons[] = {
      {"menu", "Menu"},         {"back", "Back"},        {"refresh", "Refresh"},  {"dl", "Downloads"},
      {"settings", "Settings"}, {"win-min", "Minimize"}, {"win-max", "Maximize"}, {"win-close", "Close"},
  };
  for (const auto& [name, label] : buttons) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(t.shown(name));
    test::expect_tool_tip(t.h, t.item(name), label);
  }
  t.h.screenshot("shell-topbar-tooltip");
}

}  // namespace
}  // namespace kelvarin::shell
