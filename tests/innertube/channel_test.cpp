// Channel pages: every recorded channel answer, then the reading rules on small answers.

#include "api/innertube/Channel.h"

#include <set>

#include "InnerTubeTestSupport.h"

namespace kelvarin {
namespace {

using test::json;
using test::ResponseKind;

// The default id is one that no test answer contains, so a check can tell an id taken from the
// page from the requested one used as a fall-back.
ChannelInfo read(const std::string& answer, std::string_view id = "UCrequested") {
  auto doc = json(answer);
  return read_channel_page(id, doc.root());
}

TEST(ChannelRecorded, EveryChannelPageGivesItsNameTabsAndItems) {
  for (const auto& recorded : test::recorded_of({ResponseKind::Channel})) {
    SCOPED_TRACE(recorded.relative);
    auto doc = test::load_json(recorded.path);
    ChannelInfo info = read_channel_page("UCrequested", doc.root());
    if (!doc.root().at_pointer("/metadata/channelMetadataRenderer")) {
      // A terminated channel: alerts and a bare header only.
      EXPECT_EQ(info.channel.id, "UCrequested");
      EXPECT_TRUE(info.channel.name.empty());
      EXPECT_TRUE(info.tabs.empty());
      EXPECT_TRUE(info.page.items.empty());
      continue;
    }
    EXPECT_FALSE(info.channel.name.empty());
    // A channel id is "UC" followed by 22 more characters. The requested id here is shorter, so
    // this also proves that the id came from the page's metadata.
    EXPECT_TRUE(info.channel.id.starts_with("UC") && info.channel.id.size() == 24) << info.channel.id;
    EXPECT_TRUE(info.channel.avatar && info.channel.handle && info.channel.subscribers_text);
    EXPECT_TRUE(info.channel.handle->starts_with("@"));
    EXPECT_TRUE(info.banner);

    // A failed ASSERT leaves the whole test, not just this round of the loop, so the recordings
    // after it go unchecked until it is fixed.
    ASSERT_FALSE(info.tabs.empty());
    std::set<std::string> keys;
    size_t selected = 0;
    for (const ChannelTab& tab : info.tabs) {
      EXPECT_FALSE(tab.title.empty());
      // insert() reports false for a key already in the set. Keys have to be unique within a
      // channel, as a tab is looked up by its key.
      EXPECT_TRUE(keys.insert(tab.key).second) << "two tabs with the key " << tab.key;
      // The flag adds 0 or 1, so the sum is the number of selected tabs, which must be exactly
      // one.
      selected += tab.selected;
    }
    EXPECT_EQ(selected, 1u);
    EXPECT_TRUE(keys.count("videos") && keys.count("featured"));

    EXPECT_FALSE(info.page.items.empty());
    EXPECT_TRUE(info.page.continuation);
    for (const Item& item : info.page.items) {
      if (const VideoItem* video = as_video(item)) {
        EXPECT_TRUE(test::is_video_id(video->id)) << video->id;
        // Videos in a channel's tab need not name their channel; the reader then lends them the id
        // it found for the page, not the requested one.
        EXPECT_EQ(video->channel_id, info.channel.id);
        EXPECT_FALSE(video->channel_name.empty());
      }
    }
  }
}

TEST(ChannelRecorded, TheVideosTabIsOpenedWithTheWebClientsOwnSelector) {
  // Regression: the Videos tab was requested with "JpH4iNIbt9MuCjINWknF", which does not select a tab;
  // the web client's Videos tab carries "EgZ2aWRlb3PyBgQKAjoA".
  auto doc = test::load_json(test::fixture_path("innertube/browse/channel-home-kurzgesagt-2026-01.json"));
  ChannelInfo info = read_channel_page("UCsXVk37bltHxD1rDPwtNM8Q", doc.root());
  auto videos = std::find_if(info.tabs.begin(), info.tabs.end(), [](const ChannelTab& t) { return t.key == "videos"; });
  ASSERT_NE(videos, info.tabs.end());
  EXPECT_EQ(videos->params, std::string(kChannelVideosParams));
  // The fixture is named after the home page, yet Videos is its selected tab. The 30 items checked
  // below are therefore that tab's content.
  EXPECT_TRUE(videos->selected);

  EXPECT_EQ(info.channel.name, "Kurzgesagt – In a Nutshell");
  EXPECT_EQ(info.channel.handle, "@kurzgesagt");
  EXPECT_EQ(info.channel.subscribers_text, "25m subscribers");
  EXPECT_EQ(info.channel.video_count_text, "337 videos");
  EXPECT_EQ(info.page.items.size(), 30u);
}

// A channel answer with the metadata, page header and tabs given (each a JSON value or empty).
std::string channel_answer(const std::string& metadata, const std::string& header, const std::string& tabs = "") {
  std::string text = "{";
  // The separator stays empty until a first part has been written, so any mix of empty and given
  // parts still makes valid JSON.
  std::string sep;
  if (!metadata.empty()) {
    text += R"("metadata":{"channelMetadataRenderer":)" + metadata + "}";
    sep = ",";
  }
  if (!header.empty()) {
    text += sep + R"("header":)" + header;
    sep = ",";
  }
  // Nothing follows the tabs, so the separator is not updated after them.
  if (!tabs.empty()) text += sep + R"("contents":{"twoColumnBrowseResultsRenderer":{"tabs":)" + tabs + "}}";
  return text + "}";
}

// The view is inserted as it is and must be a complete JSON object, braces included.
std::string page_header(const std::string& view) {
  return R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":)" + view + "}}}";
}

// Gives a bare "metadata" member without outer braces, so callers wrap it in "{" and "}" and could
// place other members beside it. The parts are not escaped and must not contain quotes.
std::string rows(std::initializer_list<const char*> parts) {
  std::string text = R"("metadata":{"contentMetadataViewModel":{"metadataRows":[{"metadataParts":[)";
  std::string sep;
  for (const char* part : parts) {
    text += sep + R"({"text":{"content":")" + part + R"("}})";
    sep = ",";
  }
  // The closing text adds a second row without any parts, so each test using this also checks that
  // the reader passes over such a row.
  return text + "]},{\"other\":1}]}}";
}

TEST(ChannelReading, HeaderRowsGiveHandleSubscribersAndVideos) {
  // The handle appears twice with different values, and the header's "@othername" has to win over
  // the "@somename" of the address. "Joined 2014" fits none of the three fields and must be
  // ignored.
  ChannelInfo info = read(
      channel_answer(R"({"title":"Name","vanityChannelUrl":"http://www.youtube.com/@somename","externalId":"UCreal"})",
                     page_header("{" + rows({"@othername", "1.5M subscribers", "320 videos", "Joined 2014"}) + "}")));
  EXPECT_EQ(info.channel.id, "UCreal");
  EXPECT_EQ(info.channel.name, "Name");
  EXPECT_EQ(info.channel.handle, "@othername");
  EXPECT_EQ(info.channel.subscribers_text, "1.5M subscribers");
  EXPECT_EQ(info.channel.video_count_text, "320 videos");

  // The second part holds both words. It is taken as the subscriber text, replacing "12
  // Subscribers", and is not used as the video count as well, which stays unset.
  ChannelInfo capital =
      read(channel_answer("", page_header("{" + rows({"12 Subscribers", "subscriber videos"}) + "}")));
  EXPECT_EQ(capital.channel.subscribers_text, "subscriber videos") << "a later part wins; subscribers before videos";
  EXPECT_FALSE(capital.channel.video_count_text);

  // An address ending in a slash gives a handle that is present but empty. An unset optional would
  // not compare equal to "", so this tells the two apart.
  EXPECT_EQ(read(channel_answer(R"({"vanityChannelUrl":"http://www.youtube.com/@x/"})", "")).channel.handle, "");
}

TEST(ChannelReading, MetadataComesFirstAndTheHeaderFillsGaps) {
  const std::string avatar = R"({"thumbnails":[{"url":"https://yt3.ggpht.com/meta=s900","width":900,"height":900}]})";
  const std::string header_view = R"({"title":{"dynamicTextViewModel":{"text":{"content":"Header name"}}},
    "image":{"decoratedAvatarViewModel":{"avatar":{"avatarViewModel":{"image":{"sources":[{"url":"https://yt3.ggpht.com/head=s176","width":176,"height":176}]}}}}},
    "banner":{"imageBannerViewModel":{"image":{"sources":[{"url":"https://yt3.ggpht.com/banner","width":2560,"height":424}]}}}})";
  ChannelInfo kept = read(channel_answer(R"({"title":"Meta name","avatar":)" + avatar + "}", page_header(header_view)));
  EXPECT_EQ(kept.channel.name, "Meta name");
  // The size in the address is changed from s900 to s240, while the smaller s176 of the header in
  // the second half of the test is kept as it is.
  EXPECT_EQ(kept.channel.avatar, "https://yt3.ggpht.com/meta=s240");
  // The banner comes from the header even when name and avatar were taken from the metadata: each
  // field is filled on its own.
  EXPECT_EQ(kept.banner, "https://yt3.ggpht.com/banner");

  // An empty title counts as missing, so the header's name is used just as if the metadata had
  // none.
  ChannelInfo filled = read(channel_answer(R"({"title":""})", page_header(header_view)));
  EXPECT_EQ(filled.channel.name, "Header name");
  EXPECT_EQ(filled.channel.avatar, "https://yt3.ggpht.com/head=s176");
}

TEST(ChannelReading, TheOlderHeaderIsReadOnlyWithoutAPageHeader) {
  const std::string old_header = R"("c4TabbedHeaderRenderer":{"subscriberCountText":{"simpleText":"9 subscribers"},
    "banner":{"thumbnails":[{"url":"https://yt3.ggpht.com/old","width":1060,"height":175}]}})";
  ChannelInfo old = read(channel_answer("", "{" + old_header + "}"));
  EXPECT_EQ(old.channel.subscribers_text, "9 subscribers");
  EXPECT_EQ(old.banner, "https://yt3.ggpht.com/old");

