// The stored record forms against plain references (ItemsReference.h): the writers must give
// nlohmann's bytes and the readers the reference's record or error, for every video and playlist
// of the recorded answers, for hostile texts, and for every small edit of a stored text.

#include "ItemsReference.h"

#include "Fixtures.h"
#include "model/ItemParser.h"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

struct Recorded {
  std::vector<VideoItem> videos;
  std::vector<PlaylistItem> playlists;
};

// Every video and playlist the item parser finds in the recorded answers.
const Recorded& recorded() {
  static const Recorded all = [] {
    Recorded r;
    for (const char* folder : {"innertube/browse", "innertube/search", "innertube/next", "innertube/tv",
                               "innertube/reel"}) {
      for (const auto& file : test::fixture_files(folder)) {
        auto doc = JsonDocument::parse(test::read_fixture(
            std::filesystem::relative(file, test::fixtures_root()).generic_string()));
        if (!doc) continue;
        ItemPage page;
        parse_items(doc->root(), page);
        for (const auto& item : page.items) {
          if (const auto* v = as_video(item)) r.videos.push_back(*v);
          if (const auto* p = as_playlist(item)) r.playlists.push_back(*p);
        }
      }
    }
    return r;
  }();
  return all;
}

// Shows a text with its bytes outside printable ASCII as \xNN.
std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char c : text) out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : fmt::format("\\x{:02x}", c);
  return out;
}

// Counts the texts on which two readings disagree and keeps the first few for the message.
class Disagreements {
 public:
  template <typename T>
  void compare(std::string_view text, const Result<T>& got, const Result<T>& want) {
    ++m_compared;
    std::string why;
    if (got.ok() != want.ok()) why = got.ok() ? "read, expected " + want.error().to_string() : got.error().to_string();
    else if (got.ok() && !(*got == *want)) why = "a different record";
    else if (!got.ok() && got.error().to_string() != want.error().to_string())
      why = got.error().to_string() + " | expected " + want.error().to_string();
    if (why.empty()) return;
    if (m_examples.size() < 5) m_examples.push_back(shown(text) + "\n    " + why);
    ++m_count;
  }
  void compare_text(std::string_view what, const std::string& got, const std::string& want) {
    ++m_compared;
    if (got == want) return;
    if (m_examples.size() < 5) m_examples.push_back(std::string(what) + "\n    " + shown(got) + "\n    " + shown(want));
    ++m_count;
  }
  void expect_none(size_t at_least) const {
    EXPECT_GE(m_compared, at_least);
    std::string list;
    for (const auto& e : m_examples) list += "\n  " + e;
    EXPECT_EQ(m_count, 0u) << "of " << m_compared << ":" << list;
  }

 private:
  size_t m_compared = 0;
  size_t m_count = 0;
  std::vector<std::string> m_examples;
};

VideoItem required_only() {
  VideoItem v;
  v.id = "dQw4w9WgXcQ";
  v.title = "Title";
  v.channel_name = "Channel";
  v.thumbnail = "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg";
  return v;
}

VideoItem every_field() {
  VideoItem v = required_only();
  v.title = "a \"quoted\" \\ back/slash\nline \x01 \x1f Привет 日本語 😀";
  v.channel_id = "UCuAXFkgsw1L7xaCfnd5JJOw";
  v.channel_avatar = "https://yt3.ggpht.com/a=s88-c-k";
  v.compact_thumbnail = "https://i.ytimg.com/vi/x/mq.jpg";
  v.duration_text = "3:33";
  v.duration_secs = 18446744073709551615ULL;
  v.views_text = "1,2 млн просмотров";
  v.published_text = "3 days ago";
  v.published_ts = -9223372036854775807LL - 1;
  v.description_snippet = "tab\there\r\n";
  v.is_live = true;
  v.is_upcoming = true;
  return v;
}

