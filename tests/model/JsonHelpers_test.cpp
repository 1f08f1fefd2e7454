#include "model/JsonHelpers.h"

#include "JsonTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

using test::json;

TEST(JsonView, NeverThrowsOnMissingOrMistypedValues) {
  auto doc = json(R"({"a":{"b":[1,"x",2.5,-3,18446744073709551615]},"a":"second","n":null})");
  auto root = doc.root();
  EXPECT_FALSE(root["missing"]["deeper"][3].present());
  EXPECT_FALSE(root["a"]["b"][9].present());
  EXPECT_FALSE(root["a"]["b"]["key-of-an-array"].present());
  EXPECT_TRUE(root["a"].is_object()) << "a duplicate key: the first member wins";
  EXPECT_EQ(root["a"]["b"][1].string(), "x");
  EXPECT_FALSE(root["a"]["b"][0].string());
  EXPECT_EQ(root["a"]["b"][0].uint(), 1u);
  EXPECT_FALSE(root["a"]["b"][2].uint()) << "a float is not a size";
  EXPECT_FALSE(root["a"]["b"][3].uint()) << "a negative number is not a size";
  EXPECT_EQ(root["a"]["b"][4].uint(), UINT64_MAX);
  EXPECT_FALSE(root["a"]["b"][4].int64());
  EXPECT_TRUE(root["n"].is_null());
  EXPECT_EQ(root["a"]["b"].size(), 5u);
  size_t members = 0;
  for (auto m : root.members()) members += m.key == "a";
  EXPECT_EQ(members, 2u) << "duplicates stay visible to iteration";
  for (auto m : root["n"].members()) ADD_FAILURE() << "null has no members: " << m.key;
  EXPECT_EQ(root["missing"].elements().size(), 0u);
}

TEST(JsonDocument, RejectsBadText) {
  for (std::string_view bad : {"{", "{} x", "\"\xff\"", "[1,]", ""}) {
    SCOPED_TRACE(bad);
    auto doc = JsonDocument::parse(bad);
    ASSERT_FALSE(doc.ok());
    EXPECT_NE(doc.error().to_string().find("invalid JSON"), std::string::npos);
  }
  // Nesting beyond the parser's cap fails instead of recursing without bound.
  std::string deep(5000, '[');
  deep += std::string(5000, ']');
  EXPECT_FALSE(JsonDocument::parse(deep).ok());
}

// Documents share recycled parsers: a document must keep its values while later documents are
// parsed and released around it, and parsing in place must leave the text as it was.
TEST(JsonDocument, RecycledParsersKeepEveryLiveDocumentIntact) {
  auto text_of = [](int n) {
    return "{\"n\":" + std::to_string(n) + ",\"s\":\"" + std::string(size_t(n) * 1000, 'a' + n % 26) + "\"}";
  };
  std::vector<JsonDocument> live;
  for (int n = 1; n <= 12; ++n) {
    std::string text = text_of(n);
    const std::string before = text;
    auto doc = n % 2 ? JsonDocument::parse(text) : JsonDocument::parse_in_place(text);
    ASSERT_TRUE(doc.ok()) << doc.error().to_string();
    EXPECT_EQ(text, before);
    text.assign(text.size(), 'x');  // the document does not read its text any more
    live.push_back(std::move(doc).value());
    if (n % 3 == 0) live.erase(live.begin());  // released documents hand their parsers on
  }
  for (const auto& doc : live) {
    auto n = doc.root()["n"].uint();
    ASSERT_TRUE(n);
    EXPECT_EQ(doc.root()["s"].string(), std::string(size_t(*n) * 1000, char('a' + *n % 26)));
  }
  std::string broken = R"({"n":)";
  EXPECT_FALSE(JsonDocument::parse_in_place(broken).ok());
  EXPECT_EQ(broken, R"({"n":)");
}

TEST(TextOf, ReadsSimpleTextRunsAndContentInThatOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("plain")", "plain"},
      {R"(5)", ""},
      {R"(true)", ""},
      {R"(null)", ""},
      {R"(["a"])", ""},
      {R"({"simpleText":"s","runs":[{"text":"r"}]})", "s"},
      {R"({"simpleText":1,"runs":[{"text":"a"},{"bold":true},{"text":"b"}]})", "ab"},
      {R"({"runs":"x","content":"c"})", "c"},
      {R"({"runs":[{"x":1}],"content":"c"})", ""},
      {R"({"runs":[{"text":1},"t",{"text":"ok"}]})", "ok"},
      {R"({"label":"l"})", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(text_of(json(text).root()), expected);
  }
}

