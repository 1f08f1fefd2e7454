// The pieces of the import formats read on their own: ids, addresses, XML attributes, CSV fields,
// times and the records of Takeout and FreeTube.

#include "import/ImportFormats.h"

#include "core/Endpoints.h"
#include "model/JsonView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using std::nullopt;
using std::optional;
using std::string;

const string kChannel = "UCsXVk37bltHxD1rDPwtNM8Q";

// A video id is exactly 11 letters, digits, hyphens or underscores; a channel id is "UC" followed
// by 22 of the same. The lengths differ, so no text passes both checks. "../../etc/p" has the
// right length for a video and is refused for its characters alone.
TEST(ImportIds, VideoAndChannelIdsAreCheckedByLengthAlphabetAndPrefix) {
  struct Case {
    string id;
    bool video, channel;
  } cases[] = {
      {"dQw4w9WgXcQ", true, false},
      {"a-b_c-d_e-f", true, false},
      {"dQw4w9WgXc", false, false},     // 10
      {"dQw4w9WgXcQQ", false, false},   // 12
      {"dQw4w9WgX.Q", false, false},
      {"../../etc/p", false, false},
      {kChannel, false, true},
      {"UC-lHJZR3Gqxm24_Vd_AJ5Yw", false, true},
      {"HCsXVk37bltHxD1rDPwtNM8Q", false, false},  // 24 of the class, not a channel
      {"UCsXVk37bltHxD1rDPwtNM8", false, false},
      {"UCsXVk37bltHxD1rDPwtN 8Q", false, false},
      {"UC$(touch x)rDPwtNM8Q12", false, false},
      {"", false, false},
  };
  // Each id goes through both checks, so a channel id accepted as a video id would show up too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(is_valid_video_id(c.id), c.video);
    EXPECT_EQ(is_valid_channel_id(c.id), c.channel);
  }
}

TEST(ImportIds, ChannelIdFromAddress) {
  // The whole run of id characters after "/channel/" is measured. It may end at "?", "/" or the
  // end of the text, but a run of 25 is refused and not cut to its first 24. Handles and custom
  // names hold no id and give nullopt.
  struct Case {
    string url;
    optional<string> id;
  } cases[] = {
      {"https://www.youtube.com/channel/" + kChannel, kChannel},
      {"http://www.youtube.com/channel/" + kChannel + "?view_as=subscriber", kChannel},
      {"https://www.youtube.com/channel/" + kChannel + "/videos", kChannel},
      {"https://www.youtube.com/channel/" + kChannel + "X", nullopt},       // a run of 25
      {"https://www.youtube.com/channel/UCsXVk37bltHxD1rDPwtNM8", nullopt},  // a run of 23
      {"https://www.youtube.com/channel/HCsXVk37bltHxD1rDPwtNM8Q", nullopt},
      {"https://www.youtube.com/c/Kurzgesagt", nullopt},
      {"https://www.youtube.com/@kurzgesagt", nullopt},
      {"", nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(channel_id_from_url(c.url), c.id);
  }
}

TEST(ImportXml, EntitiesAreDecodedOnceWithAmpersandLast) {
  // If the ampersand were decoded first, "&amp;lt;" would become "&lt;" and then "<", which is a
  // different text. Numeric references work in decimal and in hex with either letter case: 38 and
  // 0x26 are both "&". Zero, the surrogate 0xD800 and 0x110000, which lies past the last code
  // point, are not characters and stay as written.
  struct Case {
    string in, out;
  } cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&quot;Q&quot; &lt;b&gt; it&apos;s", "\"Q\" <b> it's"},
      {"&amp;lt; stays a text", "&lt; stays a text"},
      {"&#38;&#x26;&#X26;", "&&&"},
      {"&#233;t&#xE9; &#x1F600;", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
      {"AT&T &nbsp; &amp", "AT&T &nbsp; &amp"},  // unknown and unterminated stay
      {"&#0; &#xD800; &#x110000; &#; &#x;", "&#0; &#xD800; &#x110000; &#; &#x;"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decode_xml_entities(c.in), c.out);
  }
}

