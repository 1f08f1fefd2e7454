#pragma once
// The rows of the context menus, decided in plain C++: which entries a menu has, in which order,
// with which translated label and icon, and the YouTube addresses the entries copy or open. The Qt
// side (cards/Menus.h, player/PlayerMenu.h, widgets/TextMenu.h) turns each row into an OpenMenu
// entry with its handler when the menu opens.
//
// Addresses are built from the fixed web origin and short-link host (ui/app/LinkIds.h), never from
// the endpoint configuration, and every id is percent-encoded as one component, so an id from an
// answer cannot reach another path, query or host.
//
// Thread safety: pure functions.

#include "model/Items.h"
#include "ui/app/Route.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {

template <typename Action>
struct MenuRow {
  Action action;
  std::string label;  // translated
  std::string icon;
  std::string text;  // what the entry acts on, where it is a text (a link to copy)
  bool operator==(const MenuRow&) const = default;
};

// ---- the video menu ----
enum class VideoAction {
  OpenInNewTab,
  AddToQueue,
  SaveToWatchLater,
  SaveToPlaylist,
  Download,
  OpenInExternalPlayer,
  CopyLink,
  OpenOnYoutube,
  DontRecommendChannel,
  RemoveFromHistory,
};
// The eight fixed entries, "Don't recommend channel" for a video with a channel id, and "Remove from
// history" when the video has a history row.
std::vector<MenuRow<VideoAction>> video_menu_rows(const VideoItem& video, bool in_history);
// "Open in new tab": the Shorts route at a short, else the Watch route.
Route video_menu_route(const VideoItem& video);

// ---- the player menu ----
enum class PlayerAction { ToggleLoop, CopyUrl, CopyUrlAtTime, Screenshot, ToggleStats, PlayPause };
std::vector<MenuRow<PlayerAction>> player_menu_rows(bool loop_video, bool show_stats);

// ---- the text menu of rich text ----
enum class TextAction { CopyAll, CopyLink };
// "Copy all text", then one entry for each of the first three links (`text` holds the whole link;
// the label shows its first 40 characters and "…" when it is longer).
std::vector<MenuRow<TextAction>> text_menu_rows(const std::string& whole_text, const std::vector<std::string>& links);

// ---- the channel page's menu ----
enum class ChannelAction { CopyLink, OpenOnYoutube, Unblock, Block, ResetSpeed };
std::vector<MenuRow<ChannelAction>> channel_menu_rows(bool blocked, bool has_remembered_speed);

// ---- addresses ----
// "https://www.youtube.com/watch?v=<id>".
std::string youtube_watch_address(std::string_view video_id);
// "https://www.youtube.com/channel/<id>".
std::string youtube_channel_address(std::string_view channel_id);
// "https://youtu.be/<id>", with "?t=<seconds>" when given.
std::string youtube_short_address(std::string_view video_id, std::optional<uint64_t> seconds = std::nullopt);
// A position as whole seconds: negative or NaN gives 0, the fraction is dropped, beyond the range
// the largest value.
uint64_t whole_seconds(double position);

}  // namespace kelvarin::ui