TEST(JsonFind, OwnMemberWinsAndAllMatchesComeInDocumentOrder) {
  auto doc = json(R"({"first":{"k":1},"k":2})");
  EXPECT_EQ(json_find_key(doc.root(), "k").uint(), 2u);
  auto all = json_find_all(doc.root(), "k");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].uint(), 1u);
  EXPECT_EQ(all[1].uint(), 2u);

  // A matched member's value is not searched again; arrays are searched element by element.
  auto nested = json(R"([{"k":{"k":3}},[{"x":{"k":4}}]])");
  all = json_find_all(nested.root(), "k");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].is_object());
  EXPECT_EQ(all[1].uint(), 4u);
  EXPECT_FALSE(json_find_key(nested.root(), "absent").present());
}

// The searches pass over containers whose texts hold no key of the searched name; each shape here
// puts a match (or a look-alike) where a wrong bound would skip it or find it twice.
TEST(JsonFind, PassedOverBranchesNeverHideAMatch) {
  struct Case {
    const char* text;
    std::string key;
    std::vector<std::string> all;  // every match's JSON, in order
    const char* first;             // json_find_key's match; null: none
  };
  const std::vector<Case> cases = {
      {R"({"a":"k","b":{"k":1}})", "k", {"1"}, "1"},                   // the name as a value first
      {R"({"a":["k",{"x":"k"}]})", "k", {}, nullptr},                  // only ever a value
      {R"({"a":{"b":1},"c":{"d":{"k":2}}})", "k", {"2"}, "2"},         // in the last member's last member
      {R"({"a":[[1,2],[3],[{"k":3}]]})", "k", {"3"}, "3"},             // after elements without text
      {R"(["x",{"y":1},"z",{"k":4},"k"])", "k", {"4"}, "4"},           // texts between the elements
      {R"({"a":{},"b":[],"c":[{}],"d":{"k":5}})", "k", {"5"}, "5"},    // empty containers before it
      {R"([[[{"k":8}]],[[{"q":0},{"k":9}]]])", "k", {"8", "9"}, "8"},  // nested arrays
      {R"({"k":{"k":1},"x":[{"k":2}]})", "k", {R"({"k":1})", "2"}, R"({"k":1})"},
      {R"({"a":{"k\"q":6},"k":7})", "k\"q", {"6"}, "6"},                          // an escaped name
      {R"({"a":{"k\u0000":6},"b":{"k":7}})", std::string("k\0", 2), {"6"}, "6"},  // a NUL inside the name
      {R"({"a":{"kk":1,"k ":2},"b":[{"K":3}]})", "k", {}, nullptr},               // near misses only
      {R"({"first":{"k":1},"k":2})", "k", {"1", "2"}, "2"},                       // an own member wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = json(c.text);
    std::vector<std::string> all;
    for (auto v : json_find_all(doc.root(), c.key)) all.push_back(v.to_json());
    EXPECT_EQ(all, c.all);
    auto first = json_find_key(doc.root(), c.key);
    EXPECT_EQ(first.present() ? first.to_json() : "none", c.first ? c.first : "none");
    auto accepted = json_find_first(doc.root(), c.key, [](JsonView) { return true; });
    EXPECT_EQ(accepted.present() ? accepted.to_json() : "none", c.all.empty() ? "none" : c.all.front());
  }

  // A rejected match is not searched for matches below it; the next one is taken.
  auto doc = json(R"([{"k":{"k":3}},{"k":2}])");
  auto two = json_find_first(doc.root(), "k", [](JsonView v) { return v.uint().has_value(); });
  EXPECT_EQ(two.uint(), 2u);
}

TEST(JsonFind, DepthIsBounded) {
  // Deeper than our walks go but within the parser's cap: the key below the bound is not found,
  // and nothing recurses past it.
  const int depth = kMaxJsonWalkDepth + 10;
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":)";
  text += R"({"k":1})";
  text += std::string(depth, '}');
  auto doc = json(text);
  EXPECT_FALSE(json_find_key(doc.root(), "k").present());
  EXPECT_TRUE(json_find_all(doc.root(), "k").empty());
  EXPECT_FALSE(is_ad_renderer(doc.root()));
  EXPECT_TRUE(json_find_key(doc.root(), "a").present());
}

TEST(JsonGetString, FollowsPointers) {
  auto doc = json(R"({"list":["zero","one"],"n":5,"a/b":{"~":"escaped"}})");
  EXPECT_EQ(json_get_string(doc.root(), "/list/1"), "one");
  EXPECT_FALSE(json_get_string(doc.root(), "list/1"));
  EXPECT_FALSE(json_get_string(doc.root(), "/n"));
  EXPECT_FALSE(json_get_string(doc.root(), "/list/2"));
  EXPECT_EQ(json_get_string(doc.root(), "/a~1b/~0"), "escaped");
  EXPECT_EQ(json_get_string(doc.root()["list"][0], ""), "zero");
}