  // The mere presence of a page header shuts out the older one, even if it is empty. The two are
  // not merged, so subscribers and banner stay unset.
  ChannelInfo both =
      read(channel_answer("", R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{}}},)" + old_header + "}"));
  EXPECT_FALSE(both.channel.subscribers_text);
  EXPECT_FALSE(both.banner);
}

TEST(ChannelReading, TabKeysComeFromTheAddressElseTheTitle) {
  struct Case {
    std::optional<std::string> url;
    std::string title;
    std::string key;
  };
  // The key is the last part of the path, without its query and in lower case:
  // "/@somename/shorts?view=0" gives "shorts". An address that stops at the channel, such as
  // "/@somename" or "/channel/UCxyz", has no tab part, so the title decides: "Home" becomes
  // "featured" and "Live" becomes "streams". A single part without "@", as in "/x", does count as
  // a tab.
  const std::vector<Case> cases = {
      {"/@somename/videos", "Videos", "videos"},
      {"/@somename/shorts?view=0", "Shorts", "shorts"},
      {"/channel/UCxyz/streams", "Live", "streams"},
      {"/@somename/Playlists", "Playlists", "playlists"},
      {"/@somename", "Home", "featured"},
      {"/channel/UCxyz", "Live", "streams"},
      {std::nullopt, "Community", "community"},
      {"/@somename/", "Über", "Über"},  // only ASCII letters are lowered
      {"/x", "Anything", "x"},
      {"/channel/UCxyz/u", "U", "u"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(channel_tab_key(c.url, c.title), c.key) << c.url.value_or("(no address)") << " " << c.title;
  }
}

// Builds one tab whose params and address both derive from the title: "first" gives "Pfirst" and
// "/@c/first". An empty title, selected or video_id leaves the tab without a usable title, a
// selection or any content.
std::string tab(const std::string& title, const std::string& selected, const std::string& video_id,
                const std::string& kind = "tabRenderer") {
  std::string text = R"({")" + kind + R"(":{"title":")" + title + R"(","endpoint":{"browseEndpoint":{"params":"P)" +
                     title + R"("},"commandMetadata":{"webCommandMetadata":{"url":"/@c/)" + title + R"("}}})";
  // The value goes in as raw JSON, so a caller can pass true or, with its own quotes, the text
  // "true".
  if (!selected.empty()) text += R"(,"selected":)" + selected;
  if (!video_id.empty()) {
    text +=
        R"(,"content":{"richGridRenderer":{"contents":[{"richItemRenderer":{"content":{"videoRenderer":{"videoId":")" +
        video_id + R"(","title":{"simpleText":"v"}}}}}]}})";
  }
  return text + "}}";
}

