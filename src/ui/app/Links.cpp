/*
 * Turns link text into routes in stages: the text is normalised to a web address, the address is
 * reduced to a kind and an id, and route_for_target checks that id before building a route.
 * Outside links take the whole path through parse_link, whereas search_box_link_route starts from
 * a target that is already recognised and reads only the list and start itself. The helpers pass
 * string views into the caller's text, so that text must outlive them.
 */
#include "ui/app/Links.h"

#include "core/Decimal.h"
#include "core/Split.h"
#include "core/Text.h"
#include "core/Url.h"
#include "model/Ids.h"
#include "model/Unicode.h"
#include "ui/app/LinkIds.h"

#include <array>
#include <cmath>

namespace kelvarin::ui {

namespace {

// Removes the whole run of trailing "s", so "90s" and "90ss" both give "90" and a lone "s" gives
// an empty view.
std::string_view strip_trailing_s(std::string_view v) {
  while (!v.empty() && v.back() == 's') v.remove_suffix(1);
  return v;
}

// The segment behind the first occurrence of a marker, up to its next occurrence.
std::optional<std::string_view> segment_after(std::string_view text, std::string_view marker) {
  size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + marker.size());
  return rest.substr(0, rest.find(marker));
}

// A bad playlist id becomes no list instead of an error, so a video link with a broken list still
// opens the video.
std::optional<std::string> valid_list(std::optional<std::string> list) {
  if (list && is_valid_playlist_id(*list)) return list;
  return std::nullopt;
}

}  // namespace

std::string normalize_uri_link(std::string_view text) {
  text = trim_unicode(text);
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  if (!text.starts_with("kelvarin:") && !text.starts_with("KELVARIN:")) return std::string(text);

  std::string_view rest = text.substr(9);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);

  for (std::string_view prefix : {std::string_view("open?"), std::string_view("open/?")}) {
    if (!rest.starts_with(prefix)) continue;
    auto params = split_any(rest.substr(prefix.size()), "&");
    // Two passes let "url" win over "v" whichever comes first. The split happens before decoding,
    // so an "&" inside the link must be percent-encoded or it ends the value.
    for (std::string_view p : params) {
      if (p.starts_with("url=")) return url_decode(p.substr(4));
    }
    for (std::string_view p : params) {
      if (p.starts_with("v=")) return watch_url(kYoutubeWebAddress, p.substr(2));
    }
    // With neither parameter present, the text falls through and is treated as a plain address
    // below.
    break;
  }
  if (rest.starts_with("http:") || rest.starts_with("https:")) {
    size_t colon = rest.find(':');
    std::string_view after = rest.substr(colon + 1);
    while (!after.empty() && after.front() == '/') after.remove_prefix(1);
    return std::string(rest.substr(0, colon)) + "://" + std::string(after);
  }
  return "https://" + std::string(rest);
}

std::optional<std::string> query_param(std::string_view address, std::string_view name) {
  size_t q = address.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  for (std::string_view piece : split_any(address.substr(q + 1), "&")) {
    size_t eq = piece.find('=');
    // The first piece with this key wins even if its value is empty, so the result can be an empty
    // string; a piece without "=" is skipped.
    if (eq == std::string_view::npos || piece.substr(0, eq) != name) continue;
    std::string_view value = piece.substr(eq + 1);
    return std::string(value.substr(0, value.find('#')));
  }
  return std::nullopt;
}

std::optional<std::string> link_query_value(std::string_view link, std::string_view name) {
  size_t at = link.find_first_of("?&#");
  if (at == std::string_view::npos) return std::nullopt;
  // Splitting at "#" too is the difference from query_param: in "watch?v=x#t=90", "t" is found
  // here as "90", but there it is part of the piece for "v".
  for (std::string_view piece : split_any(link.substr(at + 1), "?&#")) {
    // The size test comes first so that the index behind the name is in range, and the "=" test
    // keeps "t" from matching "time=5".
    if (piece.size() > name.size() && piece.starts_with(name) && piece[name.size()] == '=')
      return std::string(piece.substr(name.size() + 1));
  }
  return std::nullopt;
}

std::optional<LinkTarget> parse_youtube_url(std::string_view text) {
  text = trim_unicode(text);
  if (text.find(kYoutubeAddressStem) == std::string_view::npos) return std::nullopt;

  // Needs its own variable because the array below only holds a view of it; a temporary would
  // leave that view dangling.
  const std::string short_marker = std::string(kYoutubeShortHost) + "/";
  const std::array<std::string_view, 4> markers = {short_marker, "/shorts/", "/live/", "/embed/"};
  for (std::string_view marker : markers) {
    auto segment = segment_after(text, marker);
    // Only the first eleven characters are checked and kept, so whatever follows the id, such as
    // "?t=5", does not matter.
    if (segment && segment->size() >= 11 && is_valid_video_id(segment->substr(0, 11)))
      return LinkTarget{LinkTarget::Kind::Video, std::string(segment->substr(0, 11))};
  }
  // Tried before "list", so a watch address with both is a video; callers pick up its list
  // separately. A "v" that fails the check does not end the search.
  if (auto v = query_param(text, "v"); v && is_valid_video_id(*v)) return LinkTarget{LinkTarget::Kind::Video, *v};
  if (auto list = query_param(text, "list")) return LinkTarget{LinkTarget::Kind::Playlist, *list};
  if (auto segment = segment_after(text, "/channel/")) {
    // Cuts the id at the next path part or query: "/channel/abc/videos" gives "abc".
    std::string_view id = segment->substr(0, segment->find_first_of("/?"));
    return LinkTarget{LinkTarget::Kind::Channel, std::string(id)};
  }
  return std::nullopt;
}