TEST(JsonView, PointersReadEachStepAsTheStandardSays) {
  auto doc = json(R"({"list":["zero","one"],"":{"":"empty keys"},"0":"a key of digits","a/b":{"~":"escaped",
                     "~1":"literal"},"deep":{"x":[[1,[2,"two"]]]}})");
  const std::pair<const char*, const char*> cases[] = {
      {"/list/0", R"("zero")"},
      {"/list/01", "none"},  // no leading zero
      {"/list/-", "none"},   // the place after the end is no value
      {"/list/", "none"},    // an empty index
      {"/list/1x", "none"},
      {"/list/18446744073709551616", "none"},  // too large: not taken modulo 2^64 as element 0
      {"/list/2", "none"},
      {"/0", R"("a key of digits")"},  // digits on an object are a key
      {"/", R"({"":"empty keys"})"},
      {"//", R"("empty keys")"},
      {"/a~1b/~0", R"("escaped")"},
      {"/a~1b/~01", R"("literal")"},  // "~01" is "~" then "1"
      {"/a~1b/~", "none"},            // a lone "~"
      {"/a~1b/~2", "none"},
      {"/deep/x/0/1/1", R"("two")"},
      {"/deep/x/0/0/0", "none"},  // into a number
      {"/list/0/more", "none"},   // into a string
      {"list", "none"},
  };
  for (const auto& [pointer, expected] : cases) {
    SCOPED_TRACE(pointer);
    auto v = doc.root().at_pointer(pointer);
    EXPECT_EQ(v.present() ? v.to_json() : "none", expected);
  }
  EXPECT_EQ(doc.root().at_pointer("").to_json(), doc.root().to_json());
}

TEST(Urls, NormalizeAndResizeAvatars) {
  EXPECT_EQ(normalize_url("//i.ytimg.com/x.jpg"), "https://i.ytimg.com/x.jpg");
  EXPECT_EQ(normalize_url("/relative"), "/relative");
  EXPECT_EQ(normalize_url("http://a/b"), "http://a/b");
  EXPECT_EQ(normalize_url(""), "");
  EXPECT_EQ(normalize_url("//"), "https://");

  const std::pair<const char*, const char*> cases[] = {
      {"https://yt3.ggpht.com/abc=s900-c-k-c0x00ffffff-no-rj", "https://yt3.ggpht.com/abc=s240-c-k-c0x00ffffff-no-rj"},
      {"https://yt3.googleusercontent.com/a=s48-c-k", "https://yt3.googleusercontent.com/a=s48-c-k"},
      {"https://yt3.ggpht.com/a=s240", "https://yt3.ggpht.com/a=s240"},
      {"https://yt3.ggpht.com/a=s241", "https://yt3.ggpht.com/a=s240"},
      {"https://yt3.ggpht.com/a=sx900", "https://yt3.ggpht.com/a=sx900"},
      {"https://yt3.ggpht.com/a=s99999999999", "https://yt3.ggpht.com/a=s99999999999"},
      {"https://yt3.ggpht.com/a=s900/b=s100", "https://yt3.ggpht.com/a=s900/b=s100"},
      {"https://yt3.ggpht.com/no-size", "https://yt3.ggpht.com/no-size"},
      {"https://i.ytimg.com/a=s900", "https://i.ytimg.com/a=s900"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(resize_avatar_url(in), out);
  }
}

// Builds a thumbnail holder from (width, height) pairs; -1 leaves the member out, a string is
// written as given.
std::string holder(const std::vector<std::pair<std::string, std::string>>& images) {
  std::string out = R"({"thumbnails":[)";
  for (size_t i = 0; i < images.size(); ++i) {
    if (i) out += ',';
    out += R"({"url":"u)" + std::to_string(i) + '"';
    if (!images[i].first.empty()) out += R"(,"width":)" + images[i].first;
    if (!images[i].second.empty()) out += R"(,"height":)" + images[i].second;
    out += '}';
  }
  return out + "]}";
}

