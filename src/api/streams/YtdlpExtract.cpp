#include "api/streams/YtdlpExtract.h"

#include "api/http/ProxyConfig.h"
#include "api/streams/PlayerResponse.h"
#include "core/Decimal.h"
#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Url.h"
#include "core/Utf8.h"
#include "model/JsonView.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace kelvarin {

namespace fs = std::filesystem;

std::vector<std::string> ytdlp_arguments(const std::string& video_id, const std::optional<fs::path>& cookies,
                                         bool second_run, const YtdlpOptions& options) {
  std::vector<std::string> args = {"-J", "--no-warnings", "--no-playlist"};
  if (cookies) {
    args.emplace_back("--cookies");
    auto u8 = cookies->u8string();
    args.emplace_back(u8.begin(), u8.end());
  }
  // Only a real proxy address without credentials goes on the command line, as one argument; one
  // with credentials goes into the environment (see run_ytdlp).
  if (auto proxy = child_process_proxy(options.proxy).argument) {
    args.emplace_back("--proxy");
    args.push_back(*proxy);
  }
  if (options.force_ipv4) args.emplace_back("--force-ipv4");
  args.push_back(watch_url(endpoints()->web_origin, video_id));
  if (second_run) {
    args.emplace_back("--extractor-args");
    args.emplace_back("youtube:player_client=ios;formats=missing_pot");
  }
  return args;
}

