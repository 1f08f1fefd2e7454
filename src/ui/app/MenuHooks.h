#pragma once
// What the menus' entries (cards/Menus.h, the player view's "Open in external player", the watch
// page's download menu) call beyond the store, the settings and the shell. The owners set theirs
// when they exist (the download list, the external players); an unset hook leaves its entry
// without effect, except `enqueue`, which falls back to the PlayerHandle's Player, and
// `start_download`, whose entries go through request_download() and say that downloads are not
// available.
//
// Thread safety: UI thread only.

#include "model/Items.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui {

struct MenuHooks {
  // Adds the video to the Player's queue; unset: the PlayerHandle's Player.
  std::function<void(const VideoItem&)> enqueue;
  // The download list: the video, in a format ("audio", a height) or as the download settings say.
  std::function<void(const VideoItem&, const std::optional<std::string>& format)> start_download;
  // Resolves the video and hands it to the configured external player, from a position in seconds.
  std::function<void(const std::string& video_id, double start)> open_in_external_player;
};
MenuHooks& menu_hooks();

// A download entry picked (a card's menu, the watch page's download menu): hands the video to the
// download list, or, while there is none, shows the toast "Downloads are not available yet".
void request_download(const VideoItem& video, const std::optional<std::string>& format);
// "Download all" of a list: each video as the download settings say, with the toast "Downloading
// {0} videos" for more than one; nothing for none; one "Downloads are not available yet" while
// there is no download list.
void request_downloads(const std::vector<VideoItem>& videos);

}  // namespace kelvarin::ui
