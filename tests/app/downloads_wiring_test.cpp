// The external players' connection to the program: the format choice takes H.264 whatever the
// in-window player prefers, and streams on the video CDN reach the player through the local proxy.
#include "app/DownloadsWiring.h"

#include "SettingsKeys.h"
#include "TempDir.h"

#include "api/streams/StreamResolver.h"
#include "player/proxy/StreamProxy.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

namespace kelvarin::app {
namespace {

StreamFormat video(uint32_t itag, const std::string& codecs) {
  StreamFormat f;
  f.itag = itag;
  f.url = "https://rr1---sn-x.googlevideo.com/videoplayback?itag=" + std::to_string(itag);
  f.mime_type = "video/mp4";
  f.codecs = codecs;
  f.height = 720;
  f.width = 1280;
  f.bitrate = itag == 247 ? 2'000'000 : 1'500'000;
  return f;
}

TEST(DownloadsWiring, ExternalPlayersGetH264ThroughTheProxy) {
  test::TempDir dir;
  test::ScopedSettingsWith settings(R"({"codec_pref": "vp9"})");
  proxy::ProxyService service;
  StreamResolver streams(StreamBackends{}, settings.holder());
  const ExternalPlayerServices players =
      program_external_player_services(dir.path(), streams, service, settings.holder());
  StreamSet set;
  set.video_formats = {video(247, "vp09.00.31.08"), video(136, "avc1.4d401f")};
  auto [chosen, audio] = players.select_formats(set, 1080);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->itag, 136u);
  EXPECT_FALSE(audio);
  const std::string address = players.proxy_stream_url(*chosen).value_or("none");
  EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
  EXPECT_EQ(players.data_dir, dir.path());
}

}  // namespace
}  // namespace kelvarin::app
