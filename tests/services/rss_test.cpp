/*
 * Tests the reading of a channel's feed from XML text to video list. The parser tests run
 * parse_channel_feed over recorded feeds and over a small feed written to hit its edge cases. The
 * scanner tests call the text helpers directly: entity decoding, finding elements and attributes,
 * and turning timestamps into Unix seconds. Last, fetch_channel_feed goes through the fake server,
 * which shows the query sent and what becomes of an HTTP error.
 */
#include "api/services/Rss.h"

#include "Fixtures.h"
#include "ServiceTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

using test::FakeResponse;
using test::ServiceTest;

constexpr int64_t kFeedPublished = 1769094102;  // 2026-01-22T15:01:42+00:00, the newest entry

TEST(RssFixtures, ReadsTheRecordedFeeds) {
  ScopedSettings settings;  // English ages
  ScopedEndpoints hosts(endpoints_at("https://img.test"));
  // Two hours past the newest entry, which is what makes its age text below read "2 hours ago".
  ManualClock clock(kFeedPublished + 2 * 3600);
  for (const char* file : {"feed-kurzgesagt-2026-01.xml", "feed-kurzgesagt-2022-08.xml",
                           "feed-kurzgesagt-empty-channel-id-2022-11.xml"}) {
    SCOPED_TRACE(file);
    ChannelFeed feed =
        parse_channel_feed(test::read_fixture(std::string("innertube/rss/") + file), "UCsXVk37bltHxD1rDPwtNM8Q", clock);
    EXPECT_EQ(feed.title, "Kurzgesagt – In a Nutshell");
    ASSERT_EQ(feed.videos.size(), 15u);
    for (const auto& v : feed.videos) {
      EXPECT_EQ(v.id.size(), 11u);
      EXPECT_FALSE(v.title.empty());
      EXPECT_EQ(v.channel_name, feed.title);
      // The channel id is the one asked for, even where the feed's own id lacks "UC" or is empty.
      EXPECT_EQ(v.channel_id, "UCsXVk37bltHxD1rDPwtNM8Q");
      EXPECT_EQ(v.thumbnail, "https://img.test/vi/" + v.id + "/mqdefault.jpg");
      EXPECT_TRUE(v.views_text.has_value());
      EXPECT_TRUE(v.published_ts.has_value());
      EXPECT_FALSE(v.is_live || v.is_upcoming || v.duration_secs || v.channel_avatar);
    }
  }
  ChannelFeed recent = parse_channel_feed(test::read_fixture("innertube/rss/feed-kurzgesagt-2026-01.xml"),
                                          "UCsXVk37bltHxD1rDPwtNM8Q", clock);
  const VideoItem& first = recent.videos.front();
  EXPECT_EQ(first.id, "zg40FHOAqC0");
  EXPECT_EQ(first.title, "Jupiter Made Earth Possible");
  EXPECT_EQ(first.views_text, "1.1M views");
  EXPECT_EQ(first.published_ts, kFeedPublished);
  EXPECT_EQ(first.published_text, "2 hours ago");
  EXPECT_TRUE(first.is_short);
  EXPECT_FALSE(recent.videos[1].is_short);
  EXPECT_EQ(std::count_if(recent.videos.begin(), recent.videos.end(), [](const VideoItem& v) { return v.is_short; }), 8);
}

