/*
 * Checks, without a window, the functions that turn a route, playlists, followed channels and
 * flags into sidebar rows, and those that give a tab its caption and icon. The sidebar tests
 * mostly fill a SidebarState, build the rows afresh after each change to it, and compare ids,
 * labels, icons and highlights. Expected labels are English except for the full sidebar in the
 * test that holds a French settings scope.
 */
#include "ui/shell/SidebarRows.h"
#include "ui/shell/TabCaptions.h"

#include "settings/SettingsHolder.h"

#include "SettingsKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin::shell {
namespace {

namespace route = ui::route;
using ui::Route;

// A separator becomes "|" whatever its id, which tells it from a row whose id is empty, such as
// the one expected just before "s-ex-0".
std::vector<std::string> ids(const std::vector<SidebarRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.kind == SidebarRowKind::Separator ? "|" : r.id);
  return out;
}

// Ids count from 0, so channels(2) gives UC0 and UC1.
std::vector<SubscriptionRecord> channels(int n) {
  std::vector<SubscriptionRecord> out;
  for (int i = 0; i < n; ++i) out.push_back({"UC" + std::to_string(i), "Channel " + std::to_string(i), std::nullopt});
  return out;
}

// The result points into the caller's vector, so a list built in the same expression can be used
// only within that expression, as in row(rail_rows(...), "r-home")->label. Null means that no row
// has the id, which the tests also use to check that a row is absent.
const SidebarRow* row(const std::vector<SidebarRow>& rows, const std::string& id) {
  for (const auto& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

TEST(Sidebar, RailOrFullByRouteAndFlag) {
  EXPECT_TRUE(sidebar_is_full(route::Home{}, true));
  EXPECT_FALSE(sidebar_is_full(route::Home{}, false));
  EXPECT_TRUE(sidebar_is_full(route::Watch{"abcdefghijk", {}, {}}, false));  // the drawer is always full
  EXPECT_EQ(ids(rail_rows(route::Home{}, false)),
            (std::vector<std::string>{"r-home", "r-shorts", "r-subs", "r-you", "r-dl"}));
  // The second argument drops "r-shorts" and leaves the other rows in their order.
  EXPECT_EQ(ids(rail_rows(route::Home{}, true)), (std::vector<std::string>{"r-home", "r-subs", "r-you", "r-dl"}));
}

TEST(Sidebar, SectionsWithTheProtectedPlaylistsAndNoChannels) {
  SidebarState s{route::Home{}};
  // Playlist 3 has false as its third field, so no "s-lp-3" is expected, while 1, 2 and 4 keep
  // their order. With no channels followed, the whole Subscriptions section goes, leaving a single
  // separator after "s-dl".
  s.playlists = {{1, "Watch later", true, 0, {}},
                 {2, "Favorites", true, 3, {}},
                 {3, "Mine", false, 1, {}},
                 {4, "watch later", true, 0, {}}};
  const auto rows = full_sidebar_rows(s);
  EXPECT_EQ(ids(rows),
            (std::vector<std::string>{"s-home", "s-shorts", "s-subs", "|",      "s-you", "s-hist", "s-pl",   "s-lp-1",
                                      "s-lp-2", "s-lp-4",   "s-dl",   "|",      "",      "s-ex-0", "s-ex-1", "s-ex-2",
                                      "s-ex-3", "s-ex-4",   "s-ex-5", "s-ex-6", "|",     "s-set"}));
  // The icon follows the exact stored name: "Watch later" gets the clock and the other two get the
  // thumb.
  EXPECT_EQ(row(rows, "s-lp-1")->icon, "clock");
  EXPECT_EQ(row(rows, "s-lp-2")->icon, "thumbs-up");
  EXPECT_EQ(row(rows, "s-lp-4")->icon, "thumbs-up");  // the name differs in letter case
  EXPECT_EQ(row(rows, "s-lp-2")->route, Route(route::LocalPlaylist{2}));
  EXPECT_EQ(row(rows, "s-you")->route, Route(route::Playlists{}));
  EXPECT_EQ(row(rows, "s-ex-5")->label, "Fashion & Beauty");
}

TEST(Sidebar, FollowedChannelsShowSevenThenMoreOrFewer) {
  struct Case {
    int followed;
    bool show_all;
    size_t rows;
    std::string more;  // the show-more row's label, empty when absent
    std::string icon;
  };
  // The limit is seven: exactly 7 channels need no extra row, 8 leave 8 - 7 = 1 hidden, and 30
  // leave 23. Once expanded, the same row stays to offer the way back.
  const Case cases[] = {
      {7, false, 7, "", ""},
      {8, false, 7, "Show 1 more", "chevron-down"},
      {8, true, 8, "Show fewer", "chevron-up"},
      {30, false, 7, "Show 23 more", "chevron-down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.followed);
    SidebarState s{route::Home{}};
    s.subscriptions = channels(c.followed);
    s.show_all_subscriptions = c.show_all;
    const auto rows = full_sidebar_rows(s);
    size_t channel_rows = 0;
    // Only channel rows have avatar set, even though channels() leaves the last field of each
    // record empty, so this counts them apart from all other rows.
    for (const auto& r : rows) channel_rows += r.avatar ? 1 : 0;
    EXPECT_EQ(channel_rows, c.rows);
    const SidebarRow* heading = nullptr;
    // Searched by the id of its link, since row() compares only a row's own id.
    for (const auto& r : rows)
      if (r.link_id == "s-manage") heading = &r;
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->label, "Subscriptions");
    EXPECT_EQ(heading->link_route, Route(route::Channels{}));
    const SidebarRow* more = row(rows, "s-subs-more");
    EXPECT_EQ(more ? more->label : "", c.more);
    EXPECT_EQ(more ? more->icon : "", c.icon);
    if (more) {
      EXPECT_FALSE(more->route);  // it only flips the list
    }
  }
}

TEST(Sidebar, HiddenSectionsAndHighlights) {
  SidebarState s{route::Explore{3}};
  s.hide_shorts = true;
  s.hide_explore = true;
  auto rows = full_sidebar_rows(s);
  EXPECT_FALSE(row(rows, "s-shorts"));
  EXPECT_EQ(ids(rows).back(), "s-set");
  EXPECT_EQ(ids(rows)[ids(rows).size() - 2], "|");
  EXPECT_EQ(ids(rows)[ids(rows).size() - 3], "s-dl");  // Settings right after Downloads

  // A fresh state clears both hide flags. With hide_explore still set there would be no "s-ex-3"
  // row, and the loop below could pass without having seen a highlight.
  s = SidebarState{route::Explore{3}};
  s.subscriptions = channels(2);
  rows = full_sidebar_rows(s);
  // One comparison checks both sides: the matching row must be active and every other row must not
  // be.
  for (const auto& r : rows) EXPECT_EQ(r.active, r.id == "s-ex-3") << r.id;
  s.route = route::Channel{"UC1"};
  rows = full_sidebar_rows(s);
  for (const auto& r : rows) EXPECT_EQ(r.active, r.id == "s-sub-UC1") << r.id;
  s.route = route::Shorts{"abcdefghijk"};
  EXPECT_TRUE(row(full_sidebar_rows(s), "s-shorts")->active);  // any Shorts route
  EXPECT_TRUE(row(rail_rows(s.route, false), "r-shorts")->active);
  // "s-you" carries this same route, so equal routes alone do not decide the highlight.
  s.route = route::Playlists{};
  rows = full_sidebar_rows(s);
  EXPECT_TRUE(row(rows, "s-pl")->active);
  EXPECT_FALSE(row(rows, "s-you")->active);  // the heading row never is
}

TEST(Sidebar, TheRailStaysEnglishWhileTheFullSidebarTranslates) {
  // Named so that it lasts to the end of the test: the rows are built further down and must still
  // find French set.
  test::ScopedSettingsWith scope(AppLanguage::Fr);
  EXPECT_EQ(row(rail_rows(route::Home{}, false), "r-home")->label, "Home");
  SidebarState s{route::Home{}};
  s.playlists = {{1, "Watch later", true, 0, {}}};
  s.subscriptions = channels(9);
  const auto rows = full_sidebar_rows(s);
  EXPECT_EQ(row(rows, "s-home")->label, "Accueil");
  EXPECT_EQ(row(rows, "s-lp-1")->label, "À regarder plus tard");
  // Nine followed less the seven shown gives 2.
  EXPECT_EQ(row(rows, "s-subs-more")->label, "Afficher 2 de plus");
  EXPECT_EQ(row(rows, "s-sub-UC0")->label, "Channel 0");  // names as stored
}

TEST(TabCaptions, FollowedChannelsPlayingVideosAndRouteTitles) {
  const std::vector<SubscriptionRecord> followed = {{"UCa", "Alpha", std::nullopt}};
  const std::optional<PlayingVideo> playing = PlayingVideo{"abcdefghijk", "Playing now"};
  struct Case {
    Route route;
    std::optional<PlayingVideo> playing;
    std::string caption;
    std::string icon;
  };
  // A followed channel gives its stored name, and UCz, which is not in the list, falls back to
  // "Channel". A Watch tab takes the playing title only if the ids match and the title is not
  // empty, otherwise "Video". A search keeps its text as typed, double space included. Explore{7}
  // is one past the sidebar's last entry, "s-ex-6", and gets an empty caption with the house icon.
  const Case cases[] = {
      {route::Channel{"UCa"}, playing, "Alpha", "circle-user"},
      {route::Channel{"UCz"}, playing, "Channel", "circle-user"},
      {route::Watch{"abcdefghijk", {}, {}}, playing, "Playing now", "play"},
      {route::Watch{"zzzzzzzzzzz", {}, {}}, playing, "Video", "play"},
      {route::Watch{"abcdefghijk", {}, {}}, std::nullopt, "Video", "play"},
      {route::Watch{"abcdefghijk", {}, {}}, PlayingVideo{"abcdefghijk", ""}, "Video", "play"},
      {route::Search{"Cats  AND dogs"}, playing, "Cats  AND dogs", "search"},
      {route::Explore{7}, playing, "", "house"},
      {route::Shorts{}, playing, "Shorts", "zap"},
      {route::LocalPlaylist{3}, playing, "Playlist", "list-video"},
      {route::Downloads{}, playing, "Downloads", "download"},
  };
  for (const auto& c : cases) {
    // Names the route in a failure message, as the loop's checks look the same for every case.
    SCOPED_TRACE(ui::describe_route(c.route));
    EXPECT_EQ(tab_caption(c.route, followed, c.playing), c.caption);
    EXPECT_EQ(tab_icon(c.route), c.icon);
  }
}

}  // namespace
}  // namespace kelvarin::shell