TEST(ImportXml, AttributeValue) {
  // The closing quote is looked for before entities are decoded, so the &quot; in title does not
  // end the value early. The last attribute has an opening quote and no closing one, which reads
  // as absent.
  string piece = R"( text="A &amp; B" title="A &quot;B&quot;" type="rss" xmlUrl="x?channel_id=1&amp;b=2" broken="no end)";
  EXPECT_EQ(xml_attr_value(piece, "text"), "A & B");
  EXPECT_EQ(xml_attr_value(piece, "title"), "A \"B\"");
  EXPECT_EQ(xml_attr_value(piece, "xmlUrl"), "x?channel_id=1&b=2");
  EXPECT_EQ(xml_attr_value(piece, "broken"), nullopt);
  EXPECT_EQ(xml_attr_value(piece, "htmlUrl"), nullopt);
  EXPECT_EQ(xml_attr_value(piece, "Text"), nullopt);  // names are case-sensitive
}

TEST(ImportCsv, FieldsSplitOnUnquotedCommasAndAreTrimmed) {
  // A quote switches quoting on or off wherever it stands: in ab"c,d"e the comma falls between two
  // quotes, so the result is the single field "abc,de". Within quotes a doubled quote stands for
  // one. There is one field more than there are unquoted commas, so an empty line still gives one
  // empty field.
  struct Case {
    string line;
    std::vector<string> fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {" a , b ,c ", {"a", "b", "c"}},
      {R"(id,url,"Name, with comma")", {"id", "url", "Name, with comma"}},
      {R"(id,url,"Say ""hi""")", {"id", "url", "Say \"hi\""}},
      {R"(id,url,ab"c,d"e)", {"id", "url", "abc,de"}},  // a quote mid-field toggles too
      {",,", {"", "", ""}},
      {"", {""}},
      {"\xC2\xA0padded\xE3\x80\x80,x", {"padded", "x"}},  // Unicode white space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(split_csv_line(c.line), c.fields);
  }
}

TEST(ImportCsv, ChannelIdIsTheFirstIdOrChannelAddressField) {
  // Both fields hold a valid id here, and the first one wins.
  EXPECT_EQ(csv_line_channel_id({kChannel, "http://www.youtube.com/channel/UC-lHJZR3Gqxm24_Vd_AJ5Yw", "x"}), kChannel);
  EXPECT_EQ(csv_line_channel_id({"Title", "https://www.youtube.com/channel/" + kChannel}), kChannel);
  // The prefix is right but the characters are not, so the field is passed over.
  EXPECT_EQ(csv_line_channel_id({"UC!!!!!!!!!!!!!!!!!!!!!!", "x"}), nullopt);
  EXPECT_EQ(csv_line_channel_id({"", ""}), nullopt);
}

TEST(ImportTime, Iso8601) {
  // The result is in whole seconds of UTC. Fractions are cut and not rounded: 23:59:59.5 gives the
  // second of 23:59:59. An offset is taken off: 11:30 at +01:30 and 08:00 at -0200 are both 10:00
  // UTC. A zone is required, a dot needs digits after it, and dates are checked against the
  // calendar, so 29 February passes in 2024 and fails in 2023.
  struct Case {
    string text;
    optional<int64_t> secs;
  } cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2024-03-01T10:00:00.123Z", 1709287200},
      {"2024-03-01T10:00:00Z", 1709287200},
      {"2024-02-29T23:59:59.5Z", 1709251199},
      {"2024-03-01T11:30:00+01:30", 1709287200},
      {"2024-03-01T08:00:00-0200", 1709287200},
      {"2024-03-01", nullopt},
      {"2024-03-01T10:00:00", nullopt},  // no zone
      {"2023-02-29T10:00:00Z", nullopt},
      {"2024-13-01T10:00:00Z", nullopt},
      {"2024-03-01T24:00:00Z", nullopt},
      {"2024-03-01T10:00:00.Z", nullopt},
      {"2024-03-01T10:00:00Zjunk", nullopt},
      {"", nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_iso8601_seconds(c.text), c.secs);
  }
}

TEST(ImportTexts, DurationsViewsAndThumbnails) {
  // Hours appear from 3600 on, and only then are the minutes padded: 245 = 4 * 60 + 5 gives
  // "4:05", while 3723 = 3600 + 2 * 60 + 3 gives "1:02:03". Hours have no upper limit.
  EXPECT_EQ(format_duration_clock(0), "0:00");
  EXPECT_EQ(format_duration_clock(245), "4:05");
  EXPECT_EQ(format_duration_clock(3599), "59:59");
  EXPECT_EQ(format_duration_clock(3600), "1:00:00");
  EXPECT_EQ(format_duration_clock(3723), "1:02:03");
  EXPECT_EQ(format_duration_clock(360000), "100:00:00");
  EXPECT_EQ(format_view_count_text(1234), "1.2K views");
  EXPECT_EQ(format_view_count_text(7), "7 views");
  Endpoints e;
  // The address follows the endpoints in force at the time of the call, which is what lets a test
  // point thumbnails at another host.
  e.thumbnails = "http://127.0.0.1:9";
  ScopedEndpoints scope(e);
  EXPECT_EQ(video_thumbnail_url("dQw4w9WgXcQ"), "http://127.0.0.1:9/vi/dQw4w9WgXcQ/mqdefault.jpg");
}

TEST(ImportTextKind, FirstRealCharacterDecides) {
  // Byte order marks, even repeated, and Unicode white space are skipped first. The tag has to be
  // complete and in small letters. Csv is the answer for whatever is left, including empty text,
  // so it does not mean that the text really is a list.
  struct Case {
    string text;
    ImportTextKind kind;
  } cases[] = {
      {"<opml version=\"1.1\">", ImportTextKind::Opml},
      {"<?xml version=\"1.0\"?><opml>", ImportTextKind::Opml},
      {"\xEF\xBB\xBF\xEF\xBB\xBF \n\t<opml>", ImportTextKind::Opml},
      {"\xC2\xA0\xE2\x80\x83<opml>", ImportTextKind::Opml},  // no-break and em spaces
      {"<OPML>", ImportTextKind::Csv},
      {"<opm", ImportTextKind::Csv},
      {"\xEF\xBB\xBF[{}]", ImportTextKind::Json},
      {"\r\n  {\"a\":1}", ImportTextKind::Json},
      {"Channel Id,Channel Url", ImportTextKind::Csv},
      {"", ImportTextKind::Csv},
      {"   ", ImportTextKind::Csv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(import_text_kind(c.text), c.kind);
  }
}

TEST(ImportJsonScan, ContainerEndsAndArrayElements) {
  struct Case {
    string text;
    // The end is the position just after the closing bracket, so text behind it is left to the
    // caller: "[{}]\n[{}]" ends at 4.
    size_t end;  // npos: not closed
    // The pieces between the outermost commas, trimmed but not checked as JSON: "[,]" gives two
    // empty ones. An object gives none.
    std::vector<string> elements;
  } cases[] = {
      {"[]", 2, {}},
      {"[ \n ]", 5, {}},
      {"[1, \"a,b\" ,{\"k\":[2,3]}]", 23, {"1", "\"a,b\"", "{\"k\":[2,3]}"}},
      {"[\"]\\\"]\"]x", 8, {"\"]\\\"]\""}},  // brackets and escaped quotes inside strings
      {"[,]", 3, {"", ""}},
      {"[{}]\n[{}]", 4, {"{}"}},
      {"{\"a\":[1,{}]}\n{\"b\":2}\n", 12, {}},
      {"[1}", string::npos, {}},
      {"{\"a\":1]", string::npos, {}},
      {"[[1,2]", string::npos, {}},
      {"[\"unterminated]", string::npos, {}},
      {"x[]", string::npos, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string_view> elements;
    // Brackets have to match in kind, and those inside strings do not count.
    EXPECT_EQ(json_container_end(c.text, 0, &elements), c.end);
    // For a container that is not closed, only the npos result is compared, not the elements
    // gathered on the way.
    if (c.end == string::npos) continue;
    EXPECT_EQ(std::vector<string>(elements.begin(), elements.end()), c.elements);
  }
}

// The document is gone when this returns, so the result has to own its strings. A text that does
// not parse is recorded as a failure and gives nullopt.
optional<HistoryImport> takeout(const string& json) {
  auto doc = JsonDocument::parse(json);
  EXPECT_TRUE(doc.ok()) << json;
  return doc ? parse_takeout_watch(doc->root()) : nullopt;
}

TEST(ImportTakeout, WatchEntries) {
  auto full = takeout(R"({"title":"Watched Watched Watched it","titleUrl":"https://www.youtube.com/watch?v\u003ddQw4w9WgXcQ",
      "subtitles":[{"name":"Rick","url":"https://www.youtube.com/channel/UCuAXFkgsw1L7xaCfnd5JJOw"}],
      "time":"2024-03-01T10:00:00.123Z"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->video.id, "dQw4w9WgXcQ");
  EXPECT_EQ(full->video.title, "it");
  EXPECT_EQ(full->video.channel_name, "Rick");
  EXPECT_EQ(full->video.channel_id, "UCuAXFkgsw1L7xaCfnd5JJOw");
  EXPECT_EQ(full->watched_at, 1709287200);
  // These records carry no position or length. Leaving both unset, and not 0, lets the import keep
  // what the store already has.
  EXPECT_EQ(full->progress, nullopt);
  EXPECT_EQ(full->duration, nullopt);
  EXPECT_FALSE(full->video.duration_secs);

  // Without subtitles the channel is unknown, yet the watch still counts. The id ends at the "&"
  // that starts the next parameter.
  auto ad = takeout(R"({"title":"Watched x","titleUrl":"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=5"})");
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->video.id, "dQw4w9WgXcQ");
  EXPECT_EQ(ad->video.channel_name, "");
  EXPECT_EQ(ad->video.channel_id, nullopt);
  EXPECT_EQ(ad->watched_at, nullopt);

  // A channel address without a valid id costs the entry only its channel id; the channel's name
  // stays.
  auto bad_channel = takeout(R"({"titleUrl":"https://youtu.be/watch?v=dQw4w9WgXcQ","subtitles":[{"name":"N","url":"https://x/channel/HCuAXFkgsw1L7xaCfnd5JJOw"}]})");
  ASSERT_TRUE(bad_channel);
  EXPECT_EQ(bad_channel->video.title, "");
  EXPECT_EQ(bad_channel->video.channel_name, "N");
  EXPECT_EQ(bad_channel->video.channel_id, nullopt);

  // Entries that are no watch of a video are left out quietly: no address, an address without a
  // video id, an id of the wrong length or characters, an address that is not a string, or a
  // record that is no object.
  for (const char* skipped : {
           R"({"title":"Viewed a post","titleUrl":"https://www.youtube.com/post/UgkxQ3nW8bT2yHhX0s9mVv4cR7pLd1eZ5aKf"})",
           R"({"title":"Visited YouTube Music"})",
           R"({"title":"Watched x","titleUrl":"https://www.youtube.com/watch?v=short"})",
           R"({"title":"Watched x","titleUrl":"https://www.youtube.com/watch?v=../../../../etc"})",
           R"({"title":"Watched x","titleUrl":42})",
           R"(["not an object"])",
       }) {
    SCOPED_TRACE(skipped);
    EXPECT_FALSE(takeout(skipped));
  }
}

optional<VideoItem> freetube_video(const string& json) {
  auto doc = JsonDocument::parse(json);
  EXPECT_TRUE(doc.ok()) << json;
  return doc ? parse_freetube_video(doc->root()) : nullopt;
}

TEST(ImportFreeTube, VideoLengthForms) {
  struct Case {
    string length;  // the JSON value of "lengthSeconds", or "" for none
    // Whole non-negative numbers are taken, also as a string of digits with an optional plus.
    // 245.0 is refused because it is written as a fraction, and the long run of nines does not fit
    // 64 bits. The clock text is set exactly when the seconds are.
    optional<uint64_t> secs;
    optional<string> text;
  } cases[] = {
      {"245", 245, "4:05"},
      {"3723", 3723, "1:02:03"},
      {"\"245\"", 245, "4:05"},
      {"\"+245\"", 245, "4:05"},
      {"0", 0, "0:00"},
      {"-5", nullopt, nullopt},
      {"245.5", nullopt, nullopt},
      {"245.0", nullopt, nullopt},
      {"\"-5\"", nullopt, nullopt},
      {"\"4:05\"", nullopt, nullopt},
      {"\"\"", nullopt, nullopt},
      {"\"+\"", nullopt, nullopt},
      {"\"99999999999999999999999\"", nullopt, nullopt},
      {"null", nullopt, nullopt},
      {"", nullopt, nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    string json = R"({"videoId":"dQw4w9WgXcQ","title":"T","author":"A","authorId":"UCuAXFkgsw1L7xaCfnd5JJOw")";
    // The value is pasted in as raw JSON, so a string case brings its own quotes. An empty case
    // leaves the key out, which is not the same as an empty JSON string.
    if (!c.length.empty()) json += R"(,"lengthSeconds":)" + c.length;
    json += "}";
    auto v = freetube_video(json);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->duration_secs, c.secs);
    EXPECT_EQ(v->duration_text, c.text);
  }
}

TEST(ImportFreeTube, VideoFieldsAndIds) {
  auto v = freetube_video(R"({"videoId":"dQw4w9WgXcQ","title":"T","author":"A","authorId":"UCuAXFkgsw1L7xaCfnd5JJOw","viewCount":5})");
  ASSERT_TRUE(v);
  // The whole item is compared, so fields not set here have to stay unset. That includes the view
  // text, although the record has a viewCount: the history reader fills it in, as the next test
  // shows.
  VideoItem expected;
  expected.id = "dQw4w9WgXcQ";
  expected.title = "T";
  expected.channel_name = "A";
  expected.channel_id = "UCuAXFkgsw1L7xaCfnd5JJOw";
  expected.thumbnail = video_thumbnail_url("dQw4w9WgXcQ");
  EXPECT_EQ(*v, expected);

  // A title that is not a string and a missing author become empty texts. Only the video id is
  // required.
  auto bare = freetube_video(R"({"videoId":"dQw4w9WgXcQ","title":7,"authorId":"not-a-channel"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->title, "");
  EXPECT_EQ(bare->channel_name, "");
  EXPECT_EQ(bare->channel_id, nullopt);

  EXPECT_FALSE(freetube_video(R"({"title":"no id"})"));
  EXPECT_FALSE(freetube_video(R"({"videoId":"x; rm -rf ~"})"));
  // Eleven digits would pass as an id, but the value has to be a string.
  EXPECT_FALSE(freetube_video(R"({"videoId":12345678901})"));
}

TEST(ImportFreeTube, HistoryRecordTimesAndProgress) {
  auto doc = JsonDocument::parse(
      R"([{"videoId":"dQw4w9WgXcQ","lengthSeconds":213,"watchProgress":42.5,"timeWatched":1700000123456,"viewCount":1634567890},
          {"videoId":"dQw4w9WgXcQ","timeWatched":"yesterday"},
          {"videoId":"dQw4w9WgXcQ","timeWatched":-5,"watchProgress":7}])");
  ASSERT_TRUE(doc.ok());
  auto full = parse_freetube_history(doc->root()[size_t(0)]);
  ASSERT_TRUE(full);
  // The file counts in milliseconds and the store in seconds: 1700000123456 becomes 1700000123,
  // with the rest cut off.
  EXPECT_EQ(full->watched_at, 1700000123);
  EXPECT_EQ(full->progress, 42.5);
  EXPECT_EQ(full->duration, 213.0);
  EXPECT_EQ(full->video.views_text, "1.6B views");

  // A time that is not a number is left unset, so that the import can choose one; the record
  // itself is kept.
  auto bare = parse_freetube_history(doc->root()[size_t(1)]);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->watched_at, nullopt);
  EXPECT_EQ(bare->progress, nullopt);
  EXPECT_EQ(bare->duration, nullopt);
  EXPECT_EQ(bare->video.views_text, nullopt);

  auto early = parse_freetube_history(doc->root()[size_t(2)]);
  ASSERT_TRUE(early);
  // A time before 1970 comes out as 0 and not as unset.
  EXPECT_EQ(early->watched_at, 0);
  EXPECT_EQ(early->progress, 7.0);
}

}  // namespace
}  // namespace kelvarin
