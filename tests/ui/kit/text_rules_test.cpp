// The kit's text rules: error sentences, link opening, content filters, counts, list helpers and
// the bound on a shown line.
#include "UiHarness.h"

#include "core/Utf8.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/AvatarInitial.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/Kit.h"
#include "ui/kit/ListHelpers.h"
#include "ui/kit/TextBounds.h"
#include "ui/kit/Toasts.h"
#include "ui/shell/DownloadRows.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
#include <vector>

namespace kelvarin::ui {
namespace {

TEST(FriendlyError, Sentences) {
  const std::string long_line(161, 'x');
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"HTTP 404 for https://www.youtube.com/x", "This page isn't available."},
      {"HTTP 429 for u", "YouTube is rate limiting requests. Try again in a minute."},
      {"HTTP 418 for u", "YouTube rejected the request (HTTP 418)."},
      {"GET u: HTTP 503 for u", "YouTube had a problem (HTTP 503). Try again."},
      {"http +500 x", "YouTube had a problem (HTTP 500). Try again."},
      {"HTTP 302 for u", "HTTP 302 for u"},            // below 400: falls through
      {"http 12a went wrong", "http 12a went wrong"},  // no status
      {"HTTP 500 for u: operation timed out", "YouTube had a problem (HTTP 500). Try again."},
      {"GET u: Connection refused", "Couldn't reach YouTube. Check your connection."},
      {"Could not resolve host", "Couldn't reach YouTube. Check your connection."},
      {"This live event will begin in 3 hours", "This hasn't started yet."},
      {"Join this channel to get access", "This video is for channel members only."},
      {"yt-dlp: ERROR: Private video. Sign in", "This video is private."},
      {"This recording is not available.", "This live stream has ended and its recording isn't available."},
      {"Android VR: the client said no\nsecond line", "the client said no"},
      {"  visionOS: Android VR: both go  \r\nmore", "both go"},
      {"Innertube: visionOS: second stays", "visionOS: second stays"},
      {long_line, std::string(160, 'x') + "\u2026"},
      {std::string(160, 'y'), std::string(160, 'y')},
      {std::string(170, 'y').replace(0, 2, "\u00e9"), ""},  // replaced below: counted in characters
      {"", ""},
  };
  for (const auto& c : cases) {
    if (c.in.starts_with("\u00e9")) {
      const std::string out = friendly_error_text(c.in);
      EXPECT_TRUE(out.ends_with("\u2026"));
      EXPECT_EQ(out.size(), 2 + 159 + 3u);
      continue;
    }
    EXPECT_EQ(friendly_error_text(c.in), c.out) << c.in;
  }
}

