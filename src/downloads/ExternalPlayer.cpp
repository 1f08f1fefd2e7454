/*
 * Starts a media player on a video's stream addresses and reports the outcome as a toast.
 * open_in_external_player takes the setting on the UI thread and hands the rest to
 * launch_external_player on the worker, which resolves the streams, works out the start second and
 * chooses the player. A known executable gets a command line shaped by player_style; without one,
 * a single address goes into a play list that the system opens. On both roads the addresses must
 * pass accepted_player_address before a file is written or a program started.
 */
#include "downloads/ExternalPlayer.h"

#include "core/Text.h"
#include "core/Url.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

namespace kelvarin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoStream = "no stream for this video";
constexpr std::string_view kNoDefaultStream = "this video has no stream a default player can open. Install VLC or mpv";

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Joins the parts to the variable's folder and accepts the result only if the file exists. An
// unset or empty variable means not found; an empty base would otherwise leave a relative path
// that is looked up in the current folder.
std::optional<DetectedPlayer> under_variable(const char* variable, std::initializer_list<const char*> parts,
                                             const char* name) {
  auto base = platform::environment_variable(variable);
  if (!base || base->empty()) return std::nullopt;
  fs::path p = platform::path_from_utf8(*base);
  for (const char* part : parts) p /= part;
  if (!is_file(p)) return std::nullopt;
  return DetectedPlayer{name, platform::path_to_utf8(p)};
}

std::optional<DetectedPlayer> on_path(const char* command, const char* name) {
  auto found = platform::find_program_on_path(command);
  if (!found || !is_file(*found)) return std::nullopt;
  return DetectedPlayer{name, platform::path_to_utf8(*found)};
}

// A line break in a title would begin a new play list line, which a player could read as an entry
// or an option.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// The player's addresses of a stream set, as the local stream proxy serves them.
struct Addresses {
  // The address to open; it is an audio address when the format choice yields sound but no
  // picture.
  std::string video;
  std::optional<std::string> audio;
};

// Chooses what to open: the HLS playlist for live and HLS sets, else the chosen separate formats,
// else a combined stream. Any address the proxy callbacks refuse ends the launch with kNoStream.
Result<Addresses> player_addresses(const StreamSet& set, uint32_t max_height, const ExternalPlayerServices& s) {
  auto required = [](std::optional<std::string> address) -> Result<std::string> {
    if (!address) return Error(std::string(kNoStream));
    return std::move(*address);
  };
  // A set with neither video-only nor combined formats also takes the HLS road, even when it lists
  // audio formats.
  const bool hls = set.is_live || set.is_hls || (set.video_formats.empty() && set.muxed_formats.empty());
  if (hls) {
    if (!set.hls_manifest_url) return Error(std::string(kNoStream));
    KEL_TRY(std::string video, required(s.proxied_hls_url(*set.hls_manifest_url, max_height)));
    return Addresses{std::move(video), std::nullopt};
  }
  auto [video, audio] = s.select_formats(set, max_height);
  if (video) {
    KEL_TRY(std::string v, required(s.proxy_stream_url(*video)));
    Addresses a{std::move(v), std::nullopt};
    // A refused audio address fails the whole launch instead of playing the picture without sound.
    if (audio) {
      KEL_TRY(std::string au, required(s.proxy_stream_url(*audio)));
      a.audio = std::move(au);
    }
    return a;
  }
  if (audio) {
    KEL_TRY(std::string v, required(s.proxy_stream_url(*audio)));
    return Addresses{std::move(v), std::nullopt};
  }
  // Guards back() below, which must not be called on an empty list.
  if (set.muxed_formats.empty()) return Error(std::string(kNoStream));
  KEL_TRY(std::string v, required(s.proxy_stream_url(set.muxed_formats.back())));
  return Addresses{std::move(v), std::nullopt};
}

// The play list carries one address and cannot name a separate audio stream, so only an HLS
// playlist or a combined stream will do. Sets offering just separate formats end in
// kNoDefaultStream.
Result<std::string> play_in_default_player(const StreamSet& set, uint32_t max_height, std::optional<uint64_t> start,
                                           const ExternalPlayerServices& s) {
  std::optional<std::string> address;
  if (set.is_live || set.is_hls) {
    if (set.hls_manifest_url) address = s.proxied_hls_url(*set.hls_manifest_url, max_height);
  } else if (!set.muxed_formats.empty()) {
    address = s.proxy_stream_url(set.muxed_formats.back());
  }
  if (!address || !accepted_player_address(*address)) return Error(std::string(kNoDefaultStream));
  KEL_TRY(std::string text, play_list_text(set.length_seconds, set.title, start, *address));
  // The name is fixed, so each launch replaces the play list of the one before.
  const fs::path file = s.data_dir / "kelvarin-play.m3u";
  KEL_TRY_STATUS(platform::write_file_atomic(file, text));
  KEL_TRY_STATUS(s.open_file(file));
  // Stands where a player's name would, because the caller puts it into the "Playing in" toast.
  return std::string(tr("your default player"));
}

}  // namespace

