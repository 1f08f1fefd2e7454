// Ids checked before use and the addresses built from them.
#include "model/Ids.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(Ids, KindsOfIds) {
  struct Case {
    const char* id;
    bool text, video, channel, browse;
  };
  const Case cases[] = {
      {"dQw4w9WgXcQ", true, true, false, false},
      {"UCuAXFkgsw1L7xaCfnd5JJOw", true, false, true, true},
      {"UCuAXFkgsw1L7xaCfnd5JJO", true, false, false, true},  // one short: a browse id, not a valid channel id
      {"PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf", true, false, false, false},
      {"UC/../x", false, false, false, true},
      {"dQw4w9WgXc?", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(is_id_text(c.id), c.text);
    EXPECT_EQ(is_valid_playlist_id(c.id), c.text);
    EXPECT_EQ(is_valid_video_id(c.id), c.video);
    EXPECT_EQ(is_valid_channel_id(c.id), c.channel);
    EXPECT_EQ(is_channel_browse_id(c.id), c.browse);
  }
}

TEST(Ids, AddressesEncodeTheId) {
  EXPECT_EQ(watch_url("https://www.youtube.com", "dQw4w9WgXcQ"), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  EXPECT_EQ(channel_url("http://127.0.0.1:9", "UCuAXFkgsw1L7xaCfnd5JJOw"),
            "http://127.0.0.1:9/channel/UCuAXFkgsw1L7xaCfnd5JJOw");
  EXPECT_EQ(video_still_url("https://i.ytimg.com", "dQw4w9WgXcQ", "hqdefault"),
            "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
  // An id that was not checked stays inside its path segment or query value.
  EXPECT_EQ(video_still_url("https://i.ytimg.com", "../../x?y", "oar2"),
            "https://i.ytimg.com/vi/..%2F..%2Fx%3Fy/oar2.jpg");
  EXPECT_EQ(watch_url("https://www.youtube.com", "a&b=c"), "https://www.youtube.com/watch?v=a%26b%3Dc");
  EXPECT_EQ(playlist_url("https://www.youtube.com", "PLx_1-y"), "https://www.youtube.com/playlist?list=PLx_1-y");
  EXPECT_EQ(playlist_url("https://www.youtube.com", "WL&v=x"), "https://www.youtube.com/playlist?list=WL%26v%3Dx");
}

}  // namespace
}  // namespace kelvarin
