#pragma once
// The fake web host of the benchmarks that run the program itself (KELVARIN_ENDPOINTS names it):
// watch-next answers (the recorded video page, its image addresses moved onto the host and made the
// page's own), comment pages, player answers, one JPEG for every image, and the clips they play.
// A player answer gives a clip of `seconds` as two adaptive streams (ffmpeg-made H.264 and AAC at
// "/video.mp4" and "/audio.m4a"), or, with `hls`, the same clip as an HLS master playlist at
// "/hls/master.m3u8" with one variant of 2-second segments; `hls_master()` is that playlist's
// address, for a reference player to open.

#include "BenchFixtures.h"
#include "BenchPlayer.h"
#include "ClipAnswer.h"
#include "FakeServer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace kelvarin::bench {

struct ClipHost {
  struct Clip {
    int seconds = 10;
    int width = 320, height = 240;
    bool hls = false;
    std::string source = "testsrc";  // ffmpeg's test picture: "testsrc", or "testsrc2" with more detail
  };

  test::FakeServer server;
  std::string next_page = read_fixture("innertube/next/next-video-chapters-2024-11.json");
  std::string comments = read_fixture("innertube/comments/comments-top-pinned-2026-01.json");
  Clip clip;
  std::string jpeg, video, audio;
  std::map<std::string, std::string> hls_files;  // "/hls/<name>": its bytes
  std::atomic<int> pages_answered{0};
  std::atomic<int> comments_answered{0};
  std::atomic<int64_t> last_request_ms{0};

  ClipHost(const std::filesystem::path& dir, Clip c) : clip(std::move(c)) {
    const std::string size = fmt::format("{}x{}", clip.width, clip.height);
    const std::string seconds = std::to_string(clip.seconds);
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=480x360", "-frames:v", "1", (dir / "thumb.jpg").string()});
    ffmpeg({"-f", "lavfi", "-i", clip.source + "=size=" + size + ":rate=25", "-t", seconds, "-an", "-c:v", "libx264",
            "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
            (dir / "video.mp4").string()});
    ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440", "-t", seconds, "-c:a", "aac", "-movflags", "+faststart",
            (dir / "audio.m4a").string()});
    jpeg = read_all(dir / "thumb.jpg");
    video = read_all(dir / "video.mp4");
    audio = read_all(dir / "audio.m4a");
    if (clip.hls) make_hls(dir);
    server.on("POST", "/youtubei/v1/next", [this](const test::FakeRequest& r) {
      asked();
      return next_answer(r);
    });
    server.on("POST", "/youtubei/v1/player", [this](const test::FakeRequest& r) {
      asked();
      return player_answer(r);
    });
    server.on("GET", "/video.mp4", [this](const test::FakeRequest&) {
      asked();
      return test::FakeResponse{200, video, "video/mp4"};
    });
    server.on("GET", "/audio.m4a", [this](const test::FakeRequest&) {
      asked();
      return test::FakeResponse{200, audio, "audio/mp4"};
    });
    server.fallback([this](const test::FakeRequest& r) {
      asked();
      if (auto file = hls_files.find(r.path); file != hls_files.end()) {
        const bool playlist = r.path.ends_with(".m3u8");
        return test::FakeResponse{200, file->second, playlist ? "application/vnd.apple.mpegurl" : "video/mp2t"};
      }
      if (r.path.ends_with(".jpg") || r.path.find("/img/") != std::string::npos)
        return test::FakeResponse{200, jpeg, "image/jpeg"};
      return test::FakeResponse{404, "{}"};
    });
  }

  std::string hls_master() const { return server.origin() + "/hls/master.m3u8"; }

  test::FakeResponse next_answer(const test::FakeRequest& r) {
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    if (body.is_discarded()) return {400, "{}"};
    if (body.contains("continuation")) {
      ++comments_answered;
      return {200, comments};
    }
    // The page's own images: each page's thumbnails and avatars are new to the image cache.
    const int n = pages_answered++;
    std::string page = next_page;
    replace_all(page, "https://i.ytimg.com/vi/", fmt::format("{}/vi/p{}-", server.origin(), n));
    replace_all(page, "https://yt3.ggpht.com/", fmt::format("{}/img/p{}-", server.origin(), n));
    return {200, std::move(page)};
  }

  test::FakeResponse player_answer(const test::FakeRequest& r) {
    auto body = nlohmann::json::parse(r.body, nullptr, false);
    const std::string id = body.is_discarded() ? "" : body.value("videoId", "");
    nlohmann::json answer = test::clip_player_answer(
        id, {server.origin(), video.size(), audio.size(), clip.width, clip.height, false, clip.seconds});
    if (clip.hls) {
      answer["streamingData"].erase("adaptiveFormats");
      answer["streamingData"]["hlsManifestUrl"] = hls_master();
    }
    return {200, answer.dump()};
  }

  static int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void asked() { last_request_ms = now_ms(); }

  // Waits (at most 30 s) until the program has asked for the comments of `pages` pages and then
  // nothing for a second: the latest page has come in with its images.
  void wait_until_settled(int pages) const {
    using namespace std::chrono_literals;
    const int64_t until = now_ms() + 30'000;
    while (now_ms() < until && (comments_answered < pages || now_ms() - last_request_ms < 1000))
      std::this_thread::sleep_for(50ms);
  }

  static void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }

 private:
  // The clip with its sound as MPEG-TS segments of 2 s, their media playlist and a master over it.
  void make_hls(const std::filesystem::path& dir) {
    const auto folder = dir / "hls";
    std::filesystem::create_directories(folder);
    ffmpeg({"-i", (dir / "video.mp4").string(), "-i", (dir / "audio.m4a").string(), "-c", "copy", "-f", "hls",
            "-hls_time", "2", "-hls_playlist_type", "vod", "-hls_segment_filename", (folder / "seg%d.ts").string(),
            (folder / "media.m3u8").string()});
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      hls_files["/hls/" + entry.path().filename().string()] = read_all(entry.path());
    hls_files["/hls/master.m3u8"] = fmt::format(
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION={}x{},CODECS=\"avc1.42c00d,mp4a.40.2\","
        "FRAME-RATE=25\nmedia.m3u8\n",
        clip.width, clip.height);
  }
};

}  // namespace kelvarin::bench