// Each text field of a video and of a playlist, so a hostile text goes through every writer path.
using VideoText = void (*)(VideoItem&, const std::string&);
constexpr VideoText kVideoTexts[] = {
    [](VideoItem& v, const std::string& s) { v.id = s; },
    [](VideoItem& v, const std::string& s) { v.title = s; },
    [](VideoItem& v, const std::string& s) { v.channel_name = s; },
    [](VideoItem& v, const std::string& s) { v.channel_id = s; },
    [](VideoItem& v, const std::string& s) { v.channel_avatar = s; },
    [](VideoItem& v, const std::string& s) { v.thumbnail = s; },
    [](VideoItem& v, const std::string& s) { v.compact_thumbnail = s; },
    [](VideoItem& v, const std::string& s) { v.duration_text = s; },
    [](VideoItem& v, const std::string& s) { v.views_text = s; },
    [](VideoItem& v, const std::string& s) { v.published_text = s; },
    [](VideoItem& v, const std::string& s) { v.description_snippet = s; },
};
using PlaylistText = void (*)(PlaylistItem&, const std::string&);
constexpr PlaylistText kPlaylistTexts[] = {
    [](PlaylistItem& p, const std::string& s) { p.id = s; },
    [](PlaylistItem& p, const std::string& s) { p.title = s; },
    [](PlaylistItem& p, const std::string& s) { p.thumbnail = s; },
    [](PlaylistItem& p, const std::string& s) { p.channel_name = s; },
    [](PlaylistItem& p, const std::string& s) { p.channel_id = s; },
    [](PlaylistItem& p, const std::string& s) { p.video_count_text = s; },
    [](PlaylistItem& p, const std::string& s) { p.first_video_id = s; },
};

// Texts that reach every branch of the string writer: escapes, bytes that stay as they are, and
// ill-formed UTF-8 of each kind (a stray continuation byte, overlong forms, surrogates, code points
// past U+10FFFF, bytes that never occur, sequences cut short inside and at the end).
std::vector<std::string> hostile_texts() {
  std::vector<std::string> t = {
      "", "plain", "\"", "\\", "/", "\"\\/\"", std::string("\0", 1), std::string("a\0b", 3), "\x01\x02\x1f",
      "\x7f", "\b\f\n\r\t", "Привет", "日本語", "😀", "\xc3\xa9", "\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xc2",
      "\xc2\x41", "\xe0\x80\x80", "\xe0\x9f\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xed\xa0\x80", "\xed\xbf\xbf",
      "\xee\x80\x80", "\xef\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80", "\xff", "\xfe\xff", "\xe2\x82", "\xe2\x82\x41", "\xf0\x9f\x98", "a\xf0\x9f\x98",
      "\xf0\x9f\x98\x80\x80", "ok \xff bad \xe2\x82\xac euro \"q\" \n", "\xe2\x82\"", "\xe2\\", "\xc3\n"};
  // Each kind of byte at every place around the 8- and 16-byte steps of the scanners.
  const std::string kinds[] = {"\"", "\\", "\n", "\x01", "\x80", "\xc3", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe2\x82"};
  for (const auto& kind : kinds) {
    for (size_t at = 0; at <= 40; ++at) t.push_back(std::string(at, 'x') + kind + std::string(47 - at, 'y'));
  }
  return t;
}

// Random texts, half their bytes from those that need care.
std::vector<std::string> random_texts(size_t count) {
  static const unsigned char kCare[] = {'a',  ' ',  '"',  '\\', '/',  '\n', 0x00, 0x1f, 0x7f, 0x80,
                                        0xbf, 0xc2, 0xc3, 0xe0, 0xe2, 0xed, 0xf0, 0xf4, 0xff, 0xa0,
                                        0x9f, 0x90, 0x8f, 0x82, 0xac};
  std::mt19937 rng(20240611);
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) {
    std::string s(rng() % 70, ' ');
    for (auto& c : s) c = static_cast<char>(rng() % 2 ? kCare[rng() % sizeof kCare] : rng() % 256);
    out.push_back(std::move(s));
  }
  return out;
}

TEST(StoredForm, WritersGiveTheDynamicValueDumpForEveryRecordedItem) {
  const auto& r = recorded();
  ASSERT_GT(r.videos.size(), 500u);
  ASSERT_GT(r.playlists.size(), 5u);
  Disagreements d;
  for (const auto& v : r.videos) d.compare_text(v.id, write_video_item_json(v), reference::video_json(v));
  for (const auto& p : r.playlists) d.compare_text(p.id, write_playlist_item_json(p), reference::playlist_json(p));
  for (size_t from = 0; from < r.videos.size(); from += 30) {
    std::vector<VideoItem> feed(r.videos.begin() + static_cast<ptrdiff_t>(from),
                                r.videos.begin() + static_cast<ptrdiff_t>(std::min(from + 30, r.videos.size())));
    d.compare_text("a feed", write_video_items_json(feed), reference::videos_json(feed));
  }
  d.compare_text("no videos", write_video_items_json({}), reference::videos_json({}));
  d.expect_none(r.videos.size() + r.playlists.size());
}

