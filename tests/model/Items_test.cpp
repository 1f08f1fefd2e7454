/*
 * Pins the JSON text of the item records: the exact keys written, which departures from that text
 * the reader accepts, and what its errors say. The tests take records from the two video builders,
 * or edit one constant text with a find-and-replace helper, pass them through the write, parse and
 * value functions and compare the outcome with the starting record. Rewording the constant can
 * leave an edit without its target, which the helper reports as a failure. The last tests cover
 * the tagged form, where a record sits in an object under the name of its kind.
 */
#include "model/ItemsJson.h"

#include "model/JsonView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace kelvarin {
namespace {

// Optional fields stay empty and the flags keep their defaults, which kRequiredOnlyJson spells as
// null and false. A value changed here must change in that text too, or the comparisons fail in
// both directions.
VideoItem required_only() {
  VideoItem v;
  v.id = "dQw4w9WgXcQ";
  v.title = "Title";
  v.channel_name = "Channel";
  v.thumbnail = "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg";
  return v;
}

// Gives each optional field a value, so that dropping one in the writer or the reader breaks the
// round trip. is_short is the one flag left at its default.
VideoItem full_video() {
  VideoItem v = required_only();
  v.channel_id = "UCuAXFkgsw1L7xaCfnd5JJOw";
  v.channel_avatar = "https://yt3.ggpht.com/a=s88";
  v.compact_thumbnail = "https://i.ytimg.com/vi/x/mq.jpg";
  v.duration_text = "3:33";
  v.duration_secs = 213;
  v.views_text = "1.2M views";
  v.published_text = "3 days ago";
  // Negative on purpose: this field is signed, while duration_secs refuses a minus sign.
  v.published_ts = -5;
  v.description_snippet = "snippet";
  v.is_live = true;
  v.is_upcoming = true;
  return v;
}

// The writer's output is compared with this byte for byte, so it has no white space. The compiler
// joins the adjacent literals without adding anything between them.
const char* const kRequiredOnlyJson =
    R"({"id":"dQw4w9WgXcQ","title":"Title","channel_name":"Channel","channel_id":null,"channel_avatar":null,)"
    R"("thumbnail":"https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg","compact_thumbnail":null,)"
    R"("duration_text":null,"duration_secs":null,"views_text":null,"published_text":null,"published_ts":null,)"
    R"("description_snippet":null,"is_live":false,"is_short":false,"is_upcoming":false})";

TEST(VideoItemJson, WritesAllSixteenKeysInOrderWithNullsAndReadsBack) {
  VideoItem v = required_only();
  EXPECT_EQ(write_video_item_json(v), kRequiredOnlyJson);
  auto back = parse_video_item_json(kRequiredOnlyJson);
  // The text after << is evaluated only when the check fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(*back, v);

  // The search below includes the trailing comma, so a longer number such as 2450 would not match.
  v.duration_secs = 245;
  EXPECT_NE(write_video_item_json(v).find(R"("duration_secs":245,)"), std::string::npos);

  VideoItem f = full_video();
  auto text = write_video_item_json(f);
  EXPECT_NE(text.find(R"("published_ts":-5,)"), std::string::npos);
  auto full_back = parse_video_item_json(text);
  ASSERT_TRUE(full_back.ok()) << full_back.error().to_string();
  EXPECT_EQ(*full_back, f);
  // The dynamic value has the same members in the same order.
  EXPECT_EQ(video_item_to_value(f).dump(), text);
  auto from_value = video_item_from_value(video_item_to_value(f));
  ASSERT_TRUE(from_value.ok());
  EXPECT_EQ(*from_value, f);
}

TEST(VideoItemJson, EscapesOnlyWhatJsonNeeds) {
  VideoItem v = required_only();
  v.title = "a\nb\"c\\d/\x01\t Привет 日本語";
  auto text = write_video_item_json(v);
  EXPECT_NE(text.find(R"("title":"a\nb\"c\\d/\u0001\t Привет 日本語")"), std::string::npos) << text;
  auto back = parse_video_item_json(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->title, v.title);
}

TEST(VideoItemJson, InvalidUtf8IsWrittenNotThrown) {
  VideoItem v = required_only();
  // The byte 0xFF cannot occur in UTF-8. The space after it also ends the hex escape; a "b"
  // directly behind it would be read as another hex digit.
  v.title = "bad \xff byte";
  auto text = write_video_item_json(v);
  auto back = parse_video_item_json(text);
  ASSERT_TRUE(back.ok());
  // The bad byte comes back as U+FFFD, three bytes in UTF-8, so such a title does not survive the
  // round trip unchanged.
  EXPECT_EQ(back->title, "bad \xEF\xBF\xBD byte");
}

// Each row edits the required-only text and states the read's outcome.
struct ReadCase {
  const char* name;
  std::string text;
  // A part of the expected message, not the whole of it; a row that gives just a field name leaves
  // the wording open.
  const char* error;  // nullptr: reads
};

// Changes the first match only, in its own copy of the text. When nothing matches it records a
// failure and returns the text unedited; otherwise a row that expects success would pass without
// testing its edit.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  else text.replace(at, from.size(), to);
  return text;
}

TEST(VideoItemJson, ReadRules) {
  const std::string base = kRequiredOnlyJson;
  // An absent optional member reads like null, but an absent flag or a null title fails. Durations
  // must be written as integers, so 245.0 and 2e2 are refused although both are whole. The bounds
  // differ by type: 2^64-1 is a valid duration, while 2^63 is one too many for published_ts.
  const ReadCase cases[] = {
      {"without is_upcoming", replace(base, R"(,"is_upcoming":false)", ""), "missing field `is_upcoming`"},
      {"title null", replace(base, R"("title":"Title")", R"("title":null)"), "invalid type for field `title`"},
      {"without description_snippet", replace(base, R"("description_snippet":null,)", ""), nullptr},
      {"Title is not title", replace(base, R"("title":)", R"("Title":)"), "missing field `title`"},
      {"key twice", replace(base, R"("id":"dQw4w9WgXcQ",)", R"("id":"a","id":"b",)"), "duplicate field `id`"},
      {"unknown members anywhere", replace(base, R"("title":"Title",)", R"("x":{"y":[1,2]},"title":"Title","z":1,)"),
       nullptr},
      {"members in any order",
       R"({"is_upcoming":false,"is_short":false,"is_live":false,"thumbnail":"t",)"
       R"("channel_name":"c","title":"t","id":"i"})",
       nullptr},
      {"negative duration", replace(base, R"("duration_secs":null)", R"("duration_secs":-1)"), "duration_secs"},
      {"whole float duration", replace(base, R"("duration_secs":null)", R"("duration_secs":245.0)"), "duration_secs"},
      {"exponent duration", replace(base, R"("duration_secs":null)", R"("duration_secs":2e2)"), "duration_secs"},
      {"string duration", replace(base, R"("duration_secs":null)", R"("duration_secs":"245")"), "duration_secs"},
      {"largest duration", replace(base, R"("duration_secs":null)", R"("duration_secs":18446744073709551615)"),
       nullptr},
      {"negative published_ts", replace(base, R"("published_ts":null)", R"("published_ts":-86400)"), nullptr},
      {"published_ts beyond i64", replace(base, R"("published_ts":null)", R"("published_ts":9223372036854775808)"),
       "published_ts"},
      {"flag as number", replace(base, R"("is_live":false)", R"("is_live":0)"), "is_live"},
      {"trailing white space", base + " \n\t", nullptr},
      {"trailing garbage", base + " x", "invalid JSON"},
      {"two objects", base + base, "invalid JSON"},
      {"an array", "[]", "expected a video object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_video_item_json(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok()) << r.error().to_string();
    } else {
      // Stops the whole test, leaving later rows unrun, because the next line needs an error to
      // read.
      ASSERT_FALSE(r.ok());
      EXPECT_NE(r.error().to_string().find(c.error), std::string::npos) << r.error().to_string();
    }
  }
  // The table shows only that these two extremes are accepted; here their values are compared, so
  // one that was clipped or rounded would be noticed.
  auto ts = parse_video_item_json(replace(base, R"("published_ts":null)", R"("published_ts":-86400)"));
  ASSERT_TRUE(ts.ok());
  EXPECT_EQ(ts->published_ts, -86400);
  auto big = parse_video_item_json(replace(base, R"("duration_secs":null)", R"("duration_secs":18446744073709551615)"));
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->duration_secs, UINT64_MAX);
}