namespace {

// Cut toward zero into [0, max]; negative, NaN or absent gives 0.
template <typename T>
T clamp_number(std::optional<double> d) {
  // NaN needs its own test because every ordered comparison with it is false, and casting it to an
  // integer is undefined.
  if (!d || std::isnan(*d) || *d <= 0) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  // For uint64_t the limit rounds up to 2^64 as a double, so `>=` is needed: a value equal to it
  // would already overflow the cast.
  if (*d >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(*d);
}

std::string_view string_or(JsonView v, std::string_view key, std::string_view fallback) {
  return v[key].string().value_or(fallback);
}

// The caller must have checked that "url" is a string, since it is dereferenced here without a
// test. The is_audio and is_muxed flags are left to the caller too.
StreamFormat read_format(JsonView f, std::string_view vcodec, std::string_view acodec) {
  StreamFormat out;
  out.url = std::string(*f["url"].string());
  bool audio = vcodec == "none";
  out.mime_type = fmt::format("{}/{}", audio ? "audio" : "video", string_or(f, "ext", ""));
  out.codecs = std::string(audio ? acodec : vcodec);
  // Only the part before the first dash counts: "140-drc" gives 140, while an id that does not
  // begin with a number gives 0.
  if (auto id = f["format_id"].string()) out.itag = parse_u32(id->substr(0, id->find('-'))).value_or(0);
  auto tbr = f["tbr"].number();
  // A tbr of 129.5 becomes 129500 bits per second; scaling before the cut to an integer keeps the
  // fraction's share.
  if (tbr) *tbr *= 1000;  // kilobits per second
  out.bitrate = clamp_number<uint64_t>(tbr);
  out.width = static_cast<uint32_t>(f["width"].uint().value_or(0));
  out.height = static_cast<uint32_t>(f["height"].uint().value_or(0));
  out.fps = clamp_number<uint32_t>(f["fps"].number());
  if (out.height != 0) out.quality_label = fmt::format("{}p", out.height);
  if (auto lang = f["language"].string()) out.audio_track_name = std::string(*lang);
  auto pref = f["language_preference"].int64();
  // Only a negative preference marks a track as not default; a missing one leaves it default.
  out.audio_is_default = !(pref && *pref < 0);
  out.content_length = f["filesize"].uint();
  return out;
}

// Takes the first WebVTT entry of one language's list and ignores its other formats; a language
// without WebVTT yields no track.
std::optional<CaptionTrack> caption_from(std::string_view key, JsonView list, bool is_auto) {
  for (JsonView e : list.elements()) {
    if (e["ext"].string().value_or("") != "vtt") continue;
    CaptionTrack t;
    t.language = std::string(key);
    t.name = std::string(e["name"].string().value_or(key));
    // A track keeps its place without an address it may load (the player never adds it then).
    if (auto url = e["url"].string(); url && is_plain_http_url(*url)) t.url = std::string(*url);
    t.is_auto = is_auto;
    return t;
  }
  return std::nullopt;
}

// Tries three sources in falling order of precedence: the video's own language, the audio-only
// format with the highest language preference, then an automatic caption whose code ends in
// "-orig". A code for which audio_track_label gives nothing is passed over in the first two.
std::optional<std::string> original_language(JsonView root, const std::vector<CaptionTrack>& captions) {
  if (auto lang = root["language"].string())
    if (auto label = audio_track_label(*lang)) return label;

  std::optional<std::string> best;
  int64_t best_pref = std::numeric_limits<int64_t>::min();
  for (JsonView f : root["formats"].elements()) {
    // A missing vcodec does not match here, so only formats that state "none" outright are
    // considered.
    if (f["vcodec"].string() != "none") continue;
    auto lang = f["language"].string();
    if (!lang) continue;
    auto label = audio_track_label(*lang);
    if (!label) continue;
    int64_t pref = f["language_preference"].int64().value_or(std::numeric_limits<int64_t>::min());
    // The test on `best` lets the first labelled track in even when it has no preference and so
    // ranks lowest. With `>=` the later of two equal tracks wins.
    if (!best || pref >= best_pref) {
      best = label;
      best_pref = pref;
    }
  }
  if (best) return best;

  for (const CaptionTrack& t : captions)
    if (t.is_auto && t.language.ends_with("-orig")) return audio_track_label(t.language);
  return std::nullopt;
}

}  // namespace

Result<StreamSet> parse_ytdlp_json(std::string_view json, const std::string& video_id) {
  auto document = JsonDocument::parse(json);
  if (!document) return document.error();
  // Every member of a value that is no object reads as absent.
  JsonView root = document->root();

  StreamSet set;
  set.video_id = video_id;
  set.title = std::string(string_or(root, "title", ""));
  if (auto channel = root["channel"].string()) set.author = std::string(*channel);
  else set.author = std::string(string_or(root, "uploader", ""));
  set.channel_id = std::string(string_or(root, "channel_id", ""));
  set.length_seconds = clamp_number<uint64_t>(root["duration"].number());
  set.view_count = root["view_count"].uint();
  set.description = std::string(string_or(root, "description", ""));
  set.is_live = root["is_live"].boolean().value_or(false);

  for (JsonView f : root["formats"].elements()) {
    auto url = f["url"].string();
    if (!url || !is_plain_http_url(*url)) continue;
    std::string_view protocol = string_or(f, "protocol", "");
    std::string_view vcodec = string_or(f, "vcodec", "none");
    std::string_view acodec = string_or(f, "acodec", "none");
    if (protocol.find("m3u8") != std::string_view::npos) {
      // HLS entries never become formats; they only supply the manifest address, and the first
      // plain http(s) one is kept. An entry without manifest_url offers its own url instead.
      std::string_view manifest = f["manifest_url"].string().value_or(*url);
      if (!set.hls_manifest_url && is_plain_http_url(manifest)) set.hls_manifest_url = std::string(manifest);
      continue;
    }
    // Compares the whole protocol name, so segmented kinds such as "http_dash_segments" are left
    // out, as is an entry with no protocol.
    if (protocol != "http" && protocol != "https") continue;
    StreamFormat format = read_format(f, vcodec, acodec);
    // A missing codec was read as "none" above, so an entry without a vcodec is filed as audio.
    if (vcodec == "none") {
      format.is_audio = true;
      set.audio_formats.push_back(std::move(format));
    } else if (acodec == "none") {
      set.video_formats.push_back(std::move(format));
    } else {
      format.is_muxed = true;
      set.muxed_formats.push_back(std::move(format));
    }
  }

  for (auto [key, list] : root["subtitles"].members())
    if (auto t = caption_from(key, list, false)) set.caption_tracks.push_back(std::move(*t));
  simdjson::dom::object autos = root["automatic_captions"].members();
  bool has_orig = false;
  // This needs a pass of its own: whether the loop below may take an ordinary key depends on keys
  // that can come later.
  for (auto [key, list] : autos) has_orig |= key.ends_with("-orig");
  bool added = false;
  for (auto [key, list] : autos) {
    // With "-orig" keys present, just those are taken, however many there are. Otherwise one track
    // is enough, and a language without WebVTT does not use up that place because `added` is set
    // only on success.
    if (has_orig ? !key.ends_with("-orig") : added) continue;
    if (auto t = caption_from(key, list, true)) {
      set.caption_tracks.push_back(std::move(*t));
      added = true;
    }
  }

  // Must follow the caption loops, since the last fallback searches caption_tracks.
  set.original_audio_language = original_language(root, set.caption_tracks);
  set.source = kSourceYtdlp;
  sort_stream_formats(set);
  return set;
}

namespace {

// One of the two members is set. A run that ended with a nonzero exit code still counts as output,
// so callers must check exit_code themselves.
struct RunOutcome {
  std::optional<platform::ProcessOutput> output;  // the program ran to its end
  std::optional<Error> error;                     // it could not start, or took too long
};

RunOutcome run_ytdlp(const fs::path& program, std::vector<std::string> args, const YtdlpOptions& run) {
  const std::chrono::milliseconds limit = run.time_limit;
  platform::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
  options.env = child_process_proxy(run.proxy).environment;
  platform::ProcessOutput out;
  auto proc = platform::spawn_process(
      options, [&](std::string_view c) { out.out.append(c); }, [&](std::string_view c) { out.err.append(c); });
  if (!proc) return {std::nullopt, std::move(proc).error()};
  auto code = (*proc)->wait_for(limit);
  if (!code) {
    (*proc)->kill_tree();
    proc->reset();  // waits for the readers
    return {std::nullopt, Error::format("yt-dlp did not finish within {:g} s and was stopped", limit.count() / 1000.0)};
  }
  proc->reset();
  out.exit_code = *code;
  return {std::move(out), std::nullopt};
}

// The last line of the error output that says anything, else "yt-dlp failed".
std::string failure_text(const std::string& err) {
  // `rest` and `last` are views into this repaired copy, so the result is copied into a new string
  // on return.
  std::string text = utf8_lossy(err);
  std::string_view rest = text;
  std::string_view last;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // Drops the CR of a CRLF line ending, which would otherwise end up in the message.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!trim_ascii(line).empty()) last = line;
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return last.empty() ? std::string("yt-dlp failed") : std::string(last);
}

}  // namespace

bool classify_ytdlp_error(std::string_view text) {
  std::string lower = ascii_lower(text);
  // Checked before the markers, so a text that mentions both "cancelled" and "unavailable" does
  // not lead to a retry.
  if (lower.find("cancelled") != std::string::npos) return false;
  for (const char* marker : {"not available", "unavailable", "requested format", "reloaded"})
    if (lower.find(marker) != std::string::npos) return true;
  return false;
}

Result<StreamSet> ytdlp_extract(const std::string& video_id, const std::optional<fs::path>& cookies,
                                const YtdlpOptions& options) {
  if (!is_valid_video_id(video_id)) return Error::format("invalid video id \"{}\"", video_id);
  const auto& find = options.find;
  std::optional<fs::path> program;
  if (find) program = find();
  if (!program) return Error("yt-dlp not found (install it or set its path in Settings)");

  RunOutcome first = run_ytdlp(*program, ytdlp_arguments(video_id, cookies, false, options), options);
  if (first.error) return *first.error;
  if (first.output->exit_code == 0) return parse_ytdlp_json(first.output->out, video_id);

  std::string stderr_text = utf8_lossy(first.output->err);
  if (classify_ytdlp_error(stderr_text)) {
    if (auto again = find()) {
      RunOutcome second = run_ytdlp(*again, ytdlp_arguments(video_id, cookies, true, options), options);
      if (second.output && second.output->exit_code == 0) return parse_ytdlp_json(second.output->out, video_id);
    }
  }
  return Error(failure_text(first.output->err));
}

}  // namespace kelvarin