// The order is the preference: installation folders come before the search path, and VLC before
// mpv within each group.
std::optional<DetectedPlayer> detect_players() {
  if (auto p = under_variable("ProgramFiles", {"VideoLAN", "VLC", "vlc.exe"}, "VLC")) return p;
  if (auto p = under_variable("ProgramFiles(x86)", {"VideoLAN", "VLC", "vlc.exe"}, "VLC")) return p;
  // In a 32-bit process on 64-bit Windows, ProgramFiles names the x86 folder; ProgramW6432 still
  // leads to the 64-bit one.
  if (auto p = under_variable("ProgramW6432", {"VideoLAN", "VLC", "vlc.exe"}, "VLC")) return p;
  if (auto p = under_variable("LOCALAPPDATA", {"Programs", "mpv", "mpv.exe"}, "mpv")) return p;
  if (auto p = on_path("vlc", "VLC")) return p;
  if (auto p = on_path("mpv", "mpv")) return p;
  return on_path("celluloid", "Celluloid");
}

// The whole path is searched, folders included, and the first match wins: "/opt/mpv/celluloid" is
// Celluloid, while "/opt/vlc/mpv" counts as Vlc.
PlayerStyle player_style(std::string_view executable) {
  const std::string lower = ascii_lower(executable);
  if (lower.find("vlc") != std::string::npos) return PlayerStyle::Vlc;
  if (lower.find("celluloid") != std::string::npos) return PlayerStyle::Celluloid;
  if (lower.find("mpv") != std::string::npos) return PlayerStyle::Mpv;
  return PlayerStyle::Generic;
}

bool accepted_player_address(std::string_view address) { return is_plain_http_url(address); }

std::vector<std::string> player_arguments(PlayerStyle style, const PlayerStart& s) {
  std::vector<std::string> args;
  switch (style) {
    case PlayerStyle::Vlc:
      if (s.audio) args.push_back(fmt::format("--input-slave={}", *s.audio));
      if (s.start) args.push_back(fmt::format("--start-time={}", *s.start));
      args.push_back(fmt::format("--meta-title={}", s.title));
      // No "--" precedes the address here; having passed accepted_player_address, it starts with
      // http and cannot look like an option.
      args.push_back(s.video);
      break;
    case PlayerStyle::Celluloid:
      // Celluloid hands options that begin with "--mpv-" on to mpv, hence the prefix.
      if (s.audio) args.push_back(fmt::format("--mpv-audio-file={}", *s.audio));
      if (s.start) args.push_back(fmt::format("--mpv-start={}", *s.start));
      args.emplace_back("--");
      args.push_back(s.video);
      break;
    case PlayerStyle::Mpv:
      if (s.audio) args.push_back(fmt::format("--audio-file={}", *s.audio));
      if (s.start) args.push_back(fmt::format("--start={}", *s.start));
      args.push_back(fmt::format("--force-media-title={}", s.title));
      args.emplace_back("--");
      args.push_back(s.video);
      break;
    // A player of unknown kind gets no options, so a separate audio address, the start and the
    // title cannot be passed on.
    case PlayerStyle::Generic: args.push_back(s.audio && s.combined ? *s.combined : s.video); break;
  }
  return args;
}

std::optional<uint64_t> player_start_seconds(double start, uint64_t length_secs) {
  // Written as a negated comparison so that NaN gives no start as well.
  if (!(start > 1.0)) return std::nullopt;
  // A length of 0 means unknown and skips this check. For a length of 100, a start of 95 is
  // refused because 100 is not above 100, while 94.9 passes and becomes 94.
  if (length_secs != 0 && !(static_cast<double>(length_secs) > start + 5.0)) return std::nullopt;
  return static_cast<uint64_t>(std::trunc(start));
}

Result<std::string> play_list_text(uint64_t length_secs, std::string_view title, std::optional<uint64_t> start,
                                   std::string_view address) {
  // The title is flattened to one line, but an address cannot be altered without pointing
  // elsewhere, so it is refused instead.
  if (address.find_first_of("\r\n") != std::string_view::npos)
    return Error("a stream address with a line break cannot go into a play list");
  // For length 100, title "A" and start 30 the lines are "#EXTM3U", "#EXTINF:100,A",
  // "#EXTVLCOPT:start-time=30" and the address. The start line is a VLC extension; to other
  // players it is a comment.
  std::string text = fmt::format("#EXTM3U\n#EXTINF:{},{}\n", length_secs, one_line(title));
  if (start) text += fmt::format("#EXTVLCOPT:start-time={}\n", *start);
  text += address;
  text += '\n';
  return text;
}

