// The rows of the menus as tables: entries, order, conditions, labels and icons, and the addresses
// they copy or open.
#include "ui/app/MenuRules.h"

#include <gtest/gtest.h>
#include <cmath>

namespace kelvarin::ui {
namespace {

// Reduces rows to their action and "label | icon", so one comparison covers entries, order and
// wording. The text a row copies or opens is left out and needs its own check.
template <typename A>
std::vector<std::pair<A, std::string>> shape(const std::vector<MenuRow<A>>& rows) {
  std::vector<std::pair<A, std::string>> out;
  for (const auto& r : rows) out.emplace_back(r.action, r.label + " | " + r.icon);
  return out;
}

TEST(MenuRules, VideoMenuRowsAndTheirConditions) {
  using A = VideoAction;
  VideoItem plain;
  plain.id = "dQw4w9WgXcQ";
  // The rows every video gets, in menu order. Conditional rows come after them, so the positions
  // used below hold whatever the conditions are.
  const std::vector<std::pair<A, std::string>> fixed{
      {A::OpenInNewTab, "Open in new tab | app-window"},
      {A::AddToQueue, "Add to queue | list-plus"},
      {A::SaveToWatchLater, "Save to Watch later | clock"},
      {A::SaveToPlaylist, "Save to playlist… | bookmark"},
      {A::Download, "Download | download"},
      {A::OpenInExternalPlayer, "Open in external player | external-link"},
      {A::CopyLink, "Copy link | link"},
      {A::OpenOnYoutube, "Open on YouTube | globe"},
  };
  EXPECT_EQ(shape(video_menu_rows(plain, false)), fixed);

  VideoItem with_channel = plain;
  with_channel.channel_id = "UCx";
  auto rows = shape(video_menu_rows(with_channel, true));
  // Fatal, because the next lines read positions 8 and 9, which would be out of range in a shorter
  // list.
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[8], (std::pair<A, std::string>{A::DontRecommendChannel, "Don't recommend channel | ban"}));
  EXPECT_EQ(rows[9], (std::pair<A, std::string>{A::RemoveFromHistory, "Remove from history | eye-off"}));
  // Without a channel id there is nobody to stop recommending, so the history row moves up to
  // ninth place; it is found as the last row, not by number.
  EXPECT_EQ(shape(video_menu_rows(plain, true)).back().first, A::RemoveFromHistory);