TEST(Thumbnails, FirstTakesOnlyTheFirstImage) {
  EXPECT_FALSE(first_thumbnail_url(json(R"({"thumbnails":[]})").root()));
  EXPECT_FALSE(first_thumbnail_url(json(R"({"thumbnails":{},"sources":[{"url":"s"}]})").root()));
  EXPECT_EQ(first_thumbnail_url(json(R"({"sources":[{"url":"//s"}]})").root()), "https://s");
  EXPECT_FALSE(first_thumbnail_url(json(R"({"thumbnails":[{"width":1},{"url":"second"}]})").root()));
  EXPECT_FALSE(first_thumbnail_url(json(R"([{"url":"x"}])").root()));
}

TEST(Thumbnails, CompactPicksTheWidthNearest336) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> images;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{"319", ""}, {"481", ""}}, std::nullopt}, {{{"319", ""}, {"320", ""}}, "u1"},
      {{{"480", ""}, {"336", ""}}, "u1"},         {{{"400.0", ""}}, std::nullopt},
      {{{"320", ""}, {"352", ""}}, "u0"},         {{{"352", ""}, {"320", ""}}, "u0"},
      {{{"\"400\"", ""}, {"480", ""}}, "u1"},
  };
  for (const auto& c : cases) {
    auto text = holder(c.images);
    SCOPED_TRACE(text);
    EXPECT_EQ(compact_thumbnail_url(json(text).root()), c.expected);
  }
}

TEST(Thumbnails, BestPicksTheSmallestLargeImageElseTheWidest) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> images;
    const char* expected;
  };
  const Case cases[] = {
      {{{"168", "94"}, {"336", "188"}, {"480", "270"}}, "u2"},
      {{{"1280", "720"}, {"640", "480"}}, "u1"},
      {{{"1280", "0"}, {"640", "480"}}, "u0"},     // height 0 counts as 1: area 1,280
      {{{"100", "800"}, {"700", "700"}}, "u0"},    // tall enough
      {{{"300", "100"}, {"300", "100"}}, "u1"},    // equally wide, none large: the later
      {{{"", ""}, {"", ""}, {"", ""}}, "u2"},      // no widths: the last
      {{{"640", "360"}, {"640", "360"}}, "u0"},    // equal area: the earlier
      {{{"600.0", "900.5"}, {"10", "10"}}, "u1"},  // floats are not sizes
  };
  for (const auto& c : cases) {
    auto text = holder(c.images);
    SCOPED_TRACE(text);
    EXPECT_EQ(best_thumbnail_url(json(text).root()), c.expected);
  }
  EXPECT_EQ(best_thumbnail_url(
                json(R"({"thumbnails":[{"url":"//yt3.ggpht.com/a=s900-c","width":900,"height":900}]})").root()),
            "https://yt3.ggpht.com/a=s240-c");
  EXPECT_FALSE(best_thumbnail_url(json(R"({"thumbnails":[{"width":900},{"url":"u","width":10}]})").root()));
  EXPECT_FALSE(best_thumbnail_url(json(R"({"thumbnails":[]})").root()));
}

TEST(IsAdRenderer, FindsMarkersAtAnyDepth) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"a":{"b":{"c":{"iconType":"AD_BADGE"}}}})", true},
      {R"({"a":{"b":{"c":{"iconType":"ad_badge"}}}})", false},
      {R"({"badges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_AD"}}]})", true},
      {R"({"badgeStyle":"BADGE_STYLE_TYPE_AD_INFO"})", true},
      {R"({"style":"BADGE_STYLE_TYPE_LIVE_NOW"})", false},
      {R"([1,{"x":[{"adSlotLoggingData":{}}]}])", true},
      {R"({"adVideoId":null})", true},
      {R"({"videoId":"x","title":"adSlotRenderer"})", false},
      {R"("adSlotRenderer")", false},
      // Markers first, in the middle and last among the texts below the value, and texts that only
      // resemble one (same length and first letter, a marker's name inside a longer text).
      {R"({"adVideoId":1,"a":[{"b":"c"}]})", true},
      {R"({"a":1,"b":{"c":[1,2,{"adClientParams":3}]},"d":[1,[2,[]],{}]})", true},
      {R"({"x":{"y":[{"z":"q"}]},"style":"BADGE_STYLE_TYPE_AD"})", true},
      {R"({"x":[{"y":"q"}],"z":[{"iconType":"AD_BADGE"},1,null,[]]})", true},
      {R"({"ad\u0056ideoId":true})", true},
      {R"({"adVideoIX":1,"style":"BADGE_STYLE_TYPE_ADX","x":"AD_BADGE","y":["adSlotRenderer "]})", false},
      {R"({"a":"\u0000adVideoId","b":[[],{}],"c":[1,2]})", false},
      {R"({"a":{},"b":[],"c":[[1],[true]]})", false},
      {R"([[],[1,{"a":[{}]}],[{"b":{"adLayoutLoggingData":{}}}],2])", true},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_ad_renderer(json(text).root()), expected);
  }
}

}  // namespace
}  // namespace kelvarin
