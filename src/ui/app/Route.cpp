/*
 * Answers questions about a Route value: whether it shows the player, whether it leads anywhere,
 * and how it reads to the user and in logs. The functions keep no state and work on the
 * alternative the variant holds. The two texts come from std::visit with one lambda per page kind,
 * so a new kind without its lambda does not compile. The two yes/no checks have no such guard: a
 * new kind counts as valid and as not a player route until it is added there.
 */
#include "ui/app/Route.h"

#include "core/Overloaded.h"
#include "i18n/I18n.h"
#include "ui/app/ExploreCategories.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace kelvarin::ui {

bool is_player_route(const Route& r) {
  return std::holds_alternative<route::Watch>(r) || std::holds_alternative<route::Shorts>(r);
}

bool is_valid_route(const Route& r) {
  // get_if gives null unless the route holds that kind, so at most one of these three tests
  // applies to a route.
  if (auto* p = std::get_if<route::Playlist>(&r)) return !p->id.empty();
  if (auto* c = std::get_if<route::Channel>(&r)) return !c->id.empty();
  if (auto* w = std::get_if<route::Watch>(&r)) return !w->video_id.empty();
  // Shorts passes whatever its id is, because the id is optional there; a Search with an empty
  // query passes too.
  return true;
}

std::string explore_category_title(uint64_t category) {
  // Must come before the indexing below. The index is unsigned, so this one comparison covers the
  // whole range: with categories 0 to 6, 6 gives the last label and 7 gives an empty text.
  if (category >= kExploreCategories.size()) return {};
  return std::string(tr(kExploreCategories[category].label));
}

std::string route_title(const Route& r) {
  // std::visit needs the same return type from every lambda, which is why the translated labels
  // are wrapped in std::string. Search returns the user's own query, untranslated.
  return std::visit(Overloaded{
                        [](const route::Home&) { return std::string(tr("Home")); },
                        [](const route::Explore& e) { return explore_category_title(e.category); },
                        [](const route::Shorts&) { return std::string("Shorts"); },
                        [](const route::Subscriptions&) { return std::string(tr("Subscriptions")); },
                        [](const route::Channels&) { return std::string(tr("Channels")); },
                        [](const route::History&) { return std::string(tr("History")); },
                        [](const route::Playlists&) { return std::string(tr("Playlists")); },
                        [](const route::LocalPlaylist&) { return std::string(tr("Playlist")); },
                        [](const route::Playlist&) { return std::string(tr("Playlist")); },
                        [](const route::Search& s) { return s.query; },
                        [](const route::Channel&) { return std::string(tr("Channel")); },
                        [](const route::Watch&) { return std::string(tr("Watch")); },
                        [](const route::Settings&) { return std::string(tr("Settings")); },
                        [](const route::Downloads&) { return std::string(tr("Downloads")); },
                    },
                    r);
}

std::string describe_route(const Route& r) {
  // These names do not go through tr, so log lines stay the same in every interface language. A
  // Shorts route without a video prints as Shorts().
  return std::visit(Overloaded{
                        [](const route::Home&) { return std::string("Home"); },
                        [](const route::Explore& e) { return fmt::format("Explore({})", e.category); },
                        [](const route::Shorts& s) { return fmt::format("Shorts({})", s.video_id.value_or("")); },
                        [](const route::Subscriptions&) { return std::string("Subscriptions"); },
                        [](const route::Channels&) { return std::string("Channels"); },
                        [](const route::History&) { return std::string("History"); },
                        [](const route::Playlists&) { return std::string("Playlists"); },
                        [](const route::LocalPlaylist& p) { return fmt::format("LocalPlaylist({})", p.id); },
                        [](const route::Playlist& p) { return fmt::format("Playlist({})", p.id); },
                        [](const route::Search& s) { return fmt::format("Search({})", s.query); },
                        [](const route::Channel& c) { return fmt::format("Channel({})", c.id); },
                        [](const route::Watch& w) {
                          // The optional parts are tested for presence, not value: a start of 0 is
                          // still printed, while an unset one leaves no trace. With only a start
                          // of 90, video abc gives Watch(abc start=90).
                          std::string out = "Watch(" + w.video_id;
                          if (w.list) out += " list=" + *w.list;
                          if (w.start) out += fmt::format(" start={}", *w.start);
                          return out + ")";
                        },
                        [](const route::Settings&) { return std::string("Settings"); },
                        [](const route::Downloads&) { return std::string("Downloads"); },
                    },
                    r);
}

}  // namespace kelvarin::ui