// A failed download showed yt-dlp's raw line: each reason it can have reads as a sentence, whatever
// said it (yt-dlp, the built-in download, the file system of either system).
TEST(DownloadFailure, EachReasonReadsAsASentence) {
  const std::string disk = "The file could not be saved: the disk is full or the download folder cannot be written to.";
  const std::string blocked = "YouTube blocked the download. Try again later or turn on \"Use IPv4 only\" in Settings.";
  const std::string unavailable = "This video isn't available for download.";
  const std::string offline = "Couldn't reach YouTube. Check your connection.";
  const std::pair<std::string, std::string> cases[] = {
      {"ERROR: unable to open for writing: [Errno 28] No space left on device", disk},
      {"write /home/me/Downloads/Kelvarin/Clip [abcdefghijk].mp4.1f2e.part: No space left on device", disk},
      {"create /media/ro/Clip [abcdefghijk].mp4.1f2e.part: Read-only file system", disk},
      {"Permission denied", disk},
      {"There is not enough space on the disk.", disk},
      {"ERROR: [Errno 13] Permission denied: 'C:\\Users\\me\\Downloads\\x.part'", disk},
      {"HTTP 403", blocked},
      {"ERROR: unable to download video data: HTTP Error 403: Forbidden", blocked},
      {"ERROR: unable to download video data: HTTP Error 429: Too Many Requests", blocked},
      {"YouTube asked for a bot check. Turn on \"Use IPv4 only\" in Settings \u2192 Network, or update yt-dlp.",
       blocked},
      {"[youtube] abcdefghijk: Sign in to confirm you\u2019re not a bot", blocked},
      {"HTTP 404", unavailable},
      {"ERROR: [youtube] abcdefghijk: Video unavailable. This video has been removed by the uploader", unavailable},
      {"ERROR: [youtube] abcdefghijk: Private video. Sign in if you've been granted access to this video", unavailable},
      {"Sign in to confirm your age. This video may be inappropriate for some users.", unavailable},
      {"Join this channel to get access to members-only content like this video", unavailable},
      {"ERROR: [youtube] abcdefghijk: Unable to download API page: <urlopen error [Errno -3] Temporary failure in "
       "name resolution>",
       offline},
      {"GET https://rr3.googlevideo.com/videoplayback?x=1: Couldn't connect to server", offline},
      {"no data received for 30.0 s", offline},
      // Anything else reads as the kit's sentence of it.
      {"no combined stream (install yt-dlp for high quality downloads)",
       "no combined stream (install yt-dlp for high quality downloads)"},
      {"HTTP 503", "YouTube had a problem (HTTP 503). Try again."},
      {"yt-dlp failed", "yt-dlp failed"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(download_failure_text(in), out) << in;
}

// Regression: a SponsorBlock or GitHub request that failed read "Couldn't reach YouTube".
TEST(FriendlyError, TheServiceThatFailedIsNamed) {
  struct Case {
    std::string_view service, in, out;
  } cases[] = {
      {"SponsorBlock", "GET u: Connection refused", "Couldn't reach SponsorBlock. Check your connection."},
      {"SponsorBlock", "GET http://127.0.0.1:9/api/userInfo", "Couldn't reach SponsorBlock. Check your connection."},
      {"SponsorBlock", "HTTP 429 for u", "SponsorBlock is rate limiting requests. Try again in a minute."},
      {"GitHub", "HTTP 403 for u", "GitHub rejected the request (HTTP 403)."},
      {"GitHub", "HTTP 502 for u", "GitHub had a problem (HTTP 502). Try again."},
      {"GitHub", "HTTP 404 for u", "This page isn't available."},
      {"GitHub", "unexpected reply from GitHub", "unexpected reply from GitHub"},
      {"YouTube", "Could not resolve host", "Couldn't reach YouTube. Check your connection."},
  };
  for (const auto& c : cases) EXPECT_EQ(friendly_error_text(c.in, c.service), c.out) << c.in;
  EXPECT_EQ(friendly_error_text("Could not resolve host"), "Couldn't reach YouTube. Check your connection.");

  test::ScopedSettingsWith german(AppLanguage::De);
  EXPECT_EQ(friendly_error_text("GET u: Connection refused", "SponsorBlock"),
            "SponsorBlock ist nicht erreichbar. Prüfe deine Verbindung.");
}

// Regression: a failure's own message was its request line ("POST http://…/browse?prettyPrint=false"),
// and that line was what the page showed.
TEST(FriendlyError, ARequestLineIsNeverTheSentence) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"POST http://127.0.0.1:9/youtubei/v1/browse?prettyPrint=false",
       "Couldn't reach YouTube. Check your connection."},
      {"GET https://i.ytimg.com/vi/x/hq.jpg", "Couldn't reach YouTube. Check your connection."},
      {"POST https://www.youtube.com/youtubei/v1/next?prettyPrint=false: the answer was cut off",
       "the answer was cut off"},
      {"Innertube: POST https://www.youtube.com/youtubei/v1/player: too large", "too large"},
      {"GET requests are refused here", "GET requests are refused here"},  // no address: a plain sentence
  };
  for (const auto& c : cases) EXPECT_EQ(friendly_error_text(c.in), c.out) << c.in;
}

// Regression: a right-to-left override in an error's reason turned the rest of the sentence it was
// shown in, and isolated, it still turned the reason itself around ("elbaliavanu si oediv sihT").
// The direction controls of outside text are dropped; right-to-left letters are isolated.
TEST(FriendlyError, AnOutsideReasonKeepsItsDirectionToItself) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain reason", "plain reason"},
      {"\u202EThis video is unavailable", "This video is unavailable"},
      {"Video \u202Edesrever\u202C ok", "Video desrever ok"},
      {"no end \u202E", "no end"},
      {"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069all of them", "all of them"},
      {"\u05D0\u05D1 reason", "\u2068\u05D0\u05D1 reason\u2069"},
      {"\u202E\u05D0\u05D1 reason", "\u2068\u05D0\u05D1 reason\u2069"},
      {"marks \u200E\u200F stay", "\u2068marks \u200E\u200F stay\u2069"},
      {"accents \u00E9\u00E8 stay", "accents \u00E9\u00E8 stay"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(friendly_error_text(in), out) << in;
  const std::string cut = friendly_error_text("\u202E" + std::string(200, 'x'));
  EXPECT_EQ(cut, std::string(160, 'x') + "\u2026");
}

