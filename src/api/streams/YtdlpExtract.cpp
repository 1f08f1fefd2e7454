#include "api/streams/YtdlpExtract.h"

#include "api/streams/Decimal.h"
#include "api/streams/JsonRead.h"
#include "api/streams/PlayerResponse.h"
#include "api/http/ProxyConfig.h"
#include "api/streams/TextUtil.h"
#include "core/Utf8.h"
#include "core/Endpoints.h"
#include "downloads/YtdlpTool.h"
#include "platform/Platform.h"
#include "settings/Settings.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <cmath>
#include <limits>

namespace kelvarin {

using namespace kelvarin::streams;
using simdjson::dom::element;
using simdjson::dom::element_type;
namespace fs = std::filesystem;

bool is_valid_video_id(std::string_view id) {
  if (id.size() != 11) return false;
  for (char c : id) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

static bool is_proxy_address(const std::string& setting) {
  auto parsed = parse_proxy_setting(setting);
  return parsed.ok() && parsed->has_value();
}

std::vector<std::string> ytdlp_arguments(const std::string& video_id, const std::optional<fs::path>& cookies,
                                         bool second_run) {
  std::vector<std::string> args = {"-J", "--no-warnings", "--no-playlist"};
  if (cookies) {
    args.emplace_back("--cookies");
    auto u8 = cookies->u8string();
    args.emplace_back(u8.begin(), u8.end());
  }
  // Only a real proxy address goes on the command line, and always as one argument.
  if (auto proxy = configured_proxy(); proxy && is_proxy_address(*proxy)) {
    args.emplace_back("--proxy");
    args.push_back(*proxy);
  }
  if (current_settings()->ipv4_only) args.emplace_back("--force-ipv4");
  args.push_back(endpoints()->web_origin + "/watch?v=" + video_id);
  if (second_run) {
    args.emplace_back("--extractor-args");
    args.emplace_back("youtube:player_client=ios;formats=missing_pot");
  }
  return args;
}

namespace {

// A JSON number as a double; none for other types.
std::optional<double> json_number(JsonValue v) {
  if (!v) return std::nullopt;
  switch (v->type()) {
    case element_type::INT64: {
      int64_t i = 0;
      return v->get_int64().get(i) ? std::nullopt : std::optional<double>(static_cast<double>(i));
    }
    case element_type::UINT64: {
      uint64_t u = 0;
      return v->get_uint64().get(u) ? std::nullopt : std::optional<double>(static_cast<double>(u));
    }
    case element_type::DOUBLE: {
      double d = 0;
      return v->get_double().get(d) ? std::nullopt : std::optional<double>(d);
    }
    default:
      return std::nullopt;
  }
}

// Cut toward zero into [0, max]; negative, NaN or absent gives 0.
template <typename T>
T clamp_number(std::optional<double> d) {
  if (!d || std::isnan(*d) || *d <= 0) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  if (*d >= kMax) return std::numeric_limits<T>::max();
  return static_cast<T>(*d);
}

// A JSON integer within int64; none for fractions, other types and larger values.
std::optional<int64_t> json_int64(JsonValue v) {
  if (!v || v->type() != element_type::INT64) return std::nullopt;
  int64_t i = 0;
  if (v->get_int64().get(i)) return std::nullopt;
  return i;
}

std::string_view string_or(JsonValue v, std::string_view key, std::string_view fallback) {
  return json_string(v, key).value_or(fallback);
}

StreamFormat read_format(element f, std::string_view vcodec, std::string_view acodec) {
  StreamFormat out;
  out.url = std::string(*json_string(f, "url"));
  bool audio = vcodec == "none";
  out.mime_type = fmt::format("{}/{}", audio ? "audio" : "video", string_or(f, "ext", ""));
  out.codecs = std::string(audio ? acodec : vcodec);
  if (auto id = json_string(f, "format_id")) out.itag = parse_u32(id->substr(0, id->find('-'))).value_or(0);
  auto tbr = json_number(json_member(f, "tbr"));
  if (tbr) *tbr *= 1000;  // kilobits per second
  out.bitrate = clamp_number<uint64_t>(tbr);
  out.width = static_cast<uint32_t>(json_nonneg_int(json_member(f, "width")));
  out.height = static_cast<uint32_t>(json_nonneg_int(json_member(f, "height")));
  out.fps = clamp_number<uint32_t>(json_number(json_member(f, "fps")));
  if (out.height != 0) out.quality_label = fmt::format("{}p", out.height);
  if (auto lang = json_string(f, "language")) out.audio_track_name = std::string(*lang);
  auto pref = json_int64(json_member(f, "language_preference"));
  out.audio_is_default = !(pref && *pref < 0);
  JsonValue size = json_member(f, "filesize");
  if (json_is_nonneg_int(size)) out.content_length = json_nonneg_int(size);
  return out;
}

std::optional<CaptionTrack> caption_from(std::string_view key, JsonValue list, bool is_auto) {
  for (element e : json_elements(list)) {
    if (json_string(e, "ext").value_or("") != "vtt") continue;
    CaptionTrack t;
    t.language = std::string(key);
    t.name = std::string(json_string(e, "name").value_or(key));
    t.url = std::string(json_string(e, "url").value_or(""));
    t.is_auto = is_auto;
    return t;
  }
  return std::nullopt;
}

std::optional<std::string> original_language(JsonValue root, const std::vector<CaptionTrack>& captions) {
  if (auto lang = json_string(root, "language"))
    if (auto label = audio_track_label(*lang)) return label;

  std::optional<std::string> best;
  int64_t best_pref = std::numeric_limits<int64_t>::min();
  for (element f : json_array(root, "formats")) {
    if (json_string(f, "vcodec").value_or("") != "none" || !json_string(f, "vcodec")) continue;
    auto lang = json_string(f, "language");
    if (!lang) continue;
    auto label = audio_track_label(*lang);
    if (!label) continue;
    int64_t pref = json_int64(json_member(f, "language_preference")).value_or(std::numeric_limits<int64_t>::min());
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
  simdjson::dom::parser parser;
  element root_el;
  if (auto err = parser.parse(json.data(), json.size()).get(root_el)) return Error(simdjson::error_message(err));
  JsonValue root = root_el;
  if (root_el.type() != element_type::OBJECT) root = std::nullopt;

  StreamSet set;
  set.video_id = video_id;
  set.title = std::string(string_or(root, "title", ""));
  if (auto channel = json_string(root, "channel")) set.author = std::string(*channel);
  else set.author = std::string(string_or(root, "uploader", ""));
  set.channel_id = std::string(string_or(root, "channel_id", ""));
  set.length_seconds = clamp_number<uint64_t>(json_number(json_member(root, "duration")));
  JsonValue views = json_member(root, "view_count");
  if (json_is_nonneg_int(views)) set.view_count = json_nonneg_int(views);
  set.description = std::string(string_or(root, "description", ""));
  set.is_live = json_bool(root, "is_live").value_or(false);

  for (element f : json_array(root, "formats")) {
    if (!json_string(f, "url")) continue;
    std::string_view protocol = string_or(f, "protocol", "");
    std::string_view vcodec = string_or(f, "vcodec", "none");
    std::string_view acodec = string_or(f, "acodec", "none");
    if (protocol.find("m3u8") != std::string_view::npos) {
      if (!set.hls_manifest_url)
        set.hls_manifest_url = std::string(json_string(f, "manifest_url").value_or(*json_string(f, "url")));
      continue;
    }
    if (protocol != "http" && protocol != "https") continue;
    StreamFormat format = read_format(f, vcodec, acodec);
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

  if (JsonValue subs = json_object_member(root, "subtitles")) {
    simdjson::dom::object obj;
    if (!subs->get_object().get(obj))
      for (auto [key, list] : obj)
        if (auto t = caption_from(key, list, false)) set.caption_tracks.push_back(std::move(*t));
  }
  if (JsonValue autos = json_object_member(root, "automatic_captions")) {
    simdjson::dom::object obj;
    if (!autos->get_object().get(obj)) {
      bool has_orig = false;
      for (auto [key, list] : obj) has_orig |= key.ends_with("-orig");
      bool added = false;
      for (auto [key, list] : obj) {
        if (has_orig ? !key.ends_with("-orig") : added) continue;
        if (auto t = caption_from(key, list, true)) {
          set.caption_tracks.push_back(std::move(*t));
          added = true;
        }
      }
    }
  }

  set.original_audio_language = original_language(root, set.caption_tracks);
  set.source = kSourceYtdlp;
  sort_stream_formats(set);
  return set;
}

namespace {

struct RunOutcome {
  std::optional<platform::ProcessOutput> output;  // the program ran to its end
  std::optional<Error> error;                     // it could not start, or took too long
};

RunOutcome run_ytdlp(const fs::path& program, std::vector<std::string> args, std::chrono::milliseconds limit) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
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
  std::string text = utf8_lossy(err);
  std::string_view rest = text;
  std::string_view last;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!trim_ascii(line).empty()) last = line;
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return last.empty() ? std::string("yt-dlp failed") : std::string(last);
}

}  // namespace

Result<StreamSet> ytdlp_extract(const std::string& video_id, const std::optional<fs::path>& cookies,
                                const YtdlpOptions& options) {
  if (!is_valid_video_id(video_id)) return Error::format("invalid video id \"{}\"", video_id);
  auto find = options.find ? options.find : [] { return find_ytdlp(); };
  auto program = find();
  if (!program) return Error("yt-dlp not found (install it or set its path in Settings)");

  RunOutcome first = run_ytdlp(*program, ytdlp_arguments(video_id, cookies, false), options.time_limit);
  if (first.error) return *first.error;
  if (first.output->exit_code == 0) return parse_ytdlp_json(first.output->out, video_id);

  std::string stderr_text = utf8_lossy(first.output->err);
  if (classify_ytdlp_error(stderr_text)) {
    if (auto again = find()) {
      RunOutcome second = run_ytdlp(*again, ytdlp_arguments(video_id, cookies, true), options.time_limit);
      if (second.output && second.output->exit_code == 0) return parse_ytdlp_json(second.output->out, video_id);
    }
  }
  return Error(failure_text(first.output->err));
}

}  // namespace kelvarin