std::optional<Route> route_for_target(const LinkTarget& target, std::optional<std::string> list,
                                      std::optional<double> start) {
  switch (target.kind) {
    case LinkTarget::Kind::Video:
      if (!is_valid_video_id(target.id)) return std::nullopt;
      // An unusable start is dropped without losing the route, unlike a bad video id, which gives
      // none.
      if (start && !std::isfinite(*start)) start.reset();
      return route::Watch{target.id, valid_list(std::move(list)), start};
    case LinkTarget::Kind::Channel:
      if (!is_id_text(target.id)) return std::nullopt;
      return route::Channel{target.id};
    case LinkTarget::Kind::Playlist:
      if (!is_valid_playlist_id(target.id)) return std::nullopt;
      return route::Playlist{target.id};
  }
  return std::nullopt;
}

std::optional<Route> checked_route(const Route& route) {
  // Ids are checked by rebuilding the route through route_for_target, so these routes follow the
  // same rules as links.
  if (auto* w = std::get_if<route::Watch>(&route))
    return route_for_target(LinkTarget{LinkTarget::Kind::Video, w->video_id}, w->list, w->start);
  if (auto* c = std::get_if<route::Channel>(&route))
    return route_for_target(LinkTarget{LinkTarget::Kind::Channel, c->id});
  if (auto* p = std::get_if<route::Playlist>(&route))
    return route_for_target(LinkTarget{LinkTarget::Kind::Playlist, p->id});
  // A Shorts route without a video id is valid and passes; only an id that is present and
  // malformed rejects it.
  if (auto* s = std::get_if<route::Shorts>(&route); s && s->video_id && !is_valid_video_id(*s->video_id))
    return std::nullopt;
  return route;
}

std::optional<Route> parse_link(std::string_view text) {
  const std::string link = normalize_uri_link(text);

  if (link.find("/results?") != std::string::npos) {
    for (std::string_view piece : split_any(link, "?&")) {
      if (!piece.starts_with("search_query=")) continue;
      std::string value(piece.substr(13));
      // Must run before decoding, so that an encoded plus survives: "c%2B%2B+tips" becomes
      // "c%2B%2B tips" and then "c++ tips".
      for (char& c : value) {
        if (c == '+') c = ' ';
      }
      std::string query = url_decode(value);
      if (!trim_unicode(query).empty()) return route::Search{std::move(query)};
      // Only the first "search_query" counts; when it is blank, the link is still tried as a
      // YouTube target below.
      break;
    }
  }

  auto target = parse_youtube_url(link);
  if (!target) return std::nullopt;
  if (target->kind != LinkTarget::Kind::Video) return route_for_target(*target);
  // A Shorts address opens the Shorts page at that Short.
  if (auto segment = segment_after(link, "/shorts/"); segment && segment->starts_with(target->id))
    return route::Shorts{target->id};

  std::optional<std::string> list = link_query_value(link, "list");
  if (list && list->empty()) list.reset();
  std::optional<double> start;
  auto t = link_query_value(link, "t");
  // "start" is read only when "t" is absent, not when "t" is unusable: "t=0&start=30" gives no
  // start.
  auto time_text = t ? t : link_query_value(link, "start");
  if (time_text) {
    if (auto seconds = read_time_value(*time_text); seconds && *seconds > 0) start = seconds;
  }
  return route_for_target(*target, std::move(list), start);
}

std::optional<Route> search_box_link_route(std::string_view trimmed_text, const LinkTarget& target) {
  if (target.kind != LinkTarget::Kind::Video) return route_for_target(target);
  std::optional<std::string> list;
  std::optional<double> start;
  // The flags mark the first piece of each kind as used even if its value is rejected, so
  // "t=-5&t=30" gives no start instead of 30.
  bool start_seen = false;
  bool list_seen = false;
  for (std::string_view piece : split_any(trimmed_text, "?&")) {
    if (!start_seen && piece.starts_with("t=")) {
      start_seen = true;
      auto seconds = parse_finite<double>(strip_trailing_s(piece.substr(2)));
      if (seconds && *seconds >= 0) start = seconds;
    } else if (!list_seen && piece.starts_with("list=")) {
      list_seen = true;
      // 5 is the length of "list=", so only a non-empty value is taken.
      if (piece.size() > 5) list = std::string(piece.substr(5));
    }
  }
  return route_for_target(target, std::move(list), start);
}

}  // namespace kelvarin::ui
