#pragma once
// The player answer a fake web host gives for a video that plays a short clip: its picture
// (H.264, itag 134) and its sound (AAC, itag 140) as two adaptive streams at `origin` + "/video.mp4"
// and "/audio.m4a", each address naming the video ("?id=") and, when asked, the platform's video host
// (so that the program's stream proxy takes them too).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace kelvarin::test {

struct ClipStreams {
  std::string origin;
  size_t video_bytes = 0;
  size_t audio_bytes = 0;
  int width = 0, height = 0;
  bool through_stream_proxy = false;
  int seconds = 3;  // the clip's length
};

inline nlohmann::json clip_player_answer(const std::string& id, const ClipStreams& clip) {
  auto format = [&](int itag, const char* path, const char* mime, size_t length, int w, int h, int bitrate) {
    std::string url = clip.origin + path + "?id=" + id + (clip.through_stream_proxy ? "&host=r1.googlevideo.com" : "");
    nlohmann::json f = {{"itag", itag},
                        {"url", url},
                        {"mimeType", mime},
                        {"bitrate", bitrate},
                        {"contentLength", std::to_string(length)}};
    if (w) f.update({{"width", w}, {"height", h}, {"fps", 25}});
    return f;
  };
  nlohmann::json answer;
  answer["playabilityStatus"] = {{"status", "OK"}};
  answer["videoDetails"] = {{"videoId", id},
                            {"title", "Clip " + id},
                            {"author", "Tester"},
                            {"channelId", "UCtest"},
                            {"lengthSeconds", std::to_string(clip.seconds)}};
  answer["streamingData"]["adaptiveFormats"] = {
      format(134, "/video.mp4", "video/mp4; codecs=\"avc1.42c00d\"", clip.video_bytes, clip.width, clip.height, 400000),
      format(140, "/audio.m4a", "audio/mp4; codecs=\"mp4a.40.2\"", clip.audio_bytes, 0, 0, 128000)};
  return answer;
}

}  // namespace kelvarin::test