  // Position 6 is "Copy link", whose text is the address that goes to the clipboard.
  EXPECT_EQ(video_menu_rows(plain, false)[6].text, "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  EXPECT_EQ(video_menu_route(plain), Route(route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}));
  VideoItem short_video = plain;
  short_video.is_short = true;
  EXPECT_EQ(video_menu_route(short_video), Route(route::Shorts{"dQw4w9WgXcQ"}));
}

// An id from an answer went into the address unencoded: "x&list=..." or "../" could change where
// "Open on YouTube" leads.
TEST(MenuRules, AddressesKeepTheIdInOneComponent) {
  // Reserved characters become percent codes, for example "&" as %26, "#" as %23 and "/" as %2F,
  // so they cannot start a parameter, a fragment or a path step. Dots stay as they are: without a
  // real slash next to them, ".." is no longer a step of its own.
  struct Case {
    std::string id;
    std::string watch, channel, short_link;
  } cases[] = {
      {"dQw4w9WgXcQ", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", "https://www.youtube.com/channel/dQw4w9WgXcQ",
       "https://youtu.be/dQw4w9WgXcQ"},
      {"a&list=PLx#t", "https://www.youtube.com/watch?v=a%26list%3DPLx%23t",
       "https://www.youtube.com/channel/a%26list%3DPLx%23t", "https://youtu.be/a%26list%3DPLx%23t"},
      {"../../evil", "https://www.youtube.com/watch?v=..%2F..%2Fevil", "https://www.youtube.com/channel/..%2F..%2Fevil",
       "https://youtu.be/..%2F..%2Fevil"},
      {"@evil.com/x", "https://www.youtube.com/watch?v=%40evil.com%2Fx",
       "https://www.youtube.com/channel/%40evil.com%2Fx", "https://youtu.be/%40evil.com%2Fx"},
  };
  // The same id goes through all three builders, since it lands in a query value in the first and
  // in a path in the other two.
  for (const auto& c : cases) {
    EXPECT_EQ(youtube_watch_address(c.id), c.watch);
    EXPECT_EQ(youtube_channel_address(c.id), c.channel);
    EXPECT_EQ(youtube_short_address(c.id), c.short_link);
  }
}

TEST(MenuRules, PlayerMenuRowsAndTimes) {
  using A = PlayerAction;
  EXPECT_EQ(shape(player_menu_rows(false, false)), (std::vector<std::pair<A, std::string>>{
                                                       {A::ToggleLoop, "Loop: off | repeat"},
                                                       {A::CopyUrl, "Copy video URL | link"},
                                                       {A::CopyUrlAtTime, "Copy video URL at current time | clock"},
                                                       {A::Screenshot, "Screenshot | camera"},
                                                       {A::ToggleStats, "Stats for nerds | activity"},
                                                       {A::PlayPause, "Play / pause | pause"},
                                                   }));
  // The two states change labels and not positions: the loop row stays first and the statistics
  // row fifth.
  const auto on = player_menu_rows(true, true);
  EXPECT_EQ(on[0].label, "Loop: on");
  EXPECT_EQ(on[4].label, "Hide stats for nerds");

  // The position is cut to whole seconds, not rounded, so 59.99 gives 59. Negative and NaN
  // positions give 0 and 1e30 gives the largest uint64_t; converting such doubles directly is
  // undefined behaviour in C++, so the limits have to be applied before the cast.
  struct Case {
    double position;
    uint64_t want;
  } times[] = {{125.9, 125}, {59.99, 59}, {-3, 0}, {std::nan(""), 0}, {1e30, UINT64_MAX}, {0, 0}};
  for (const auto& t : times) EXPECT_EQ(whole_seconds(t.position), t.want) << t.position;
  EXPECT_EQ(youtube_short_address("abc", 125), "https://youtu.be/abc?t=125");
  // A time of 0 is still written out; the parameter is absent only when no time is passed, as in
  // the address table above.
  EXPECT_EQ(youtube_short_address("", 0), "https://youtu.be/?t=0");
}

TEST(MenuRules, TextMenuRows) {
  const std::string forty(40, 'a'), forty_one(41, 'b');
  const std::string link40 = "https://" + forty.substr(8);
  const std::string link41 = "https://" + forty_one.substr(8);
  auto rows = text_menu_rows("the text", {link40, link41, "https://c.example", "https://d", "https://e"});
  // Five links go in and three come out, after the row that copies the whole text: the menu keeps
  // the first three in their order.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].action, TextAction::CopyAll);
  EXPECT_EQ(rows[0].label, "Copy all text");
  EXPECT_EQ(rows[0].text, "the text");
  EXPECT_EQ(rows[1].label, "Copy link " + link40);
  EXPECT_EQ(rows[2].label, "Copy link " + link41.substr(0, 40) + "…");
  EXPECT_EQ(rows[2].text, link41);  // the whole link is copied
  EXPECT_EQ(rows[3].text, "https://c.example");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].icon, "link");
  // Characters are code points: 41 of them in Cyrillic are cut after 40, never inside one.
  std::string cyrillic = "https://";
  while (cyrillic.size() < 8 + 33 * 2) cyrillic += "\xD0\xB6";
  // Each letter here is two bytes, so the link has 41 characters in 74 bytes. The cut keeps 8 + 32
  // characters, which is 72 bytes; counting bytes instead would stop after 16 letters.
  EXPECT_EQ(text_menu_rows("", {cyrillic})[1].label, "Copy link " + cyrillic.substr(0, 8 + 32 * 2) + "…");
  // The text is not searched for links, times, tags or handles; link rows come from the list
  // passed in.
  EXPECT_EQ(text_menu_rows("only 1:05 #tag @handle", {}).size(), 1u);
}

TEST(MenuRules, ChannelMenuRows) {
  using A = ChannelAction;
  // The first flag says whether the channel is blocked, the second whether it has a remembered
  // speed to reset.
  EXPECT_EQ(shape(channel_menu_rows(false, true)), (std::vector<std::pair<A, std::string>>{
                                                       {A::CopyLink, "Copy channel link | link"},
                                                       {A::OpenOnYoutube, "Open on YouTube | globe"},
                                                       {A::Block, "Block channel (hide everywhere) | ban"},
                                                       {A::ResetSpeed, "Reset remembered speed | gauge"},
                                                   }));
  auto blocked = shape(channel_menu_rows(true, false));
  ASSERT_EQ(blocked.size(), 3u);
  // Unblock takes the place of Block, so the two are never offered together, and without a
  // remembered speed it is the last row.
  EXPECT_EQ(blocked[2], (std::pair<A, std::string>{A::Unblock, "Unblock channel | circle-check"}));
}

}  // namespace
}  // namespace kelvarin::ui