// Regression: a megabyte of title, a run of joined emoji or thousands of combining marks went whole
// to the text items, which shape all of it however little shows.
TEST(TextBounds, ALineIsCutToThreeHundredCharacters) {
  const std::string e_acute = "\u00e9";
  std::string accents;
  for (int i = 0; i < 301; ++i) accents += e_acute;
  std::string marks = "a";
  for (int i = 0; i < 10'000; ++i) marks += "\u0301";
  std::string family;
  while (family.size() < (1u << 20)) family += "\U0001F469\u200D\U0001F467";
  struct Case {
    std::string in;
    size_t kept;  // characters before the ellipsis; none: unchanged
    bool cut;
  } cases[] = {
      {"plain", 5, false},
      {std::string(300, 'x'), 300, false},
      {std::string(301, 'x'), 300, true},
      {accents, 300, true},                          // characters, not bytes
      {marks, 1 + kMarksPerCharacter, true},         // one letter, its first marks
      {family, 300, true},                           // cut inside a joined sequence
      {std::string(299, 'x') + "   yy", 299, true},  // white space before the cut goes
  };
  for (const auto& c : cases) {
    const std::string out = bounded_line(c.in);
    size_t count = 0;
    for (size_t i = 0; i < out.size(); ++count) next_code_point(out, i);
    EXPECT_EQ(out.ends_with("\u2026"), c.cut) << c.in.substr(0, 20);
    EXPECT_EQ(count, c.kept + (c.cut ? 1 : 0)) << c.in.substr(0, 20);
    if (!c.cut) {
      EXPECT_EQ(out, c.in);
    }
  }
  EXPECT_EQ(shown_line("caf\u00e9"), QStringLiteral("caf\u00e9"));
}

// Regression: a letter under thousands of combining marks drew a column of them over the page.
TEST(TextBounds, ACharacterKeepsItsFirstEightMarks) {
  auto marks = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\u0301";
    return out;
  };
  const struct {
    std::string in, want;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"cafe\u0301 \u1EC7 e\u0323\u0302", "cafe\u0301 \u1EC7 e\u0323\u0302"},  // accents, stacked vowels
      {"1\uFE0F\u20E3 \U0001F469\u200D\U0001F467", "1\uFE0F\u20E3 \U0001F469\u200D\U0001F467"},  // keycap, joiner
      {"a" + marks(8), "a" + marks(8)},
      {"a" + marks(10'000) + "b" + marks(9) + "c", "a" + marks(8) + "b" + marks(8) + "c"},
      {marks(12), marks(8)},  // marks with no letter before them
  };
  for (const auto& c : cases) EXPECT_EQ(capped_marks(c.in), c.want) << c.in.substr(0, 30);
}

TEST(FriendlyError, SentencesAreTranslatedButTheFirstLineIsNot) {
  test::ScopedSettingsWith scoped(AppLanguage::De);
  EXPECT_NE(friendly_error_text("HTTP 404 for u"), "This page isn't available.");
  EXPECT_EQ(friendly_error_text("something odd"), "something odd");
}

// Links with control characters (not only white space) reached the system's opener.
TEST(OpenExternal, OnlyCleanWebAddresses) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c", true},
      {"  HTTPS://EXAMPLE.COM/Path  ", true},
      {"http://example.com", true},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com/\u00a0x", false},
      {"https://example.com/\x01x", false},
      {"https://example.com/\x7fx", false},
      {"https://example.com/\u0085x", false},
      {"https://example.com/\u009bx", false},
      {"https://example.com/\ttab", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(external_url_allowed(c.url), c.allowed) << c.url;
}

TEST(CopyLink, PutsTheTextOnTheClipboardAndSaysSo) {
  test::UiHarness h;
  copy_link_to_clipboard(*h.kit().toasts(), "dQw4w9WgXcQ");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("dQw4w9WgXcQ"));
  ASSERT_EQ(h.kit().toasts()->count(), 1);
  EXPECT_EQ(h.kit().toasts()->list().list()[0].message, "Link copied to clipboard");
}