TEST(VideoItemJson, ReadsNestedInALargerDocument) {
  // The record is read through a view of one member, so the text that follows it does no harm,
  // whereas parse_video_item_json refuses anything but white space after the record.
  auto doc = JsonDocument::parse(std::string(R"({"video":)") + kRequiredOnlyJson + R"(,"format":"mp4"})");
  ASSERT_TRUE(doc.ok());
  auto v = deserialize_video_item(doc->root()["video"]);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(*v, required_only());

  auto list = parse_video_items_json(write_video_items_json({required_only(), full_video()}));
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1], full_video());
  // One bad element fails the whole array.
  auto bad = parse_video_items_json(std::string("[") + kRequiredOnlyJson + R"(,{"id":"x"}])");
  ASSERT_FALSE(bad.ok());
  // Elements are counted from 0, so the faulty second one is "element 1".
  EXPECT_NE(bad.error().to_string().find("element 1"), std::string::npos);
  EXPECT_EQ(write_video_items_json({}), "[]");
}

TEST(PlaylistItemJson, WritesSevenKeysAndReadsBack) {
  PlaylistItem p;
  p.id = "PLx";
  p.title = "";
  p.first_video_id = "abc";
  const std::string text = write_playlist_item_json(p);
  EXPECT_EQ(text, R"({"id":"PLx","title":"","thumbnail":null,"channel_name":null,"channel_id":null,)"
                  R"("video_count_text":null,"first_video_id":"abc"})");
  auto back = parse_playlist_item_json(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, p);
  // An id alone is not enough. The next check compares the whole message, so even a prefix added
  // to it would fail.
  EXPECT_FALSE(parse_playlist_item_json(R"({"id":"PLx"})").ok());
  EXPECT_EQ(parse_playlist_item_json(R"({"title":"t"})").error().to_string(), "missing field `id`");
}