TEST(ChannelReading, TheSelectedTabsContentIsThePage) {
  // Five entries go in. The untitled one and the one of an unknown kind are not listed, which
  // leaves "first", "texty" and "more" at positions 0 to 2; an expandable tab is read like a plain
  // one.
  ChannelInfo info =
      read(channel_answer(R"({"title":"Chan","externalId":"UCchan"})", "",
                          "[" + tab("first", "true", "aaaaaaaaaaa") + "," + tab("", "true", "bbbbbbbbbbb") + "," +
                              tab("texty", "\"true\"", "ccccccccccc") + "," +
                              tab("more", "", "", "expandableTabRenderer") + R"(,{"other":{}}])"));
  ASSERT_EQ(info.tabs.size(), 3u) << "a tab without a title is not listed";
  EXPECT_EQ(info.tabs[0].key, "first");
  EXPECT_EQ(info.tabs[0].params, "Pfirst");
  EXPECT_TRUE(info.tabs[0].selected);
  EXPECT_FALSE(info.tabs[1].selected) << "a selected text is not a selection";
  EXPECT_EQ(info.tabs[2].title, "more");
  ASSERT_EQ(info.page.items.size(), 1u);
  const VideoItem* video = as_video(info.page.items[0]);
  ASSERT_TRUE(video);
  // Two tabs are truly selected, "first" with the a-video and the untitled one with the b-video.
  // Being left out of the list does not stop a tab from supplying the page.
  EXPECT_EQ(video->id, "bbbbbbbbbbb") << "the later selected tab wins, listed or not";
  EXPECT_EQ(video->channel_name, "Chan");
  EXPECT_EQ(video->channel_id, "UCchan");
}

