#pragma once
// The external players' connection to the rest of the program: the stream resolver, the player's
// format choice (H.264 first) and the local stream proxy, which serves the player its streams.
// (The downloads' own connections need nothing above them: default_download_services(streams).)
//
// Thread safety: what it returns may be called from any worker thread.

#include "downloads/ExternalPlayer.h"

#include <filesystem>

namespace kelvarin {
class SettingsHolder;
class StreamResolver;
}  // namespace kelvarin
namespace kelvarin::proxy {
class ProxyService;
}

namespace kelvarin::app {

// Over `streams`, `proxy` and `settings`, with the play list of the default-player road written into
// `data_dir`.
ExternalPlayerServices program_external_player_services(std::filesystem::path data_dir, StreamResolver& streams,
                                                        proxy::ProxyService& proxy, SettingsHolder& settings);

}  // namespace kelvarin::app
