// Real players through the proxy: ffprobe and ffmpeg, with their default options, read an HLS master
// (cut down to one variant and one rendition, every address relative; MPEG-TS video, fragmented MP4
// audio) and a ranged MP4, made by ffmpeg in the test and served by a local origin.
#include "player/proxy/StreamProxy.h"

#include "RawClient.h"
#include "TempDir.h"
#include "TestUpstream.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace kelvarin::proxy {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestUpstream;
using test::UpstreamReply;
using test::UpstreamRequest;

platform::ProcessOutput run_tool(const std::string& tool, std::vector<std::string> args) {
  platform::SpawnOptions o;
  o.program = tool;
  o.args = std::move(args);
  auto out = platform::run_process(o, std::chrono::seconds(120));
  EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error().to_string());
  return out.ok() ? *out : platform::ProcessOutput{-1, "", ""};
}

void ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-hide_banner", "-v", "error", "-y"});
  auto out = run_tool("ffmpeg", std::move(args));
  ASSERT_EQ(out.exit_code, 0) << out.err;
}

// An origin that serves the files below a folder, honouring byte ranges.
class FolderOrigin {
 public:
  explicit FolderOrigin(fs::path root)
      : m_root(std::move(root)), m_server([this](const UpstreamRequest& r) { return serve(r); }) {}
  std::string url(const std::string& rel) const { return m_server.origin() + "/" + rel; }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : m_server.requests()) out.push_back(r.target);
    return out;
  }

 private:
  UpstreamReply serve(const UpstreamRequest& req) {
    std::string rel = req.target.substr(1, req.target.find('?') - 1);
    const std::string* data = nullptr;
    {
      std::lock_guard lock(m_mutex);
      auto it = m_files.find(rel);
      if (it == m_files.end()) {
        std::ifstream in(m_root / rel, std::ios::binary);
        if (in) it = m_files.emplace(rel, std::string(std::istreambuf_iterator<char>(in), {})).first;
      }
      if (it != m_files.end()) data = &it->second;
    }
    if (!data) return TestUpstream::status_only(404, "Not Found");
    std::string type = rel.ends_with(".m3u8") ? "application/vnd.apple.mpegurl"
                       : rel.ends_with(".ts") ? "video/mp2t"
                                              : "video/mp4";
    return TestUpstream::serve_bytes(req, *data, type);
  }

  fs::path m_root;
  std::mutex m_mutex;
  std::map<std::string, std::string> m_files;  // node-based: pointers stay valid
  TestUpstream m_server;
};

class RealClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProxyOptions options;
    options.settings = [] { return ProxySettings{}; };
    auto started = StreamProxy::start(std::move(options));
    ASSERT_TRUE(started.ok());
    m_proxy = std::move(started).value();
  }
  TempDir m_dir;
  std::unique_ptr<StreamProxy> m_proxy;
};

