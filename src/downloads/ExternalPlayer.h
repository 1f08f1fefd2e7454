#pragma once
// Handing a video to a media player outside the program: VLC, mpv or Celluloid when one is
// installed or named in the external_player setting, else the system's default player through a
// one-entry play list (kelvarin-play.m3u in the data folder). The player gets stream addresses on
// the local stream proxy whenever it runs, so it plays only while the program runs.
//
// Only http(s) addresses without control characters reach a player, after "--" where the player
// reads one (mpv, Celluloid), so no address is ever read as an option. A bare player name is looked
// up on the search path, never in the current folder.
//
// Thread safety: launch_external_player and detect_players block (resolution, files, process
// start) and run on a worker; open_in_external_player runs on the UI thread. The rest is pure.

#include "api/streams/StreamSet.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "core/ToastSink.h"
#include "core/Worker.h"
#include "downloads/DownloadSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

class SettingsHolder;

struct DetectedPlayer {
  std::string name;  // "VLC", "mpv" or "Celluloid"
  std::string path;  // the executable

  bool operator==(const DetectedPlayer&) const = default;
};

// The first installed player: VLC under ProgramFiles, ProgramFiles(x86) or ProgramW6432, mpv under
// LOCALAPPDATA\Programs, then vlc, mpv and celluloid on the search path.
std::optional<DetectedPlayer> detect_players();

// How a player takes its arguments, from its lower-cased executable path: "vlc", then
// "celluloid", then "mpv", else one plain address.
enum class PlayerStyle { Vlc, Celluloid, Mpv, Generic };
PlayerStyle player_style(std::string_view executable);

// Whether a player may be handed this address: a plain http(s) address without control characters
// (core/Url.h).
bool accepted_player_address(std::string_view address);

// What a player is started with.
struct PlayerStart {
  std::string video;                 // the address to open
  std::optional<std::string> audio;  // a separate audio address
  std::optional<uint64_t> start;     // whole seconds
  std::string title;
  // Generic style with a separate audio: the best combined stream, which a plain player plays whole.
  std::optional<std::string> combined;
};
std::vector<std::string> player_arguments(PlayerStyle style, const PlayerStart& start);

// The start passed on: only past the first second and, for a video of known length, more than five
// seconds before its end; whole seconds.
std::optional<uint64_t> player_start_seconds(double start, uint64_t length_secs);

// The play list of the default-player road; fails for an address holding a line break.
Result<std::string> play_list_text(uint64_t length_secs, std::string_view title, std::optional<uint64_t> start,
                                   std::string_view address);

// The name a configured player is shown under: its file name without the extension.
std::string player_display_name(std::string_view setting);

// What a launch uses of the rest of the program; the composition root wires the stream resolver,
// the format choice and the local stream proxy.
struct ExternalPlayerServices {
  // The settings it reads (the quality, the external_player setting); required.
  DownloadSettingsPort settings;
  std::function<Result<StreamSet>(const std::string& video_id)> resolve_streams;
  // The video-only and audio-only formats the player's choice picks at most this high, H.264 first.
  std::function<std::pair<std::optional<StreamFormat>, std::optional<StreamFormat>>(const StreamSet&, uint32_t)>
      select_formats;
  // The addresses the player is given (on the proxy when it runs); none for an address that is no
  // plain http(s) address.
  std::function<std::optional<std::string>(const std::string& hls_url, uint32_t max_height)> proxied_hls_url;
  std::function<std::optional<std::string>(const StreamFormat& format)> proxy_stream_url;
  std::function<std::optional<DetectedPlayer>()> detect_players = [] { return kelvarin::detect_players(); };
  // Starts the player and does not wait for it.
  std::function<Status(const std::filesystem::path& program, std::vector<std::string> args)> start_player;
  // Opens the play list with the system's default handler.
  std::function<Status(const std::filesystem::path& file)> open_file;
  std::filesystem::path data_dir;
};

// Starts a detached program from an argument vector (a bare name found on the search path).
Status start_detached_program(const std::filesystem::path& program, std::vector<std::string> args);

// Resolves the video and starts the player (the trimmed external_player setting, else the
// detected one, else the default player); returns the name of the player started.
Result<std::string> launch_external_player(const std::string& video_id, double start, std::string_view setting,
                                           const ExternalPlayerServices& services);

// What the UI-thread half needs: where to run the launch, where the answer comes back, the toasts.
struct ExternalPlayerPorts {
  Worker* worker = nullptr;
  Executor* ui = nullptr;
  std::function<void(std::string message)> toast;
};

// "Open in external player": a toast at once, the launch on the worker, its outcome as a toast.
void open_in_external_player(const std::string& video_id, double start, const ExternalPlayerServices& services,
                             const ExternalPlayerPorts& ports);

}  // namespace kelvarin