TEST(ItemValue, TaggedByVariantName) {
  ChannelItem c;
  c.id = "UCx";
  c.name = "Name";
  c.handle = "@name";
  PlaylistItem p;
  p.id = "PLy";
  p.title = "List";
  // One item of each kind; the indexes 1 and 2 used below pick the channel and the playlist from
  // this order.
  std::vector<Item> items = {Item(required_only()), Item(c), Item(p)};
  auto value = items_to_value(items);
  ASSERT_EQ(value.size(), 3u);
  EXPECT_EQ(value[1].dump(),
            R"({"Channel":{"id":"UCx","name":"Name","avatar":null,"handle":"@name","subscribers_text":null,)"
            R"("video_count_text":null,"description":null}})");
  auto back = parse_items_json(value.dump());
  ASSERT_TRUE(back.ok()) << back.error().to_string();
  EXPECT_EQ(*back, items);
  // Reads the record straight from the dynamic value, without going through text as the check
  // above does.
  auto one = deserialize_item_value(value[2]);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(item_kind(*one), ItemKind::Playlist);
}

TEST(ItemValue, ReadFailures) {
  const std::string video = kRequiredOnlyJson;
  // Each row has one fault. The `Short` object holds a complete video, so only its tag can be
  // refused, and a bare name gives different errors depending on whether the kind is known.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"Video":)" + video + R"(,"Channel":{"id":"a","name":"b"}})", "exactly one member"},
      {R"({})", "exactly one member"},
      {R"({"Short":)" + video + "}", "unknown variant `Short`, expected one of `Video`, `Channel`, `Playlist`"},
      {R"("Video")", "without its record"},
      {R"("Short")", "unknown variant `Short`"},
      {R"(12)", "expected a string or an object"},
      {R"({"Channel":{"id":"a"}})", "missing field `name`"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    auto doc = JsonDocument::parse(text);
    // All the texts are valid JSON, so a failure further down comes from reading the item and not
    // from the syntax.
    ASSERT_TRUE(doc.ok());
    auto r = deserialize_item(doc->root());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().to_string().find(error), std::string::npos) << r.error().to_string();
  }
  EXPECT_EQ(parse_item_variant("Channel").value(), ItemKind::Channel);
  // Variant names are case-sensitive.
  EXPECT_FALSE(parse_item_variant("video").ok());
}

}  // namespace
}  // namespace kelvarin