TEST(StoredForm, WritersGiveTheDynamicValueDumpForHostileTexts) {
  Disagreements d;
  auto check = [&](const std::string& text, size_t field) {
    VideoItem v = every_field();
    kVideoTexts[field % std::size(kVideoTexts)](v, text);
    d.compare_text(text, write_video_item_json(v), reference::video_json(v));
    PlaylistItem p;
    p.id = "PL1";
    kPlaylistTexts[field % std::size(kPlaylistTexts)](p, text);
    d.compare_text(text, write_playlist_item_json(p), reference::playlist_json(p));
  };
  const auto hostile = hostile_texts();
  for (const auto& text : hostile)
    for (size_t field = 0; field < std::size(kVideoTexts); ++field) check(text, field);
  const auto random = random_texts(4000);
  for (size_t i = 0; i < random.size(); ++i) check(random[i], i);
  // Long texts, so the scanners run many steps before and after the byte that needs care.
  for (const auto& text : hostile) check(std::string(200, 'x') + text + std::string(200, 'z'), 1);
  d.expect_none(hostile.size() * std::size(kVideoTexts));
}

TEST(StoredForm, ReadersAgreeWithTheReferenceOnWrittenTexts) {
  // Whatever the writers write, from recorded items and hostile texts, reads back as the plain
  // reading of the parsed document reads it; a text of well-formed UTF-8 reads back unchanged.
  Disagreements d;
  VideoItem reused = every_field();  // the in-place reader must not keep anything of the record before
  auto check_video = [&](const VideoItem& v) {
    const std::string text = write_video_item_json(v);
    const auto want = reference::parse_video(text);
    d.compare(text, parse_video_item_json(text), want);
    Status into = parse_video_item_json_into(text, reused);
    d.compare(text, into.ok() ? Result<VideoItem>(reused) : Result<VideoItem>(into.error()), want);
  };
  for (const auto& v : recorded().videos) {
    check_video(v);
    auto back = parse_video_item_json(write_video_item_json(v));
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_EQ(*back, v);
  }
  for (const auto& p : recorded().playlists) {
    const std::string text = write_playlist_item_json(p);
    d.compare(text, parse_playlist_item_json(text), reference::parse_playlist(text));
  }
  const auto hostile = hostile_texts();
  const auto random = random_texts(2000);
  size_t field = 0;
  for (const auto* texts : {&hostile, &random}) {
    for (const auto& t : *texts) {
      VideoItem v = field % 2 ? every_field() : required_only();
      kVideoTexts[field++ % std::size(kVideoTexts)](v, t);
      check_video(v);
    }
  }
  for (size_t from = 0; from + 30 <= recorded().videos.size(); from += 30) {
    std::vector<VideoItem> feed(recorded().videos.begin() + static_cast<ptrdiff_t>(from),
                                recorded().videos.begin() + static_cast<ptrdiff_t>(from + 30));
    const std::string text = write_video_items_json(feed);
    d.compare(text, parse_video_items_json(text), reference::parse_videos(text));
  }
  d.expect_none(recorded().videos.size() + hostile.size());
}