TEST(ContentFilter, WhatIsHidden) {
  VideoItem v;
  v.title = "Live music Straße";
  v.channel_id = "UCabc";
  FilterRules s;
  EXPECT_FALSE(is_blocked_video(v, s));
  v.is_short = true;
  s.hide_shorts = true;
  EXPECT_TRUE(is_blocked_video(v, s));
  v.is_short = false;
  v.is_live = true;
  EXPECT_FALSE(is_blocked_video(v, s));
  s.hide_live = true;
  EXPECT_TRUE(is_blocked_video(v, s));
  v.is_live = false;
  v.is_upcoming = true;
  EXPECT_FALSE(is_blocked_video(v, s));
  s.hide_upcoming = true;
  EXPECT_TRUE(is_blocked_video(v, s));
  v.is_upcoming = false;
  s.blocked_channels = {{"UCABC", "Other case"}};
  EXPECT_FALSE(is_blocked_video(v, s));
  s.blocked_channels = {{"UCabc", "x"}};
  EXPECT_TRUE(is_blocked_video(v, s));
  s.blocked_channels.clear();
  s.blocked_keywords = {"   "};
  EXPECT_FALSE(is_blocked_video(v, s));
  s.blocked_keywords = {"  MUSIC  "};
  EXPECT_TRUE(is_blocked_video(v, s));
  s.blocked_keywords = {"STRASSE"};  // full lower-casing of both sides, not a fold
  EXPECT_FALSE(is_blocked_video(v, s));
  s.blocked_keywords = {"STRAßE"};
  EXPECT_TRUE(is_blocked_video(v, s));
  VideoItem no_channel;
  no_channel.title = "x";
  s.blocked_keywords.clear();
  s.blocked_channels = {{"", "empty id"}};
  EXPECT_FALSE(is_blocked_video(no_channel, s));
}

TEST(ContentFilter, TheRulesAreTheSnapshotsFilterFields) {
  EXPECT_EQ(filter_rules_of(*default_settings_snapshot()), FilterRules{});
  // Each key of the snapshot reaches its own rule and no other.
  struct Case {
    const char* keys;
    std::function<void(FilterRules&)> expect;
  };
  const std::vector<Case> cases = {
      {R"({"hide_shorts": true})", [](FilterRules& r) { r.hide_shorts = true; }},
      {R"({"hide_live": true})", [](FilterRules& r) { r.hide_live = true; }},
      {R"({"hide_upcoming": true})", [](FilterRules& r) { r.hide_upcoming = true; }},
      {R"({"hide_watched_in_feed": true})", [](FilterRules& r) { r.hide_watched_in_feed = true; }},
      {R"({"blocked_keywords": ["a", " B "]})",
       [](FilterRules& r) {
         r.blocked_keywords = {"a", " B "};
       }},
      {R"({"blocked_channels": [["UCa", "A"], ["UCb", "B"]]})",
       [](FilterRules& r) {
         r.blocked_channels = {{"UCa", "A"}, {"UCb", "B"}};
       }},
      // Keys beside the filters change nothing.
      {R"({"hide_comments": true})", [](FilterRules&) {}},
      {R"({"hide_explore": true})", [](FilterRules&) {}},
  };
  for (const auto& c : cases) {
    FilterRules expected;
    c.expect(expected);
    EXPECT_EQ(filter_rules_of(*test::settings_with(c.keys)), expected) << c.keys;
  }
}

TEST(ContentFilter, GroupedCounts) {
  EXPECT_EQ(format_count_grouped(0), "0");
  EXPECT_EQ(format_count_grouped(999), "999");
  EXPECT_EQ(format_count_grouped(1000), "1,000");
  EXPECT_EQ(format_count_grouped(12345), "12,345");
  EXPECT_EQ(format_count_grouped(999999), "999,999");
  EXPECT_EQ(format_count_grouped(1000000), "1M");
}

