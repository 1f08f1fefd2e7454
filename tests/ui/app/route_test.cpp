/*
 * Checks the value rules of Route: when two routes are equal, which are valid, what caption each
 * gives and which belong to the player. Equality and validity run through tables, with each row
 * traced by name so that a failure points to its case and the remaining rows still run. Captions
 * and player routes are checked with direct calls. The tests use plain values without a host or
 * window and share no state, so they can run in any order.
 */
#include "ui/app/Route.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin::ui {
namespace {

TEST(Route, ComparesVariantAndPayloadFieldByField) {
  // By the floating-point rules NaN differs even from itself, so a Watch route with this start is
  // not equal to an identical one.
  const double nan = std::nan("");
  struct Case {
    const char* what;
    Route a, b;
    bool equal;
  };
  // An absent optional is a value of its own: no start differs from a start of 0.0, and no list
  // differs from "PL1". Text is compared exactly, with no trimming or case folding, and the same
  // payload text in another variant is still another route.
  const Case cases[] = {
      {"no payload", route::Home{}, route::Home{}, true},
      {"different variants", route::Home{}, route::Explore{0}, false},
      {"same category", route::Explore{3}, route::Explore{3}, true},
      {"other category", route::Explore{3}, route::Explore{4}, false},
      {"watch without and with start 0", route::Watch{"dQw4w9WgXcQ", {}, {}}, route::Watch{"dQw4w9WgXcQ", {}, 0.0},
       false},
      {"watch same start", route::Watch{"dQw4w9WgXcQ", "PL1", 90.0}, route::Watch{"dQw4w9WgXcQ", "PL1", 90.0}, true},
      {"watch list absent vs present", route::Watch{"dQw4w9WgXcQ", {}, {}}, route::Watch{"dQw4w9WgXcQ", "PL1", {}},
       false},
      {"a start that is not a number equals nothing", route::Watch{"dQw4w9WgXcQ", {}, nan},
       route::Watch{"dQw4w9WgXcQ", {}, nan}, false},
      {"search is case sensitive", route::Search{"Cats"}, route::Search{"cats"}, false},
      {"search keeps spaces", route::Search{"cats"}, route::Search{" cats"}, false},
      {"shorts without and with id", route::Shorts{}, route::Shorts{"abcdefghijk"}, false},
      {"shorts same id", route::Shorts{"abcdefghijk"}, route::Shorts{"abcdefghijk"}, true},
      {"local playlist ids", route::LocalPlaylist{1}, route::LocalPlaylist{2}, false},
      {"local vs YouTube playlist", route::LocalPlaylist{1}, route::Playlist{"1"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a == c.b, c.equal);
    Route copy = c.a;  // a copy owns its texts and compares like the original
    EXPECT_EQ(copy == c.b, c.equal);
  }
}

TEST(Route, OnlyEmptyIdsMakeARouteInvalid) {
  struct Case {
    Route route;
    bool valid;
  };
  // Validity looks only at whether a required id is empty, not at whether it makes sense: category
  // 7 and local id -1 pass, as do an empty search and Shorts without an id. A list and a start
  // time do not rescue a Watch route with an empty video id.
  const Case cases[] = {
      {route::Channel{""}, false},   {route::Playlist{""}, false},     {route::Watch{"", "PL1", 5.0}, false},
      {route::Channel{"UC1"}, true}, {route::Search{""}, true},        {route::Explore{7}, true},
      {route::Shorts{}, true},       {route::LocalPlaylist{-1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describe_route(c.route));
    EXPECT_EQ(is_valid_route(c.route), c.valid);
  }
}

TEST(Route, CaptionsAndPlayerRoutes) {
  // Categories 0 and 6 have captions, and 7 gives an empty one instead of failing, although that
  // route counts as valid.
  EXPECT_EQ(route_title(route::Explore{0}), "Music");
  EXPECT_EQ(route_title(route::Explore{6}), "Learning");
  EXPECT_EQ(route_title(route::Explore{7}), "");
  EXPECT_EQ(route_title(route::Search{" cats "}), " cats ");
  EXPECT_EQ(route_title(route::Shorts{}), "Shorts");
  EXPECT_EQ(route_title(route::LocalPlaylist{3}), "Playlist");
  EXPECT_EQ(route_title(route::Playlist{"PL1"}), "Playlist");
  EXPECT_EQ(route_title(route::Downloads{}), "Downloads");
  EXPECT_TRUE(is_player_route(route::Watch{"dQw4w9WgXcQ", {}, {}}));
  EXPECT_TRUE(is_player_route(route::Shorts{}));
  EXPECT_FALSE(is_player_route(route::Home{}));
  EXPECT_EQ(route_kind(route::Downloads{}), RouteKind::Downloads);
}

}  // namespace
}  // namespace kelvarin::ui
