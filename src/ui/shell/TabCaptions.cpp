/*
 * Chooses a tab's icon and caption from its route alone, plus the followed channels and the
 * playing video where the route holds only an id. Names found that way pass through
 * bounded_line(); without a match a translated generic word is used.
 */
#include "ui/shell/TabCaptions.h"

#include "i18n/I18n.h"
#include "ui/kit/TextBounds.h"

namespace kelvarin::shell {

namespace route = ui::route;

std::string_view tab_icon(const ui::Route& r) {
  switch (ui::route_kind(r)) {
    case ui::RouteKind::Home:
    case ui::RouteKind::Explore: return "house";
    case ui::RouteKind::Shorts: return "zap";
    case ui::RouteKind::Subscriptions:
    case ui::RouteKind::Channels: return "tv";
    case ui::RouteKind::History: return "history";
    case ui::RouteKind::Playlists:
    case ui::RouteKind::LocalPlaylist:
    case ui::RouteKind::Playlist: return "list-video";
    case ui::RouteKind::Search: return "search";
    case ui::RouteKind::Channel: return "circle-user";
    case ui::RouteKind::Watch: return "play";
    case ui::RouteKind::Settings: return "settings";
    case ui::RouteKind::Downloads: return "download";
  }
  // Reached only when the kind matches none of the cases above.
  return "house";
}

std::string tab_caption(const ui::Route& r, const std::vector<SubscriptionRecord>& followed,
                        const std::optional<PlayingVideo>& playing) {
  if (const auto* c = std::get_if<route::Channel>(&r)) {
    // An empty list simply yields the generic caption, so callers may pass one when no channel tab
    // is open.
    for (const auto& s : followed)
      if (s.channel_id == c->id) return ui::bounded_line(s.name);
    return std::string(tr("Channel"));
  }
  if (const auto* w = std::get_if<route::Watch>(&r)) {
    // A Watch tab gets the title only while its own video is the one playing.
    if (playing && playing->id == w->video_id && !playing->title.empty()) return ui::bounded_line(playing->title);
    return std::string(tr("Video"));
  }
  return ui::route_title(r);
}

}  // namespace kelvarin::shell