TEST_F(RealClientTest, FfprobeDecodesAProxiedHlsMasterWithTheChosenRendition) {
  fs::path root = m_dir.path();
  for (auto [name, size] : {std::pair{"v360", "640x360"}, std::pair{"v180", "320x180"}}) {
    fs::create_directories(root / name);
    ffmpeg({"-f", "lavfi", "-i", std::string("testsrc=duration=4:rate=25:size=") + size, "-an", "-c:v", "libx264",
            "-preset", "ultrafast", "-g", "25", "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
            "-hls_segment_filename", (root / name / "seg%d.ts").string(), (root / name / "index.m3u8").string()});
  }
  fs::create_directories(root / "audio");
  for (auto [lang, freq] : {std::pair{"en", "440"}, std::pair{"de", "880"}}) {
    std::string l = lang;
    ffmpeg({"-f", "lavfi", "-i", std::string("sine=duration=4:frequency=") + freq, "-c:a", "aac", "-f", "hls",
            "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_type", "fmp4", "-hls_fmp4_init_filename",
            l + "_init.mp4", "-hls_segment_filename", (root / "audio" / (l + "%d.m4s")).string(),
            (root / "audio" / (l + ".m3u8")).string()});
  }
  std::ofstream(root / "master.m3u8")
      << "#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n"
         "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"English\",LANGUAGE=\"en\",DEFAULT=YES,URI=\"audio/en.m3u8\"\n"
         "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Deutsch\",LANGUAGE=\"de\",URI=\"audio/de.m3u8\"\n"
         "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=320x180,CODECS=\"avc1.42c00d,mp4a.40.2\",AUDIO=\"aud\"\n"
         "v180/index.m3u8\n"
         "#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360,CODECS=\"avc1.42c01e,mp4a.40.2\",AUDIO=\"aud\"\n"
         "v360/index.m3u8\n";
  FolderOrigin origin(root);
  std::string url = m_proxy->hls_url(origin.url("master.m3u8"), 360, "Deutsch");

  // FFmpeg's HLS reader refuses segments whose address lacks a media extension matching their
  // format; the proxy's addresses carry the upstream's, so no option has to relax that check.
  auto probe = run_tool("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                    "stream=codec_type,width,height,nb_read_frames", "-of", "csv=p=0", url});
  ASSERT_EQ(probe.exit_code, 0) << probe.err;
  // Streams are listed once on their own and once under the demuxer's program.
  std::set<std::string> streams;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) streams.insert(line);
  ASSERT_EQ(streams.size(), 2u) << probe.out;
  EXPECT_EQ(*streams.rbegin(), "video,640,360,100");
  EXPECT_EQ(streams.begin()->rfind("audio,", 0), 0u);

  auto decode = run_tool("ffmpeg", {"-hide_banner", "-v", "error", "-i", url, "-f", "null", "-"});
  EXPECT_EQ(decode.exit_code, 0) << decode.err;
  EXPECT_EQ(decode.err, "");

  size_t de = 0, de_init = 0, en = 0, v360 = 0, v180 = 0;
  for (const auto& p : origin.paths()) {
    de += p.starts_with("/audio/de");
    de_init += p == "/audio/de_init.mp4";
    en += p.starts_with("/audio/en");
    v360 += p.starts_with("/v360/");
    v180 += p.starts_with("/v180/");
  }
  EXPECT_GT(de, 4u);
  EXPECT_GT(de_init, 0u);  // the initialisation section came through the proxy too
  EXPECT_GT(v360, 4u);
  EXPECT_EQ(en, 0u);
  EXPECT_EQ(v180, 0u);
}

TEST_F(RealClientTest, FfprobeReadsARangedMp4ThatMatchesTheSource) {
  fs::path mp4 = m_dir / "clip.mp4";
  // No faststart: the index sits at the end, so the reader has to seek with ranges.
  ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=4:rate=25:size=640x360,noise=alls=60:allf=t", "-f", "lavfi", "-i",
          "sine=duration=4",
          "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "4M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
          mp4.string()});
  std::string source = test::read_text(mp4);
  ASSERT_GT(source.size(), 1u << 20);  // longer than the first upstream window
  FolderOrigin origin(m_dir.path());
  std::string url = m_proxy->stream_url(origin.url("clip.mp4"), std::nullopt, "video/mp4");

  auto probe = run_tool("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_type,nb_read_frames",
                                    "-of", "csv=p=0", url});
  ASSERT_EQ(probe.exit_code, 0) << probe.err;
  EXPECT_NE(probe.out.find("video,100"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("audio,"), std::string::npos) << probe.out;

  // The packets ffmpeg reads through the proxy are those of the file itself.
  auto md5 = [](const std::string& input) {
    return run_tool("ffmpeg", {"-hide_banner", "-v", "error", "-i", input, "-map", "0", "-c", "copy", "-f", "framemd5", "-"});
  };
  auto direct = md5(mp4.string()), proxied = md5(url);
  ASSERT_EQ(proxied.exit_code, 0) << proxied.err;
  EXPECT_EQ(proxied.out, direct.out);

  // And what it serves, whole or in ranges, is the file byte for byte.
  std::string route = url.substr(m_proxy->base().size());
  std::string path = "/" + m_proxy->token() + route;
  auto whole = test::exchange(m_proxy->port(), test::request("GET", path));
  EXPECT_TRUE(whole.body == source) << whole.body.size() << " of " << source.size();
  uint64_t n = source.size();
  for (auto [a, b] : {std::pair<uint64_t, uint64_t>{0, 0}, {1'048'570, 1'048'590}, {n - 10, n - 1}, {12345, n + 50}}) {
    auto part = test::exchange(m_proxy->port(),
                               test::request("GET", path, fmt::format("Range: bytes={}-{}\r\n", a, b)));
    uint64_t last = std::min(b, n - 1);
    EXPECT_TRUE(part.body == source.substr(a, last - a + 1)) << a << "-" << b;
  }
}

}  // namespace
}  // namespace kelvarin::proxy