// Five entries go in and four come out: the first has a title but no video id and is dropped. A
// bad date or view count costs an entry only that field.
TEST(RssEntries, ReadsEachFieldAndDropsOnlyEntriesWithoutAnId) {
  ScopedSettings settings;
  ManualClock clock(1'800'000'000);
  const std::string feed = R"(<feed><title type="text">Chan &amp;amp; Co</title>
    <entry><title>Entry titles are not the channel's</title></entry>
    <entry><yt:videoId>AAAAAAAAAAA</yt:videoId><title>&amp;lt;b&amp;gt; &#x27;x&#x27; &quot;q&quot; &#39;s&apos;</title>
      <link rel="alternate" href="https://www.youtube.com/shorts/AAAAAAAAAAA"/>
      <published>2024-01-02T03:04:05+01:00</published><media:statistics views="+42"/></entry>
    <entry><yt:videoId>BBBBBBBBBBB</yt:videoId><published>yesterday</published>
      <media:statistics views="-5"/><link href="https://www.youtube.com/watch?v=BBBBBBBBBBB"/></entry>
    <entry><yt:videoId>CCCCCCCCCCC</yt:videoId><media:statistics views="4k"/></entry>
    <entry><yt:videoId>DDDDDDDDDDD</yt:videoId><media:statistics views=""/></entry>
  </feed>)";
  ChannelFeed got = parse_channel_feed(feed, "UCx", clock);
  EXPECT_EQ(got.title, "Chan &amp; Co");
  ASSERT_EQ(got.videos.size(), 4u);
  const VideoItem& a = got.videos[0];
  EXPECT_EQ(a.id, "AAAAAAAAAAA");
  // Decoded in one pass: an escaped entity stays an entity; unknown references stay as written.
  EXPECT_EQ(a.title, "&lt;b&gt; &#x27;x&#x27; \"q\" 's'");
  EXPECT_TRUE(a.is_short);
  EXPECT_EQ(a.published_ts, 1704161045);  // 02:04:05 UTC
  EXPECT_TRUE(a.published_text.has_value());
  // The leading plus of +42 is accepted and not shown. The counts -5, 4k and the empty text give
  // no view text in the loop below.
  EXPECT_EQ(a.views_text, "42 views");
  const VideoItem& b = got.videos[1];
  EXPECT_EQ(b.title, "");
  EXPECT_FALSE(b.is_short);
  // A date that cannot be read leaves both the timestamp and the age text unset, rather than an
  // age counted from zero.
  EXPECT_EQ(b.published_ts, std::nullopt);
  EXPECT_EQ(b.published_text, std::nullopt);
  for (const auto& v : got.videos) {
    if (v.id != "AAAAAAAAAAA") {
      EXPECT_EQ(v.views_text, std::nullopt) << v.id;
    }
  }

  // An id from the feed that is not a plain id used to be pasted into the thumbnail's path as it stood.
  auto odd = parse_channel_feed("<feed><entry><yt:videoId>../x?y=1#z</yt:videoId></entry></feed>", "UCx", clock);
  ASSERT_EQ(odd.videos.size(), 1u);
  // The characters / ? = # become %2F %3F %3D %23 while the dots stay, so the id remains one path
  // segment and cannot start a query or fragment.
  EXPECT_TRUE(odd.videos[0].thumbnail.ends_with("/vi/..%2Fx%3Fy%3D1%23z/mqdefault.jpg")) << odd.videos[0].thumbnail;

  // A feed with a title and no entries is still a result; text with no feed in it gives an empty
  // ChannelFeed, not a failure.
  EXPECT_EQ(parse_channel_feed("<feed><title>Only</title></feed>", "UCx", clock), (ChannelFeed{"Only", {}}));
  EXPECT_EQ(parse_channel_feed("<html>not a feed</html>", "UCx", clock), ChannelFeed{});
  // The channel title comes only from before the first entry.
  EXPECT_EQ(parse_channel_feed("<feed><entry><yt:videoId>E</yt:videoId><title>t</title></entry></feed>", "UCx", clock)
                .title,
            "");
}

