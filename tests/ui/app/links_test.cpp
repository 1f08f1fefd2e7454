/*
 * Checks how text from outside becomes a route, stage by stage. parse_youtube_url() finds the kind
 * and id of a link, normalize_uri_link() turns the program's own scheme into a web address, and
 * link_query_value() reads one parameter; parse_link() goes from raw text to a route.
 * checked_route() judges the ids of a route that already exists, and search_box_link_route() takes
 * the text together with its parsed target. In the table loops SCOPED_TRACE names the failing row.
 */
#include "ui/app/Links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvarin::ui {
namespace {

using Kind = LinkTarget::Kind;

// These return the optional itself, so table rows can hold either a target or std::nullopt.
std::optional<LinkTarget> video(const char* id) { return LinkTarget{Kind::Video, id}; }
std::optional<LinkTarget> channel(const char* id) { return LinkTarget{Kind::Channel, id}; }
std::optional<LinkTarget> playlist(const char* id) { return LinkTarget{Kind::Playlist, id}; }

TEST(ParseYoutubeUrl, RecognisesEveryLinkForm) {
  struct Case {
    const char* text;
    std::optional<LinkTarget> want;
  };
  // A `v` value must be exactly eleven characters, whereas the youtu.be form reads the first
  // eleven: "dQw4w9WgXcQextra" still gives a video, and ten characters give none. A `v` of twelve
  // is passed over, so a `list` beside it gives the playlist. An empty playlist id is still a
  // match here, though parse_link() gives no route for it.
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", video("dQw4w9WgXcQ")},
      {"  https://m.youtube.com/watch?feature=share&v=dQw4w9WgXcQ  ", video("dQw4w9WgXcQ")},
      {"https://music.youtube.com/watch?v=dQw4w9WgXcQ&list=RDAMVM1", video("dQw4w9WgXcQ")},
      {"https://youtu.be/dQw4w9WgXcQ?t=42", video("dQw4w9WgXcQ")},  // the query after the id is not read
      {"youtu.be/dQw4w9WgXcQextra", video("dQw4w9WgXcQ")},
      {"https://www.youtube.com/shorts/abcdefghijk", video("abcdefghijk")},
      {"https://www.youtube.com/live/abcdefghijk?si=x", video("abcdefghijk")},
      {"https://www.youtube-nocookie.com/embed/abcdefghijk", video("abcdefghijk")},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ#t=30", video("dQw4w9WgXcQ")},  // value cut at "#"
      {"https://youtu.be/dQw4w9WgXc", std::nullopt},                               // ten characters
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQQ", std::nullopt},              // twelve
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQQ&list=PLx", playlist("PLx")},
      {"https://www.youtube.com/watch?v=dQw4w9Wg%XcQ", std::nullopt},
      {"https://www.youtube.com/playlist?list=PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf",
       playlist("PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf")},
      {"https://www.youtube.com/playlist?list=", playlist("")},
      {"https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw", channel("UCuAXFkgsw1L7xaCfnd5JJOw")},
      {"https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw/videos?view=0", channel("UCuAXFkgsw1L7xaCfnd5JJOw")},
      {"https://www.youtube.com/channel/", channel("")},
      {"https://www.youtube.com/@handle", std::nullopt},
      {"https://www.youtube.com/c/CustomName", std::nullopt},
      {"HTTPS://WWW.YOUTUBE.COM/WATCH?V=dQw4w9WgXcQ", std::nullopt},  // the stem is case-sensitive
      {"https://vimeo.com/watch?v=dQw4w9WgXcQ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_youtube_url(c.text), c.want);
  }
}

TEST(NormalizeUriLink, TurnsTheProgramsSchemeIntoWebAddresses) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"kelvarin:open?url=https%3A%2F%2Fyoutu.be%2FdQw4w9WgXcQ", "https://youtu.be/dQw4w9WgXcQ"},
      {"kelvarin://open/?v=dQw4w9WgXcQ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
      {"kelvarin:open?v=abc&url=https%3A%2F%2Fexample.com", "https://example.com"},  // url= wins wherever it is
      {"kelvarin:open?url=", ""},
      {"kelvarin:open?x=1", "https://open?x=1"},
      {"kelvarin:https:/www.youtube.com/watch?v=1", "https://www.youtube.com/watch?v=1"},
      {"kelvarin:///http:///youtu.be/x", "http://youtu.be/x"},
      {"KELVARIN:www.youtube.com/shorts/abcdefghijk", "https://www.youtube.com/shorts/abcdefghijk"},
      {"kelvarin:", "https://"},
      {"Kelvarin:open?v=dQw4w9WgXcQ", "Kelvarin:open?v=dQw4w9WgXcQ"},  // mixed case is not the scheme
      {"  \"https://youtu.be/dQw4w9WgXcQ\"  ", "https://youtu.be/dQw4w9WgXcQ"},
      {" \"kelvarin:open?v=x\" ", "https://www.youtube.com/watch?v=x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalize_uri_link(c.text), c.want);
  }
}

