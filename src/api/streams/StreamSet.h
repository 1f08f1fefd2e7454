#pragma once
// The resolved streams of one video, as every stream backend produces them and every consumer
// (player, preview, menus, downloads, external players) reads them.
//
// A set is built once by one backend, completed by the resolver, and then only read; copies are
// deep (plain value semantics). `source` points at a string literal naming the backend.
//
// Thread safety: plain values; a set crosses threads by copy or move (or behind a shared pointer
// to const) and needs no lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

struct StreamFormat {
  uint32_t itag = 0;
  std::string url;        // empty only for the audio renditions of an HLS set
  std::string mime_type;  // without parameters
  std::string codecs;     // without "codecs=" and quotes; comma-separated when several
  uint64_t bitrate = 0;   // bits per second
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fps = 0;
  std::string quality_label;
  std::optional<std::string> audio_track_name;
  bool audio_is_default = false;
  bool is_audio = false;
  std::optional<uint64_t> content_length;
  bool is_muxed = false;
};

struct CaptionTrack {
  std::string language;
  std::string name;
  std::string url;  // returns the track as WebVTT
  bool is_auto = false;
};

struct Storyboard {
  std::string url_template;  // "$M" stands for the sheet number
  uint32_t frame_width = 0;
  uint32_t frame_height = 0;
  uint32_t frame_count = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t interval_ms = 0;  // 0: spread evenly over the duration
};

// Backend names stored in StreamSet::source.
inline constexpr const char* kSourceInnertube = "innertube";
inline constexpr const char* kSourceIos = "ios";
inline constexpr const char* kSourceVisionos = "visionos";
inline constexpr const char* kSourceYtdlp = "yt-dlp";

struct StreamSet {
  std::string video_id;
  std::string title;
  std::string author;
  std::string channel_id;
  uint64_t length_seconds = 0;
  std::optional<uint64_t> view_count;
  std::string description;
  bool is_live = false;
  std::optional<std::string> hls_manifest_url;
  std::vector<StreamFormat> video_formats;  // video only (HLS set: the playlist's variants)
  std::vector<StreamFormat> audio_formats;  // audio only (HLS set: its renditions, when two or more)
  std::vector<StreamFormat> muxed_formats;  // audio and video together
  std::vector<CaptionTrack> caption_tracks;
  // Language code of the original-language audio track; never empty, "-orig" or a placeholder code.
  std::optional<std::string> original_audio_language;
  std::optional<size_t> default_caption_index;  // always < caption_tracks.size()
  std::optional<Storyboard> storyboard;
  const char* source = "";
  bool is_hls = false;  // play hls_manifest_url (through the proxy) rather than a format address
};

// Puts video_formats (height, then fps, then bitrate, all descending) and audio_formats (bitrate
// descending) into the canonical order. Stable: equal formats keep the backend's order.
void sort_stream_formats(StreamSet& set);

}  // namespace kelvarin
