#pragma once
// Small media files made by ffmpeg for the player's tests, once per test program, in a folder
// removed when the program ends: a 6-second clip with a moving test picture, a tone and two
// chapters; an audio-only file; an HLS set of the clip; and a WebVTT caption file. The program's
// own path opens only http(s) addresses, so served_media_url() serves any file below the folder
// from 127.0.0.1.

#include "platform/Platform.h"

#include "FileServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin::test {

struct TestMedia {
  std::filesystem::path folder;
  std::filesystem::path clip;        // 320x240, 25 fps, H.264 + AAC, 6 s, chapters at 0 and 3 s
  std::filesystem::path audio;       // AAC only, 6 s
  std::filesystem::path hls_media;   // media playlist of the clip, 2-second segments
  std::filesystem::path hls_master;  // master playlist with the clip as its one variant
  std::filesystem::path captions;    // WebVTT, two cues
  std::filesystem::path video_240;   // the clip's picture alone, 320x240
  std::filesystem::path video_144;   // the same picture scaled to 192x144
  std::filesystem::path audio_only;  // the clip's sound alone
};

inline void run_ffmpeg(std::vector<std::string> args) {
  platform::SpawnOptions opt;
  opt.program = "ffmpeg";
  opt.args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  opt.args.insert(opt.args.end(), args.begin(), args.end());
  auto out = platform::run_process(opt, std::chrono::seconds(120));
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  ASSERT_EQ(out->exit_code, 0) << out->err;
}

// The media of this test program (made on the first call).
inline const TestMedia& test_media() {
  static TempDir dir;  // removed when the program ends
  static TestMedia media = [] {
    TestMedia m;
    m.folder = dir.path();
    auto meta = dir.write("chapters.txt",
                          ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\ntitle=One\n"
                          "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\ntitle=Two\n");
    m.clip = m.folder / "clip.mp4";
    run_ffmpeg({"-f",
                "lavfi",
                "-i",
                "testsrc=size=320x240:rate=25",
                "-f",
                "lavfi",
                "-i",
                "sine=frequency=440",
                "-i",
                meta.string(),
                "-map",
                "0:v",
                "-map",
                "1:a",
                "-map_metadata",
                "2",
                "-map_chapters",
                "2",
                "-t",
                "6",
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-g",
                "25",
                "-pix_fmt",
                "yuv420p",
                "-c:a",
                "aac",
                "-movflags",
                "+faststart",
                m.clip.string()});
    m.audio = m.folder / "audio.m4a";
    run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330", "-t", "6", "-c:a", "aac", m.audio.string()});
    m.hls_media = m.folder / "hls" / "media.m3u8";
    std::filesystem::create_directories(m.hls_media.parent_path());
    run_ffmpeg({"-i", m.clip.string(), "-c", "copy", "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                "-hls_segment_filename", (m.hls_media.parent_path() / "seg%d.ts").string(), m.hls_media.string()});
    m.hls_master = dir.write("hls/master.m3u8",
                             "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240,"
                             "CODECS=\"avc1.42c00d,mp4a.40.2\",FRAME-RATE=25\nmedia.m3u8\n");
    m.video_240 = m.folder / "video-240.mp4";
    run_ffmpeg({"-i", m.clip.string(), "-an", "-c:v", "copy", "-movflags", "+faststart", m.video_240.string()});
    m.video_144 = m.folder / "video-144.mp4";
    run_ffmpeg({"-i", m.clip.string(), "-an", "-vf", "scale=192:144", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                "25", "-pix_fmt", "yuv420p", "-movflags", "+faststart", m.video_144.string()});
    m.audio_only = m.folder / "audio-only.m4a";
    run_ffmpeg({"-i", m.clip.string(), "-vn", "-c:a", "copy", "-movflags", "+faststart", m.audio_only.string()});
    m.captions = dir.write("captions.vtt",
                           "WEBVTT\n\n00:00:00.000 --> 00:00:02.500\nFirst cue\n\n00:00:02.500 --> 00:00:05.000\n"
                           "Second cue\n");
    return m;
  }();
  return media;
}

// The address of a file below the media folder on this program's loopback file server.
inline std::string served_media_url(const std::filesystem::path& file) {
  static FileServer server(test_media().folder);
  return server.url(file);
}

}  // namespace kelvarin::test
