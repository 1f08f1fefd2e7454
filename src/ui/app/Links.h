#pragma once
// Reading links: the program's own "kelvarin:" URIs and YouTube video, Shorts, live, embed, playlist,
// channel and search-results addresses, as they arrive on the command line, from a second start of
// the program, from the search box, from rich text and from inside the player.
//
// Every id that comes out of here as part of a route has passed its alphabet check (model/Ids.h): a
// crafted id gives no route rather than a page for it.
//
// Thread safety: pure functions; any thread.

#include "ui/app/Route.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// What a YouTube address names. A Video id is always a valid video id; Channel and Playlist ids are
// taken as they stand in the address (possibly empty): route_for_target checks them.
struct LinkTarget {
  enum class Kind { Video, Channel, Playlist };
  Kind kind = Kind::Video;
  std::string id;
  bool operator==(const LinkTarget&) const = default;
};

// Trims white space and surrounding double quotes; a text in the "kelvarin:" scheme (all lower or all
// upper case) becomes the web address it stands for:
//   kelvarin:open?url=<percent-encoded link>   that link, decoded
//   kelvarin:open?v=<id>                       the web watch address of that id (the id unchecked here)
//   kelvarin:https://… / kelvarin:http:…       that address with exactly two slashes after the scheme
//   kelvarin:<anything else>                   "https://" followed by it
// Any other text comes back trimmed and otherwise unchanged.
std::string normalize_uri_link(std::string_view text);

// Recognises a video (short-link, /shorts/, /live/, /embed/ or a "v" parameter of exactly eleven id
// characters), then a "list" parameter (a playlist), then "/channel/<id>". Needs the YouTube address
// stem in the text (case-sensitive); handles and custom addresses are not recognised here.
std::optional<LinkTarget> parse_youtube_url(std::string_view text);

// The raw value of a query parameter: the query runs from the first "?" to the end, pieces are split
// at "&", keys compared exactly, the value cut before its first "#". Not decoded.
std::optional<std::string> query_param(std::string_view address, std::string_view name);

// The raw value of a parameter anywhere after the first "?", "&" or "#": pieces are split at every
// "?", "&" and "#", so a time in the fragment counts. Not decoded.
std::optional<std::string> link_query_value(std::string_view link, std::string_view name);

// The route of a recognised target: a Video gives Watch (with the given list and start), a Channel
// or Playlist gives its route when its id passes the alphabet check; otherwise none. An empty or
// malformed list is left out.
std::optional<Route> route_for_target(const LinkTarget& target, std::optional<std::string> list = std::nullopt,
                                      std::optional<double> start = std::nullopt);

// A route whose ids came from outside (a server's answer): Watch, Channel, Playlist and Shorts
// routes keep their ids only when these pass their checks (an unchecked list is left out); none
// otherwise. Every other route passes unchanged.
std::optional<Route> checked_route(const Route& route);

// A link from outside the search box as a route: normalised, then a search-results address with a
// non-blank "search_query" gives Search (the query decoded, "+" as space, not trimmed), else the
// YouTube target: a "/shorts/" address gives Shorts at that Short, another video Watch with its
// "list" and its start ("t", or "start" when there is no "t" at all; only times above 0). Anything
// else gives none.
std::optional<Route> parse_link(std::string_view text);

// The search box's reading of a submitted text that parse_youtube_url recognised: a video takes its
// start from the first "t=" piece (a plain number of seconds, trailing "s" removed; 0 is kept,
// negative and non-finite values are left out) and its list from the first "list=" piece (an empty
// one left out); pieces are split at "?" and "&". None when the target's id fails its check.
std::optional<Route> search_box_link_route(std::string_view trimmed_text, const LinkTarget& target);

}  // namespace kelvarin::ui