TEST(RssScanner, EntitiesElementsAndAttributes) {
  const std::pair<const char*, const char*> entities[] = {
      {"&amp;lt;", "&lt;"},  // Bug: replacing "&amp;" first turned this into "<".
      {"&amp;amp;", "&amp;"},
      {"&lt;&gt;&quot;&#39;&apos;&amp;", "<>\"''&"},
      {"&#x27; &nbsp; & &amp", "&#x27; &nbsp; & &amp"},
  };
  for (const auto& [in, want] : entities) {
    SCOPED_TRACE(in);
    // One pass over &amp;lt; turns &amp; into & and moves on past it, so the lt; that follows is
    // not joined to the new ampersand.
    EXPECT_EQ(unescape_html_entities(in), want);
  }
  EXPECT_EQ(xml_element_text(R"(<title type="text">T &amp; U</title>)", "title"), "T & U");
  EXPECT_EQ(xml_element_text("<title</title>>", "title"), std::nullopt);  // closing before the start tag ends
  EXPECT_EQ(xml_element_text("</title><title>x", "title"), std::nullopt);
  EXPECT_EQ(xml_element_text("<title", "title"), std::nullopt);
  // An element that is present but empty gives an empty string, while nullopt means that no
  // complete element was found.
  EXPECT_EQ(xml_element_text("<title></title>", "title"), "");
  EXPECT_EQ(xml_attribute(R"(<link rel="a" href="h&amp;1">)", "link", "href"), "h&1");
  EXPECT_EQ(xml_attribute(R"(<link rel="a">)", "link", "href"), std::nullopt);
  EXPECT_EQ(xml_attribute(R"(<link href="unterminated>)", "link", "href"), std::nullopt);
  // The search for an attribute ends with its tag, so text after the > that looks like an
  // attribute is not picked up.
  EXPECT_EQ(xml_attribute(R"(<link rel="a"> href="outside")", "link", "href"), std::nullopt);
}

TEST(RssScanner, ParsesRfc3339Times) {
  // The first four name one instant. The offset is subtracted: 03:04:05+01:00 is 02:04:05 UTC, and
  // 21:34:05-04:30 plus four and a half hours is 02:04:05 on the next day. Fractions are dropped,
  // and a time before 1970 is negative. 2000 is a leap year but 2023 is not, so only one of the
  // two 29 February dates is accepted.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"2024-01-02T03:04:05+01:00", 1704161045},
      {"2024-01-02T02:04:05Z", 1704161045},
      {"2024-01-02t02:04:05.123456z", 1704161045},
      {"2024-01-01T21:34:05-04:30", 1704161045},
      {"2000-02-29T23:59:59+00:00", 951868799},
      {"1969-12-31T23:00:00Z", -3600},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-01-02T24:00:00Z", std::nullopt},
      {"2024-01-02T03:04:05", std::nullopt},  // no offset
      {"2024-01-02T03:04:05+0100", std::nullopt},
      {"2024-01-02T03:04:05.Z", std::nullopt},
      {"2024-01-02T03:04:05Z ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(parse_rfc3339_seconds(in), want);
  }
}

class RssFetchTest : public ServiceTest {};

TEST_F(RssFetchTest, FetchesTheFeedOfTheChannelFromTheWebHost) {
  server.on("GET", "/feeds/videos.xml",
            FakeResponse{200, test::read_fixture("innertube/rss/feed-kurzgesagt-2026-01.xml"), "application/atom+xml"});
  auto got = fetch_channel_feed("UCsXVk37bltHxD1rDPwtNM8Q");
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(got->videos.size(), 15u);
  EXPECT_EQ(server.requests().at(0).query, "channel_id=UCsXVk37bltHxD1rDPwtNM8Q");

  // An id cannot smuggle further query parameters in.
  ASSERT_TRUE(fetch_channel_feed("UC1&user=x").ok());
  // Left raw, the & would end channel_id and add a user parameter; encoded, it stays part of the
  // value. The canned answer is matched by path, so it serves this second fetch as well.
  EXPECT_EQ(server.requests().back().query, "channel_id=UC1%26user%3Dx");
}

TEST_F(RssFetchTest, ADeadFeedIsTheHttpError) {
  server.on("GET", "/feeds/videos.xml",
            FakeResponse{404, test::read_fixture("innertube/rss/error-feed-not-found-404-2026-01.html"), "text/html"});
  // The 404 comes with an HTML page. The status has to be checked before parsing, because text
  // that is not a feed parses to an empty ChannelFeed and a dead channel would look like one
  // without videos.
  auto got = fetch_channel_feed("UCTGjY2I-ZUGnwVoWAGRd7XQ");
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(got.error().to_string().starts_with("HTTP 404 for ")) << got.error().to_string();
}

}  // namespace
}  // namespace kelvarin