TEST(ChannelReading, AVideoThatNamesItsChannelKeepsIt) {
  std::string tabs = R"([{"tabRenderer":{"title":"Videos","selected":true,"content":{"contents":[
    {"videoRenderer":{"videoId":"aaaaaaaaaaa","title":{"simpleText":"v"},
      "ownerText":{"runs":[{"text":"Other","navigationEndpoint":{"browseEndpoint":{"browseId":"UCother"}}}]}}}]}}}])";
  ChannelInfo info = read(channel_answer(R"({"title":"Chan","externalId":"UCchan"})", "", tabs));
  ASSERT_EQ(info.page.items.size(), 1u);
  const VideoItem* video = as_video(info.page.items[0]);
  ASSERT_TRUE(video);
  // Name and id of the channel are lent only to videos that have none; replacing them here would
  // credit another channel's video to this one.
  EXPECT_EQ(video->channel_name, "Other");
  EXPECT_EQ(video->channel_id, "UCother");
  EXPECT_FALSE(video->channel_avatar) << "the channel has no avatar to lend";
}

TEST(ChannelReading, AnAnswerWithNothingGivesTheRequestedIdAndNothingElse) {
  ChannelInfo info = read("{}");
  // Only the requested id is filled in. The name is an empty text and the remaining fields are
  // unset, so a caller has to expect a channel without a name.
  EXPECT_EQ(info.channel, (ChannelItem{"UCrequested", "", {}, {}, {}, {}, {}}));
  EXPECT_FALSE(info.banner);
  EXPECT_TRUE(info.tabs.empty());
  // Comparing with a default page covers the continuation too: an empty answer must not offer a
  // next page.
  EXPECT_EQ(info.page, ItemPage{});
}

}  // namespace
}  // namespace kelvarin