// Regression: comment authors' avatars showed "@", the first character of their handles.
TEST(Avatar, InitialIsTheFirstCharacterInUpperCaseAfterAHandlesAt) {
  struct Case {
    const char* name;
    const char* initial;
  };
  const Case cases[] = {
      {"élan", "É"},
      {"ßtrasse", "SS"},  // the full upper-case mapping
      {"", "?"},
      {"\xF0\x9D\x90\x80x", "\xF0\x9D\x90\x80"},  // a letter outside the 16-bit range, whole
      {"@abc", "A"},
      {"@", "?"},
      {"@@twice", "@"},  // only the handle's own "@" goes
      {"abc@", "A"},
      {"@ärger", "Ä"},
      {"@\xC3\xA9"
       "cole",
       "\xC3\x89"},  // é as one code point
      {"e\xCC\x81"
       "cole",
       "E\xCC\x81"},                                  // e + combining acute: the accent stays
      {"@\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},  // 日本: one CJK character, three bytes
      {"\xF0\x9F\x8E\xB8 fan", "\xF0\x9F\x8E\xB8"},   // 🎸
      {"@\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},  // 👍🏽 with its tone
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAx", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},  // 🇩🇪: both halves
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 family",                     // 👨‍👩: joined emoji
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"},
      {"\xFF"
       "bad",
       "\xEF\xBF\xBD"},  // a bad byte reads as one replacement character
  };
  for (const auto& c : cases) EXPECT_EQ(avatar_initial(c.name), c.initial) << c.name;
  // The view reads it through the Kit singleton.
  EXPECT_EQ(Kit::initial(QStringLiteral("@someone")), QStringLiteral("S"));
}

TEST(ListHelpers, ChannelTabsAndFilters) {
  std::vector<ChannelTab> tabs;
  for (const char* key : {"videos", "Videos", "shorts", "live", "playlists"}) tabs.push_back({key, key, {}, false});
  FilterRules s;
  auto keys = [](const std::vector<ChannelTab>& t) {
    std::vector<std::string> out;
    for (const auto& x : t) out.push_back(x.key);
    return out;
  };
  EXPECT_EQ(keys(collect_channel_items(tabs, s)), (std::vector<std::string>{"videos", "shorts", "playlists"}));
  s.hide_shorts = true;
  EXPECT_EQ(keys(collect_channel_items(tabs, s)), (std::vector<std::string>{"videos", "playlists"}));

  EXPECT_EQ(filter_history_by_query({"LOFI Beats", "news"}, "lofi"), std::vector<std::string>{"LOFI Beats"});
  EXPECT_EQ(filter_history_by_query({"LOFI Beats"}, "LOFI").size(), 0u);  // the caller lower-cases the query

  // A history entry recorded without its length (opened by a link) takes the one kept with its progress,
  // on the History page and the library's shelf alike; a length of its own stays.
  std::vector<HistoryEntry> entries(2);
  entries[0].duration = 754.6;
  entries[1].video.duration_text = "3:00";
  entries[1].duration = 754;
  const auto videos = history_rows_into_videos(entries);
  EXPECT_EQ(videos[0].duration_text, "12:34");
  EXPECT_EQ(videos[0].duration_secs, 754u);
  EXPECT_EQ(videos[1].duration_text, "3:00");

  std::vector<PlaylistItem> lists(3);
  lists[0].id = "LL";
  lists[1].id = "LLx";
  lists[2].id = "ll";
  EXPECT_EQ(drop_liked_videos_playlist(lists).size(), 2u);

  SbActionMap actions{{"sponsor", "skip"}, {"intro", "Off"}, {"outro", "off"}};
  auto enabled = collect_map_values(actions);
  std::sort(enabled.begin(), enabled.end());
  EXPECT_EQ(enabled, (std::vector<std::string>{"intro", "sponsor"}));
}

std::vector<VideoItem> videos(std::initializer_list<const char*> ids) {
  std::vector<VideoItem> out;
  for (const char* id : ids) {
    VideoItem v;
    v.id = id;
    v.title = id;
    out.push_back(v);
  }
  return out;
}

TEST(ListHelpers, QueueExtensionAndPlaylistOrder) {
  auto list = videos({"a", "b", "c", "d"});
  auto ids = [](const std::vector<VideoItem>& v) {
    std::vector<std::string> out;
    for (const auto& x : v) out.push_back(x.id);
    return out;
  };
  EXPECT_EQ(ids(collect_filtered_videos(list, "b", {"d"})), std::vector<std::string>{"c"});
  EXPECT_TRUE(collect_filtered_videos(list, "d", {}).empty());
  EXPECT_TRUE(collect_filtered_videos(list, "zz", {}).empty());

  auto entries = matching_playlist_entries(videos({"Beta", "alpha", "ALPHA", "gamma"}), "alp");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, 1u);
  EXPECT_EQ(entries[1].first, 2u);
  auto all = matching_playlist_entries(videos({"b", "a", "A"}), "");
  all[0].second.duration_secs = 5;
  all[1].second.duration_secs = 0;
  sort_playlist_entries(all, 1);  // by title: "a" and "A" keep their order
  EXPECT_EQ(all[0].second.id, "a");
  EXPECT_EQ(all[1].second.id, "A");
  sort_playlist_entries(all, 3);  // shortest first: the one without a duration last
  EXPECT_EQ(all[0].second.id, "a");
  EXPECT_EQ(all[2].second.id, "A");
  sort_playlist_entries(all, 2);  // longest first: no duration ties with 0
  EXPECT_EQ(all[0].second.id, "b");
  EXPECT_EQ(all[1].second.id, "a");
  EXPECT_EQ(all[2].second.id, "A");

  std::vector<shell::DownloadEntry> downloads(3);
  downloads[0].state = shell::DownloadState::Done;
  downloads[1].state = shell::DownloadState::Running;
  downloads[2].state = shell::DownloadState::Cancelled;
  EXPECT_EQ(shell::active_downloads(downloads).size(), 1u);
  downloads[1].state = shell::DownloadState::Failed;
  EXPECT_TRUE(shell::active_downloads(downloads).empty());
}

}  // namespace
}  // namespace kelvarin::ui