// A parameter name must match whole, so "vt=1" doesn't answer for "t". An empty value comes back
// as "" and a missing one as nullopt.
TEST(LinkQueryValue, SplitsAtQueryFragmentAndSecondQuestionMark) {
  EXPECT_EQ(link_query_value("https://youtu.be/dQw4w9WgXcQ#t=30", "t"), "30");
  EXPECT_EQ(link_query_value("https://youtu.be/dQw4w9WgXcQ?si=a?t=5", "t"), "5");
  EXPECT_EQ(link_query_value("https://www.youtube.com/watch?v=x&list=", "list"), "");
  EXPECT_EQ(link_query_value("https://www.youtube.com/watch?vt=1", "t"), std::nullopt);
  EXPECT_EQ(link_query_value("no query here", "t"), std::nullopt);
  EXPECT_EQ(query_param("https://www.youtube.com/watch?v=x#t=30", "t"), std::nullopt);  // the fragment is not a piece
}

TEST(ParseLink, GivesTheRouteOfEveryLinkFromOutside) {
  using route::Watch;
  struct Case {
    const char* text;
    std::optional<Route> want;
  };
  // "1m30s" is 60 + 30 = 90, but "1m30" lacks its last unit and gives no start; zero, negative,
  // infinite and overflowing values (1e999) give none either. A `t` that can't be read still hides
  // `start=75`. A bad `list` is dropped while the video opens. In searches "+" and valid percent
  // codes are decoded, outer spaces stay, "%zz" is left as written, and a query of blanks gives no
  // route.
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=90", Watch{"dQw4w9WgXcQ", {}, 90.0}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=90s", Watch{"dQw4w9WgXcQ", {}, 90.0}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s", Watch{"dQw4w9WgXcQ", {}, 90.0}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=0", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=-30", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=inf", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=nan", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1e999", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/embed/dQw4w9WgXcQ?start=75", Watch{"dQw4w9WgXcQ", {}, 75.0}},
      {"https://www.youtube.com/shorts/abcdefghijk", route::Shorts{"abcdefghijk"}},
      {"https://youtube.com/shorts/abcdefghijk?feature=share", route::Shorts{"abcdefghijk"}},
      {"kelvarin:www.youtube.com/shorts/abcdefghijk", route::Shorts{"abcdefghijk"}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=bad&start=75", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://youtu.be/dQw4w9WgXcQ#t=42", Watch{"dQw4w9WgXcQ", {}, 42.0}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLx_y-1", Watch{"dQw4w9WgXcQ", "PLx_y-1", {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=../x", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=local:5", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/playlist?list=PLx", route::Playlist{"PLx"}},
      {"https://www.youtube.com/playlist?list=", std::nullopt},
      {"https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw", route::Channel{"UCuAXFkgsw1L7xaCfnd5JJOw"}},
      {"https://www.youtube.com/results?search_query=lo-fi+beats", route::Search{"lo-fi beats"}},
      {"https://www.youtube.com/results?sp=x&search_query=%20caf%C3%A9%20", route::Search{" café "}},
      {"https://www.youtube.com/results?search_query=100%zz", route::Search{"100%zz"}},
      {"https://www.youtube.com/results?search_query=+++", std::nullopt},
      {"https://www.youtube.com/results?search_query=", std::nullopt},
      {"kelvarin:open?v=dQw4w9WgXcQ", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"kelvarin:open?url=https%3A%2F%2Fyoutu.be%2FdQw4w9WgXcQ%3Ft%3D5", Watch{"dQw4w9WgXcQ", {}, 5.0}},
      {"kelvarin:https://www.youtube.com/results?search_query=cats", route::Search{"cats"}},
      {"kelvarin:youtu.be/dQw4w9WgXcQ", Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://example.com/watch?v=dQw4w9WgXcQ", std::nullopt},
      {"not a link", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = parse_link(c.text);
    // Ends the test on a mismatch, because the comparison below dereferences both optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << (got ? describe_route(*got) : "none");
    if (got) {
      EXPECT_EQ(describe_route(*got), describe_route(*c.want));
    }
  }
}

// Several ids have the right length, so their characters must be what gets them refused:
// "--exec=xyzw", "abc def ghi" and "../../x/abc" are eleven characters long, but "=", blanks, "."
// and "/" have no place in a video id.
TEST(ParseLink, CraftedIdsOpenNothing) {
  // Ids reach page loads and addresses: anything outside their alphabet gives no route at all.
  for (const char* text :
       {"kelvarin:open?v=--exec=x", "kelvarin:open?v=../x", "kelvarin:open?v=..%2F..%2Fetc",
        "kelvarin:open?v=abc def ghi", "https://www.youtube.com/watch?v=--exec=xyzw",
        "https://www.youtube.com/channel/../../x", "https://www.youtube.com/channel/UC%2F..",
        "https://www.youtube.com/channel/a b", "https://www.youtube.com/playlist?list=PL%00x",
        "https://www.youtube.com/playlist?list=../../x", "kelvarin:open?url=--exec%3Dx",
        "https://www.youtube.com/shorts/../../x/abc", "https://www.youtube.com/shorts/abc%2Fdefghij"}) {
    SCOPED_TRACE(text);
    auto got = parse_link(text);
    // When the check holds, `got` is empty; googletest evaluates the streamed message only on
    // failure, so the dereference happens just when there is a route.
    EXPECT_FALSE(got.has_value()) << describe_route(*got);
  }
}

// The id is optional: Shorts{} names no video and passes, while Shorts{""} has an id that is empty
// and is refused like the one with "../" in it.
TEST(CheckedRoute, AShortsRouteFromOutsideKeepsOnlyARealVideoId) {
  EXPECT_EQ(checked_route(route::Shorts{}), Route(route::Shorts{}));
  EXPECT_EQ(checked_route(route::Shorts{"abcdefghijk"}), Route(route::Shorts{"abcdefghijk"}));
  EXPECT_FALSE(checked_route(route::Shorts{"../../x?y=1"}));
  EXPECT_FALSE(checked_route(route::Shorts{""}));
}

// Two differences from parse_link() show here: "1m30s" gives no start instead of 90, and a `t` of
// 0 is kept as 0.0 instead of being dropped. With two `list` values the first wins, so PL1 is
// used.
TEST(SearchBoxLinkRoute, ReadsOnlyAPlainStartAndKeepsZero) {
  struct Case {
    const char* text;
    std::optional<Route> want;
  };
  const Case cases[] = {
      {"https://youtu.be/dQw4w9WgXcQ?t=90s", route::Watch{"dQw4w9WgXcQ", {}, 90.0}},
      {"https://youtu.be/dQw4w9WgXcQ?t=1m30s", route::Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://youtu.be/dQw4w9WgXcQ?t=0", route::Watch{"dQw4w9WgXcQ", {}, 0.0}},
      {"https://youtu.be/dQw4w9WgXcQ?t=-5", route::Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://youtu.be/dQw4w9WgXcQ?t=inf", route::Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://youtu.be/dQw4w9WgXcQ?t=1e999", route::Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=", route::Watch{"dQw4w9WgXcQ", {}, {}}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL1&list=PL2", route::Watch{"dQw4w9WgXcQ", "PL1", {}}},
      {"https://www.youtube.com/watch?list=PLq&v=dQw4w9WgXcQ&t=12", route::Watch{"dQw4w9WgXcQ", "PLq", 12.0}},
      {"https://www.youtube.com/channel/UC1", route::Channel{"UC1"}},
      {"https://www.youtube.com/channel/", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto target = parse_youtube_url(c.text);
    // Holds for the last row as well: the bare channel address parses to a target with an empty
    // id, and it is search_box_link_route() that refuses it.
    ASSERT_TRUE(target);
    // The target must come from this same text: it carries a kind and an id, so the list and the
    // start have to be read from the text again.
    auto got = search_box_link_route(c.text, *target);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(describe_route(*got), describe_route(*c.want));
    }
  }
}

}  // namespace
}  // namespace kelvarin::ui
