#pragma once
// What the menus' entries (cards/Menus.h, the player view's "Open in external player", the watch
// page's download menu, a playlist's "Download all") call beyond the store, the settings and the
// shell. The interface session keeps one in its context (UiContext::menu_hooks()) and sets the
// download and external-player hooks to its downloads while they live; an unset hook leaves its
// entry without effect, except `enqueue`, which falls back to the context's Player.
//
// Thread safety: UI thread only.

#include "model/Items.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui {

struct MenuHooks {
  // Adds the video to the Player's queue; unset: the context's Player.
  std::function<void(const VideoItem&)> enqueue;
  // The download list: the video, in a format ("audio", a height) or as the download settings say.
  std::function<void(const VideoItem&, const std::optional<std::string>& format)> start_download;
  // Resolves the video and hands it to the configured external player, from a position in seconds.
  std::function<void(const std::string& video_id, double start)> open_in_external_player;
  // The download list: one download per video, as the download settings say.
  std::function<void(std::vector<VideoItem> videos)> start_batch_download;
};

// A download entry picked (a card's menu, the watch page's download menu): hands the video to the
// download list.
void request_download(const MenuHooks& hooks, const VideoItem& video, const std::optional<std::string>& format);
// "Download all" of a list: one download per video, as the download settings say (the download list
// then says how many); nothing for none.
void request_downloads(const MenuHooks& hooks, const std::vector<VideoItem>& videos);

}  // namespace kelvarin::ui
