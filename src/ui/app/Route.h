#pragma once
// Where the main window can go: one value per page kind, with the payload that page is built from.
// Routes are small values: copied freely, compared field by field, never stored or sent anywhere.
//
// Thread safety: plain values and pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kelvarin::ui {

namespace route {
struct Home {
  bool operator==(const Home&) const = default;
};
// One Explore category: 0 Music, 1 Gaming, 2 News, 3 Sports, 4 Live, 5 Fashion & Beauty, 6 Learning.
// A larger index is still a valid route; its caption is empty.
struct Explore {
  uint64_t category = 0;
  bool operator==(const Explore&) const = default;
};
struct Shorts {
  std::optional<std::string> video_id;  // the short to start at
  bool operator==(const Shorts&) const = default;
};
struct Subscriptions {
  bool operator==(const Subscriptions&) const = default;
};
struct Channels {
  bool operator==(const Channels&) const = default;
};
struct History {
  bool operator==(const History&) const = default;
};
struct Playlists {
  bool operator==(const Playlists&) const = default;
};
struct LocalPlaylist {
  int64_t id = 0;
  bool operator==(const LocalPlaylist&) const = default;
};
struct Playlist {
  std::string id;  // a YouTube playlist id
  bool operator==(const Playlist&) const = default;
};
struct Search {
  std::string query;
  bool operator==(const Search&) const = default;
};
struct Channel {
  std::string id;
  bool operator==(const Channel&) const = default;
};
struct Watch {
  std::string video_id;
  std::optional<std::string> list;  // the playlist the video is played from ("local:<n>" for a local one)
  std::optional<double> start;      // seconds; compared as floating-point numbers
  bool operator==(const Watch&) const = default;
};
struct Settings {
  bool operator==(const Settings&) const = default;
};
struct Downloads {
  bool operator==(const Downloads&) const = default;
};
}  // namespace route

// The alternatives in their fixed order; RouteKind numbers them the same way.
using Route = std::variant<route::Home, route::Explore, route::Shorts, route::Subscriptions, route::Channels,
                           route::History, route::Playlists, route::LocalPlaylist, route::Playlist, route::Search,
                           route::Channel, route::Watch, route::Settings, route::Downloads>;

enum class RouteKind {
  Home,
  Explore,
  Shorts,
  Subscriptions,
  Channels,
  History,
  Playlists,
  LocalPlaylist,
  Playlist,
  Search,
  Channel,
  Watch,
  Settings,
  Downloads,
};
inline constexpr int kRouteKindCount = 14;

inline RouteKind route_kind(const Route& r) { return static_cast<RouteKind>(r.index()); }

// Watch and Shorts: their pages place the player, and going to them keeps fullscreen.
bool is_player_route(const Route& r);

// A Playlist or Channel route with an empty id and a Watch route with an empty video id lead
// nowhere; navigation drops them. Every other route is valid.
bool is_valid_route(const Route& r);

// The caption of the window title and the tab strip, in the interface language ("Shorts" is shown
// as it is; Search shows its query).
std::string route_title(const Route& r);

// The caption of an Explore category, or an empty text for an index past the last one.
std::string explore_category_title(uint64_t category);

// A one-line description for logs and test messages, e.g. Watch(dQw4w9WgXcQ list=PL1 start=90).
std::string describe_route(const Route& r);

}  // namespace kelvarin::ui