// "/usr/bin/mpv" is shown as "mpv" and "vlc.exe" as "vlc". A setting that ends in a separator has
// no file name and is shown unchanged.
std::string player_display_name(std::string_view setting) {
  const fs::path path = platform::path_from_utf8(setting);
  if (!path.has_filename()) return std::string(setting);
  return platform::path_to_utf8(path.stem());
}

Status start_detached_program(const fs::path& program, std::vector<std::string> args) {
  platform::SpawnOptions options;
  options.program = program;
  options.args = std::move(args);
  options.detached = true;
  options.inherit_stdin = true;
  // Output is not captured: the player outlives this call, and nobody would be left to read its
  // pipes.
  options.capture_stdout = false;
  options.capture_stderr = false;
  auto process = platform::spawn_process(options);
  if (!process.ok()) return std::move(process).error();
  // Success means the process was started; what the player does with its arguments is not known
  // here.
  return {};
}

Result<std::string> launch_external_player(const std::string& video_id, double start, std::string_view setting,
                                           const ExternalPlayerServices& services) {
  KEL_TRY(StreamSet set, services.resolve_streams(video_id));
  const uint32_t max_height = services.settings.current()->default_quality;
  const std::optional<uint64_t> start_at = player_start_seconds(start, set.length_seconds);

  std::string executable, name;
  // A configured player wins without a look at the disk, so a wrong path shows up only as the
  // failure to start it.
  if (!setting.empty()) {
    executable = std::string(setting);
    name = player_display_name(setting);
  } else if (auto detected = services.detect_players()) {
    executable = detected->path;
    name = detected->name;
  } else {
    return play_in_default_player(set, max_height, start_at, services);
  }

  KEL_TRY(Addresses addresses, player_addresses(set, max_height, services));
  PlayerStart s;
  s.video = std::move(addresses.video);
  s.audio = std::move(addresses.audio);
  s.start = start_at;
  s.title = set.title;
  const PlayerStyle style = player_style(executable);
  // A generic player takes one address, so picture and sound have to come from a combined stream
  // when the set has one. The other styles are given both addresses.
  if (style == PlayerStyle::Generic && s.audio && !set.muxed_formats.empty()) {
    s.combined = services.proxy_stream_url(set.muxed_formats.back());
    if (!s.combined) return Error(std::string(kNoStream));
  }
  // Only what the player is given is checked: the one address of the generic style.
  for (const std::optional<std::string>& a : style == PlayerStyle::Generic
                                                 ? std::vector{s.combined ? s.combined : std::optional(s.video)}
                                                 : std::vector{std::optional(s.video), s.audio})
    if (a && !accepted_player_address(*a)) return Error(std::string(kNoStream));

  const std::vector<std::string> args = player_arguments(style, s);
  // Only the innermost cause is kept, with the player's name before it, so the toast tells which
  // program failed.
  if (Status started = services.start_player(platform::path_from_utf8(executable), args); !started.ok())
    return Error(fmt::format("{}: {}", name, started.error().root().message()));
  return name;
}

void open_in_external_player(const std::string& video_id, double start, const ExternalPlayerServices& services,
                             const ExternalPlayerPorts& ports) {
  // Trimmed here because launch_external_player takes the setting as given: a value of blanks
  // alone becomes empty and leads to detection.
  std::string setting(trim_unicode(services.settings.current()->external_player));
  ports.toast(std::string(tr("Opening in your video player\xE2\x80\xA6")));
  // The work captures copies of the id, the setting and the services, since the caller's
  // references may be gone by the time the worker runs it.
  run_on_worker(
      *ports.worker, *ports.ui,
      [video_id, start, setting = std::move(setting), services]() -> Result<std::string> {
        // An exception becomes an ordinary error, so the user still gets an outcome toast after
        // the "Opening" one.
        try {
          return launch_external_player(video_id, start, setting, services);
        } catch (...) {
          return Error("worker thread panicked");
        }
      },
      [toast = ports.toast](Result<std::string> launched) {
        if (launched.ok()) toast(tr_fmt("Playing in {0}. Keep Kelvarin open while it plays", *launched));
        else toast(tr_fmt("Couldn't open a video player: {0}", launched.error().to_string()));
      });
}

}  // namespace kelvarin
