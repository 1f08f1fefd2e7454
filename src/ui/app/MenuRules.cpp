/*
 * Builds the rows of the context menus from a few flags and ids, together with the addresses some
 * rows carry. Each builder lists its fixed rows first and appends the conditional ones, so the
 * insertion order is the order of the menu. Labels are translated while the rows are built.
 */
#include "ui/app/MenuRules.h"

#include "core/Url.h"
#include "core/Utf8.h"
#include "i18n/I18n.h"
#include "model/Ids.h"
#include "ui/app/LinkIds.h"

#include <fmt/format.h>

#include <limits>

namespace kelvarin::ui {

namespace {

template <typename Action>
MenuRow<Action> row(Action action, std::string_view english, std::string_view icon, std::string text = {}) {
  return {action, std::string(tr(english)), std::string(icon), std::move(text)};
}

}  // namespace

Route video_menu_route(const VideoItem& video) {
  if (video.is_short) return route::Shorts{video.id};
  return route::Watch{video.id, std::nullopt, std::nullopt};
}

std::vector<MenuRow<VideoAction>> video_menu_rows(const VideoItem& video, bool in_history) {
  using A = VideoAction;
  std::vector<MenuRow<A>> rows{
      row(A::OpenInNewTab, "Open in new tab", "app-window"),
      row(A::AddToQueue, "Add to queue", "list-plus"),
      row(A::SaveToWatchLater, "Save to Watch later", "clock"),
      row(A::SaveToPlaylist, "Save to playlist…", "bookmark"),
      row(A::Download, "Download", "download"),
      row(A::OpenInExternalPlayer, "Open in external player", "external-link"),
      row(A::CopyLink, "Copy link", "link", youtube_watch_address(video.id)),
      row(A::OpenOnYoutube, "Open on YouTube", "globe", youtube_watch_address(video.id)),
  };
  if (video.channel_id) rows.push_back(row(A::DontRecommendChannel, "Don't recommend channel", "ban"));
  if (in_history) rows.push_back(row(A::RemoveFromHistory, "Remove from history", "eye-off"));
  return rows;
}

std::vector<MenuRow<PlayerAction>> player_menu_rows(bool loop_video, bool show_stats) {
  using A = PlayerAction;
  // The loop label names the present state ("Loop: on" while looping), whereas the stats label
  // names what a click will do ("Hide stats for nerds" while they are shown).
  return {
      row(A::ToggleLoop, loop_video ? "Loop: on" : "Loop: off", "repeat"),
      row(A::CopyUrl, "Copy video URL", "link"),
      row(A::CopyUrlAtTime, "Copy video URL at current time", "clock"),
      row(A::Screenshot, "Screenshot", "camera"),
      row(A::ToggleStats, show_stats ? "Hide stats for nerds" : "Stats for nerds", "activity"),
      row(A::PlayPause, "Play / pause", "pause"),
  };
}

std::vector<MenuRow<TextAction>> text_menu_rows(const std::string& whole_text, const std::vector<std::string>& links) {
  std::vector<MenuRow<TextAction>> rows{row(TextAction::CopyAll, "Copy all text", "copy", whole_text)};
  for (size_t i = 0; i < links.size() && i < 3; ++i) {
    // The prefix is compared with the whole link by size: a 60-letter ASCII link is cut to 40 and
    // gets the "…", one of exactly 40 is shown whole without it.
    const std::string_view shown = utf8_prefix(links[i], 40);
    std::string label =
        shown.size() < links[i].size() ? tr_fmt("Copy link {0}…", shown) : tr_fmt("Copy link {0}", links[i]);
    rows.push_back({TextAction::CopyLink, std::move(label), "link", links[i]});
  }
  return rows;
}

std::vector<MenuRow<ChannelAction>> channel_menu_rows(bool blocked, bool has_remembered_speed) {
  using A = ChannelAction;
  std::vector<MenuRow<A>> rows{row(A::CopyLink, "Copy channel link", "link"),
                               row(A::OpenOnYoutube, "Open on YouTube", "globe")};
  // A channel gets either Unblock or Block, never both, so the menu has three rows, or four with a
  // remembered speed.
  if (blocked) rows.push_back(row(A::Unblock, "Unblock channel", "circle-check"));
  else rows.push_back(row(A::Block, "Block channel (hide everywhere)", "ban"));
  if (has_remembered_speed) rows.push_back(row(A::ResetSpeed, "Reset remembered speed", "gauge"));
  return rows;
}

std::string youtube_watch_address(std::string_view video_id) { return watch_url(kYoutubeWebAddress, video_id); }

std::string youtube_channel_address(std::string_view channel_id) { return channel_url(kYoutubeWebAddress, channel_id); }

std::string youtube_short_address(std::string_view video_id, std::optional<uint64_t> seconds) {
  std::string out = fmt::format("https://{}/{}", kYoutubeShortHost, url_encode(video_id));
  // Tests whether a time was given, not its value: 90 appends "?t=90", and 0 still appends "?t=0".
  if (seconds) out += fmt::format("?t={}", *seconds);
  return out;
}

uint64_t whole_seconds(double position) {
  // Written as a negated comparison because every comparison with NaN is false; `position <= 0`
  // would let NaN through to the cast.
  if (!(position > 0)) return 0;
  // The literal is 2^64, which a double holds exactly. Casting a value this large or infinite to
  // uint64_t would be undefined, so it is capped first; below it, 12.9 becomes 12.
  if (position >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(position);
}

}  // namespace kelvarin::ui
