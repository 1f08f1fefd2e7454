// The real engine, configured as the program configures it, against addresses a hostile answer
// may carry: nothing local is opened, read or written, however the address reaches the Player,
// and what a loaded playlist names is opened only over http(s). Files are watched with inotify,
// which sees every open whatever the file system's access-time rules.
#include "player/controller/EngineSetup.h"
#include "player/controller/Player.h"
#include "player/mpv/Mpv.h"
#include "settings/SettingsHolder.h"

#include "EngineHarness.h"
#include "FolderWatch.h"
#include "Media.h"
#include "QuietServices.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kelvarin::player {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Regression: an answer's "file:///..." playlist made the engine open a local file, and an
// "av://lavfi:...ametadata=...:file=..." one truncated a file and wrote lines into it.
TEST(HostileOverMpv, NoAddressFromAnAnswerOpensOrWritesALocalFile) {
  test::TempDir dir;
  const fs::path clip = dir.path() / "clip.mp4";
  fs::copy_file(test::test_media().clip, clip);
  const fs::path victim = dir.write("victim", "untouched\n");
  const fs::path captions = dir.path() / "captions.vtt";
  fs::copy_file(test::test_media().captions, captions);
  const std::string lavfi = "av://lavfi:sine=duration=1,ametadata=mode=print:file=" + victim.string();
  const std::vector<std::string> hostile = {"file://" + clip.string(), clip.string(), lavfi,
                                            "edl://" + length_prefixed(clip.string()),
                                            "https://host/x\nfile://" + clip.string()};

  PlaybackSettings with_captions = default_playback_settings();
  with_captions.captions_enabled = true;
  with_captions.captions_lang = "en";
  SettingsHolder process;
  ScopedSettingsHolder installed(process);
  test::EventLog log;  // only its executor: the Player has its own channel
  test::JoinedWorker worker;
  PlayerServices s = test::quiet_player_services(log.ui, worker, test::fixed_playback_settings(with_captions));
  s.engine_factory = test::quiet_engine_factory();
  StreamSet next;
  s.resolve_streams = [&](const std::string&) -> Result<StreamSet> { return next; };
  Player player(std::move(s));
  test::FolderWatch watch(dir.path());

  VideoItem video;
  video.id = "vidAAAAAAAA";
  video.title = "Clip";
  for (const std::string& bad : hostile) {
    SCOPED_TRACE(bad);
    StreamSet live;
    live.is_live = true;
    live.hls_manifest_url = bad;
    StreamSet muxed = test::clip_streams(video.id, bad, 320, 240);
    StreamSet joined = muxed;
    joined.muxed_formats.clear();
    joined.audio_formats = {joined.video_formats[0]};
    joined.audio_formats[0].url = test::served_media_url(test::test_media().audio_only);
    joined.audio_formats[0].is_audio = true;
    for (const StreamSet& set : {live, muxed, joined}) {
      next = set;
      player.play_video(video, 0.0);
      ASSERT_TRUE(log.wait_for([&] { return player.error().has_value(); }));
      EXPECT_EQ(*player.error(), "No playable stream found");
    }
  }

  // A real video with a hostile caption track plays without it.
  next = test::clip_streams(video.id, test::served_media_url(test::test_media().clip), 320, 240);
  next.caption_tracks = {CaptionTrack{"en", "English", "file://" + captions.string(), false}};
  player.play_video(video, 0.0);
  ASSERT_TRUE(log.wait_for([&] { return !player.loading() && player.position() > 0.2; }));
  EXPECT_FALSE(player.error());
  player.stop();

  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
  EXPECT_EQ(read_all(victim), "untouched\n");
}

// A playlist from the network opens nothing local, whatever it names, and the engine's demuxer
// takes the option that keeps its own opens on http(s) while real HLS still plays.
TEST(HostileOverMpv, APlaylistFromTheNetworkOpensNothingLocal) {
  test::TempDir served, local;
  fs::copy(test::test_media().hls_media.parent_path(), served.path() / "hls");
  fs::copy(test::test_media().hls_media.parent_path(), local.path() / "hls");
  const std::string target = "file://" + (local.path() / "hls").string() + "/";
  std::string hostile = read_all(served.path() / "hls" / "media.m3u8");
  for (size_t at = 0; (at = hostile.find("seg", at)) != std::string::npos; at += target.size() + 3)
    hostile.insert(at, target);
  served.write("hls/hostile.m3u8", hostile);
  served.write("list.m3u", "#EXTM3U\n" + (local.path() / "hls" / "seg0.ts").string() + "\n" + target + "seg1.ts\n");

  EngineOptions options = main_engine_options(default_playback_settings(), std::nullopt);
  options.emplace_back("ao", "null");
  test::EventLog log;
  auto made = Mpv::create(options, log.channel);
  ASSERT_TRUE(made.ok()) << made.error().to_string();
  std::shared_ptr<Mpv> mpv = std::move(made).value();
  EXPECT_EQ(mpv->get_string("demuxer-lavf-o"), "protocol_whitelist=http,https,tls,tcp,crypto,httpproxy");

  test::FileServer server(served.path());
  ASSERT_TRUE(load_file(*mpv, server.url(served.path() / "hls" / "media.m3u8"), "pause=no", 1).ok());
  ASSERT_TRUE(log.wait_for([&] { return log.count<FileLoaded>() == 1; }));

  test::FolderWatch watch(local.path() / "hls");
  auto failed_loads = [&] {
    size_t n = 0;
    for (const auto& e : log.events)
      if (auto* end = std::get_if<EndFile>(&e); end && end->error) ++n;
    return n;
  };
  for (const char* name : {"hls/hostile.m3u8", "list.m3u"}) {
    SCOPED_TRACE(name);
    const size_t before = failed_loads();
    ASSERT_TRUE(load_file(*mpv, server.url(served.path() / name), "pause=no", 2).ok());
    // Both entries the playlist names are refused in turn.
    ASSERT_TRUE(log.wait_for([&] { return failed_loads() >= before + 2; }));
  }
  EXPECT_EQ(log.count<FileLoaded>(), 1u);
  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvarin::player