// Texts that are not quite what the writer writes: each must read as the reference reads it, the
// same record or the same error.
TEST(StoredForm, ReadersAgreeWithTheReferenceOnNearlyStoredTexts) {
  const std::string base = write_video_item_json(required_only());
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = base;
    auto at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  };
  auto spaced = [&] {
    std::string t;
    for (char c : base) {
      t += c;
      if (c == ',' || c == ':') t += ' ';
    }
    return t;
  };
  std::vector<std::string> texts = {
      spaced(), " \n\t" + base, base + " \r\n", base + "\v", base + "\f", base + "x", base + base, "", "null",
      "{}", "[]", "\xef\xbb\xbf" + base,
      with(R"("id":"dQw4w9WgXcQ","title":"Title",)", R"("title":"Title","id":"dQw4w9WgXcQ",)"),
      with("{", R"({"x":1,)"), with(R"("id":"dQw4w9WgXcQ",)", R"("id":"a","id":"b",)"),
      with(R"("title":"Title")", R"("title":null)"), with(R"("title":"Title")", R"("title":true)"),
      with(R"("is_live":false)", R"("is_live":null)"), with(R"("is_live":false)", R"("is_live":False)"),
      with(R"("is_live":false)", R"("is_live":0)"), with(R"(,"is_upcoming":false)", ""),
  };
  const char* titles[] = {R"(\/)", R"(\u00e9)", R"(\u0041\u007f)", R"(\u001F\u001f)", R"(\ud83d\ude00)", R"(\ud83d)",
                          R"(\ude00)", R"(\u00)", R"(\x41)", R"(\U0041)", "a\x01" "b", "a\x7f" "b", "\xff",
                          "\xe2\x82", R"(\)", R"(\"\\\b\f\n\r\t)"};
  for (const char* t : titles) texts.push_back(with(R"("title":"Title")", std::string(R"("title":")") + t + "\""));
  const char* durations[] = {"0", "00", "01", "-0", "-1", "1.0", "1e2", "1E2", "123456789012345678",
                             "1234567890123456789", "18446744073709551615", "18446744073709551616", "\"245\"", "+1"};
  for (const char* n : durations) texts.push_back(with(R"("duration_secs":null)", std::string(R"("duration_secs":)") + n));
  const char* times[] = {"-1", "-0", "-01", "-123456789012345678", "-9223372036854775808", "-9223372036854775809",
                         "9223372036854775807", "9223372036854775808", "- 1", "--1"};
  for (const char* n : times) texts.push_back(with(R"("published_ts":null)", std::string(R"("published_ts":)") + n));

  Disagreements d;
  size_t read = 0;
  for (const auto& t : texts) {
    auto got = parse_video_item_json(t);
    read += got.ok();
    d.compare(t, got, reference::parse_video(t));
  }
  d.expect_none(texts.size());
  EXPECT_GT(read, 10u);  // the table holds texts that read as well as texts that fail
  EXPECT_LT(read, texts.size() - 10);

  const std::string two = write_video_items_json({required_only(), every_field()});
  const std::string arrays[] = {"[]", " [ ] ", "[" + base + "]", "[" + base + ",]", "[" + base + " " + base + "]",
                                "[" + base + "," + base + "]", "[ " + base + " ]", "[,]", "[", two + " ", two + "]",
                                "[null]", "[" + base + ",1]", "{}"};
  Disagreements da;
  for (const auto& a : arrays) da.compare(a, parse_video_items_json(a), reference::parse_videos(a));
  da.expect_none(std::size(arrays));
}

TEST(StoredForm, ReadersAgreeWithTheReferenceOnEveryOneByteEditOfAStoredText) {
  // Cut short at every byte, a byte dropped, or one of these put in or over it.
  const std::string bytes = std::string("\"\\{}[],: 0-.nu") + std::string("\0\x80\xff", 3);
  auto edits_of = [&](const std::string& text, auto&& check) {
    for (size_t i = 0; i <= text.size(); ++i) {
      check(text.substr(0, i));
      if (i < text.size()) check(text.substr(0, i) + text.substr(i + 1));
      for (char b : bytes) {
        check(text.substr(0, i) + b + text.substr(i));
        if (i < text.size() && text[i] != b) check(text.substr(0, i) + b + text.substr(i + 1));
      }
    }
  };
  Disagreements d;
  VideoItem reused;
  auto check_video = [&](const std::string& t) {
    const auto want = reference::parse_video(t);
    d.compare(t, parse_video_item_json(t), want);
    Status into = parse_video_item_json_into(t, reused);
    d.compare(t, into.ok() ? Result<VideoItem>(reused) : Result<VideoItem>(into.error()), want);
  };
  edits_of(write_video_item_json(every_field()), check_video);
  edits_of(write_video_item_json(required_only()), check_video);
  Disagreements da;
  edits_of(write_video_items_json({every_field(), required_only()}),
           [&](const std::string& t) { da.compare(t, parse_video_items_json(t), reference::parse_videos(t)); });
  d.expect_none(10000);
  da.expect_none(10000);
}

}  // namespace
}  // namespace kelvarin
