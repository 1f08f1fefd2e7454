/*
 * Walks a parsed answer once and turns the renderer objects it meets into entries and a
 * continuation token on the caller's ItemPage. The key of each object member that holds a
 * container is looked up in a table built on first use, and the rule found there decides whether
 * Walker goes deeper, skips the value or hands it to a builder. A builder reads one kind of
 * renderer and returns nothing when the entry must be dropped, so Walker appends only what it
 * gets. AdVerdicts is separate from the walk: an earlier reader fills it with add, then calls
 * seal, and parse_items passes it on through ParseContext.
 */
#include "model/ItemParser.h"

#include "core/Text.h"
#include "model/Counts.h"
#include "model/JsonHelpers.h"
#include "model/LockupParser.h"
#include "model/ParseContext.h"
#include "model/RelativeTime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

using detail::ParseContext;

// Skipped with everything below them: advertising, and page furniture that repeats or decorates
// the list (a channel's header also holds an About panel with its own continuation token).
constexpr std::array<std::string_view, 7> kPageFurniture = {
    "menu", "topbar", "header", "endScreen", "playerOverlays", "frameworkUpdates", "engagementPanels",
};
constexpr auto kPrunedKeys = detail::join_names(detail::kAdRenderers, kPageFurniture);

// What the walk does with the value under a key: None is walked into, Pruned is dropped, and the
// others go to one case of Walker::apply and no deeper. A new rule therefore needs both its keys
// in RuleTable and its case in apply.
enum class Rule {
  None,
  Pruned,
  Video,
  Reel,
  ShortsLockup,
  Playlist,
  Channel,
  Lockup,
  Tile,
  NextContinuationData,
  ContinuationItem,
  ContinuationViewModel
};

// Maps a key to its rule. A bucket can hold several names: "videoRenderer" and "radioRenderer"
// both have 13 characters and share bucket 13.
struct RuleTable {
  // One more than the longest key the table can hold: add uses the length as an index without
  // checking it, so a new key must have at most 47 characters.
  static constexpr size_t kMaxKey = 48;
  // Keys bucketed by length: most keys of an answer ("text", "url", "clickTrackingParams") are in
  // no table, and a length mismatch rejects them without comparing bytes.
  std::array<std::vector<std::pair<std::string_view, Rule>>, kMaxKey> by_length;

  // Stores a view and not a copy, so the key's characters must live as long as the table; string
  // literals do.
  void add(std::string_view key, Rule rule) { by_length[key.size()].emplace_back(key, rule); }

  RuleTable() {
    for (auto key : {"videoRenderer", "compactVideoRenderer", "gridVideoRenderer", "videoWithContextRenderer",
                     "playlistVideoRenderer", "playlistPanelVideoRenderer"})
      add(key, Rule::Video);
    add("reelItemRenderer", Rule::Reel);
    add("shortsLockupViewModel", Rule::ShortsLockup);
    for (auto key : {"radioRenderer", "playlistRenderer", "gridPlaylistRenderer", "compactPlaylistRenderer"})
      add(key, Rule::Playlist);
    add("channelRenderer", Rule::Channel);
    add("gridChannelRenderer", Rule::Channel);
    add("lockupViewModel", Rule::Lockup);
    add("tileRenderer", Rule::Tile);
    add("nextContinuationData", Rule::NextContinuationData);
    add("continuationItemRenderer", Rule::ContinuationItem);
    add("continuationItemViewModel", Rule::ContinuationViewModel);
    // Added last. Since find returns the first match in a bucket, a key listed both here and above
    // would keep the rule given above.
    for (auto key : kPrunedKeys) add(key, Rule::Pruned);
  }

  Rule find(std::string_view key) const {
    // Keeps the index below within by_length, and spares back() an empty key.
    if (key.empty() || key.size() >= kMaxKey) return Rule::None;
    for (const auto& [name, rule] : by_length[key.size()]) {
      // The last byte is a cheap first test, but many names end in "Renderer", so the full
      // comparison still decides.
      if (name.back() == key.back() && name == key) return rule;
    }
    return Rule::None;
  }
};

Rule rule_for(std::string_view key) {
  // Built once by the first caller, which the language makes thread-safe for a local static, and
  // never destroyed, so it stays usable while the program shuts down.
  static const RuleTable* table = new RuleTable();
  return table->find(key);
}

// Turns empty text into an absent value, so the fallbacks in the builders move on to their next
// source instead of stopping at an empty string.
std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> non_empty_text(JsonView v) { return non_empty(text_of(v)); }

// The first of `names` that the renderer has, whatever its kind.
JsonView first_present(JsonView renderer, std::initializer_list<std::string_view> names) {
  // Stops at the first name that is there even if its text turns out empty; later names are not
  // tried then.
  for (auto name : names) {
    if (auto v = renderer[name]) return v;
  }
  return {};
}

// Whether the badges, written back out as compact JSON, would contain LIVE_NOW or "LIVE" (the word in
// double quotes), without writing them out. Neither can span two texts or come from a number or a
// literal, and escaping adds no such letters, so it is a question about each key and string: one
// containing LIVE_NOW, one that is LIVE (its own quotes), or one ending in "LIVE (an escaped quote
// before it and its closing quote after it).
bool text_says_live(std::string_view text) {
  // Whole text or marker, not any occurrence: "BADGE_STYLE_TYPE_LIVE_NOW" and "LIVE" match,
  // "DELIVERED" does not.
  return text == "LIVE" || text.find("LIVE_NOW") != std::string_view::npos || text.ends_with("\"LIVE");
}

// Visits keys as well as values at every level and stops at the first hit. Numbers, booleans and
// null fail the final string read and count as not live.
bool badges_say_live(const simdjson::dom::element& value) {
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    for (auto member : object) {
      if (text_says_live(member.key) || badges_say_live(member.value)) return true;
    }
    return false;
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    for (auto element : array) {
      if (badges_say_live(element)) return true;
    }
    return false;
  }
  std::string_view text;
  return value.get_string().get(text) == simdjson::SUCCESS && text_says_live(text);
}

// Builds an entry for the renderers under Rule::Video; nothing when there is no string id or the
// renderer is an advertisement. Every other member is optional and leaves its field at the default
// or at a fallback.
std::optional<VideoItem> video_renderer(JsonView r, const ParseContext& ctx) {
  auto id = r["videoId"].string();
  if (!id || ctx.is_ad(r)) return std::nullopt;
  VideoItem v;
  v.id = std::string(*id);
  if (auto title = non_empty_text(r["title"])) v.title = std::move(*title);
  else if (auto headline = non_empty_text(r["headline"])) v.title = std::move(*headline);

  if (auto owner = first_present(r, {"ownerText", "longBylineText", "shortBylineText"})) {
    v.channel_name = text_of(owner);
    v.channel_id = json_get_string(owner, "/runs/0/navigationEndpoint/browseEndpoint/browseId");
  }
  if (auto avatar = r.at_pointer("/channelThumbnailSupportedRenderers/channelThumbnailWithLinkRenderer/thumbnail"))
    v.channel_avatar = first_thumbnail_url(avatar);
  else if (auto thumb = r["channelThumbnail"]) v.channel_avatar = first_thumbnail_url(thumb);

  auto thumbnail = r["thumbnail"];
  // The still is built from v.id, so the id must be set before this point.
  v.thumbnail = best_thumbnail_url(thumbnail).value_or(ctx.video_still(v.id, "hqdefault"));
  if (thumbnail) v.compact_thumbnail = compact_thumbnail_url(thumbnail);

  // Holds the length label until liveness is known, because a live stream may carry the word
  // "live" in place of a length. If lengthText gives no text, only the first time-status overlay
  // is consulted.
  std::optional<std::string> duration = non_empty_text(r["lengthText"]);
  if (!duration) {
    auto overlays = json_find_all(r, "thumbnailOverlayTimeStatusRenderer");
    if (!overlays.empty() && overlays.front().is_object()) {
      if (auto text = overlays.front()["text"]) duration = non_empty_text(text);
    }
  }
  if (duration) v.duration_secs = parse_duration_text(*duration);

  v.views_text = non_empty_text(r["shortViewCountText"]);
  if (!v.views_text) v.views_text = non_empty_text(r["viewCountText"]);
  v.published_text = non_empty_text(r["publishedTimeText"]);
  // An estimate: the text is relative to now, so the result depends on the context's clock.
  if (v.published_text) v.published_ts = parse_relative_published(*v.published_text, ctx.clock);

  // A present detailed snippet is taken even when its text is empty, whereas an empty
  // descriptionSnippet leaves the field absent.
  if (auto snippet = r.at_pointer("/detailedMetadataSnippets/0/snippetText")) v.description_snippet = text_of(snippet);
  else v.description_snippet = non_empty_text(r["descriptionSnippet"]);

  const JsonView badges = r["badges"];
  // Must run before the label is moved away below. With the label "12:34" and no live badge,
  // is_live is false and duration_text becomes "12:34"; with "LIVE", is_live is true and
  // duration_text stays absent.
  v.is_live = (badges && badges_say_live(badges.element())) || (duration && ascii_iequals(*duration, "live"));
  if (!v.is_live) v.duration_text = std::move(duration);
  // For both flags below, the presence of the member is enough; its content is not read.
  v.is_short = static_cast<bool>(r.at_pointer("/navigationEndpoint/reelWatchEndpoint"));
  v.is_upcoming = static_cast<bool>(r["upcomingEventData"]);
  return v;
}

// Makes no advertisement test and ignores any thumbnail in the renderer: the picture is always the
// portrait still built from the id.
std::optional<VideoItem> reel_item(JsonView r, const ParseContext& ctx) {
  auto id = r["videoId"].string();
  if (!id) return std::nullopt;
  VideoItem v;
  v.id = std::string(*id);
  v.title = text_of(r["headline"]);
  v.thumbnail = ctx.video_still(v.id, "oar2");
  v.views_text = non_empty_text(r["viewCountText"]);
  v.is_short = true;
  return v;
}

std::optional<VideoItem> shorts_lockup(JsonView r, const ParseContext& ctx) {
  // The tap command names the video directly. The entity id is only a fallback, used when that
  // path gives no string.
  std::optional<std::string> id = json_get_string(r, "/onTap/innertubeCommand/reelWatchEndpoint/videoId");
  if (!id) {
    if (auto entity = r["entityId"].string()) {
      constexpr std::string_view kPrefix = "shorts-shelf-item-";
      // The prefix is removed as often as it is repeated:
      // "shorts-shelf-item-shorts-shelf-item-abc" gives "abc". An entity id without the prefix is
      // used whole.
      std::string_view rest = *entity;
      while (rest.substr(0, kPrefix.size()) == kPrefix) rest.remove_prefix(kPrefix.size());
      id = std::string(rest);
    }
  }
  if (!id) return std::nullopt;
  VideoItem v;
  v.id = std::move(*id);
  v.title = json_get_string(r, "/overlayMetadata/primaryText/content").value_or("");
  v.views_text = json_get_string(r, "/overlayMetadata/secondaryText/content");
  v.thumbnail = best_thumbnail_url(r.at_pointer("/thumbnail")).value_or(ctx.video_still(v.id, "oar2"));
  v.is_short = true;
  return v;
}

std::optional<PlaylistItem> playlist_renderer(JsonView r) {
  auto id = r["playlistId"].string();
  if (!id) return std::nullopt;
  PlaylistItem p;
  p.id = std::string(*id);
  p.title = text_of(r["title"]);
  // Three places are tried in turn, each only while no address has been found: the first of the
  // thumbnails list, the single thumbnail, then the one inside thumbnailRenderer.
  if (auto first = r.at_pointer("/thumbnails/0")) p.thumbnail = best_thumbnail_url(first);
  if (!p.thumbnail) {
    if (auto thumb = r["thumbnail"]) p.thumbnail = best_thumbnail_url(thumb);
  }
  if (!p.thumbnail)
    p.thumbnail = best_thumbnail_url(r.at_pointer("/thumbnailRenderer/playlistVideoThumbnailRenderer/thumbnail"));
  if (auto byline = first_present(r, {"longBylineText", "shortBylineText"})) {
    p.channel_name = text_of(byline);
    p.channel_id = json_get_string(byline, "/runs/0/navigationEndpoint/browseEndpoint/browseId");
  }
  p.video_count_text = non_empty_text(r["videoCountText"]);
  if (!p.video_count_text) p.video_count_text = non_empty_text(r["videoCountShortText"]);
  if (!p.video_count_text) {
    // Only the number: the interface writes it in its own language.
    if (auto count = r["videoCount"].string()) p.video_count_text = std::string(*count);
  }
  p.first_video_id = json_get_string(r, "/navigationEndpoint/watchEndpoint/videoId");
  return p;
}

std::optional<ChannelItem> channel_renderer(JsonView r) {
  auto id = r["channelId"].string();
  if (!id) return std::nullopt;
  ChannelItem c;
  c.id = std::string(*id);
  c.name = text_of(r["title"]);
  c.avatar = best_thumbnail_url(r["thumbnail"]);
  c.description = non_empty_text(r["descriptionSnippet"]);
  // Read into locals first because the meaning of both texts depends on the first one. With
  // "@name" and "2M subscribers" they become handle and subscribers_text, and video_count_text
  // stays absent. Calling front() is valid since non_empty_text never yields an empty string.
  auto subscribers = non_empty_text(r["subscriberCountText"]);
  auto videos = non_empty_text(r["videoCountText"]);
  // Newer search results put the handle where the subscriber count was, and the count one along.
  if (subscribers && subscribers->front() == '@') {
    c.handle = std::move(subscribers);
    c.subscribers_text = std::move(videos);
  } else {
    c.subscribers_text = std::move(subscribers);
    c.video_count_text = std::move(videos);
  }
  return c;
}

// Takes the first "token" below the command that is a string, passing over those of another kind,
// unlike extract_continuation, which gives up on a non-string.
std::optional<std::string> view_model_token(JsonView r) {
  for (auto token : json_find_all(r["continuationCommand"], "token")) {
    if (auto s = token.string()) return std::string(*s);
  }
  return std::nullopt;
}

bool is_container(const simdjson::dom::element& e) {
  auto t = e.type();
  return t == simdjson::dom::element_type::OBJECT || t == simdjson::dom::element_type::ARRAY;
}

// Carries the page being filled and the context through the recursion. It holds both by reference,
// so they must outlive it.
class Walker {
 public:
  Walker(ItemPage& page, const ParseContext& ctx) : m_page(page), m_ctx(ctx) {}

  void walk(const simdjson::dom::element& value, int depth) {
    // Bounds the recursion: anything nested deeper is left out without an error, and what was
    // already collected stays on the page.
    if (depth > kMaxJsonWalkDepth) return;
    simdjson::dom::array array;
    if (value.get_array().get(array) == simdjson::SUCCESS) {
      for (auto element : array) {
        if (is_container(element)) walk(element, depth + 1);
      }
      return;
    }
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) return;
    // Rules come from member names, so a renderer is recognised only through the object around it.
    // Walking the bare value of a "videoRenderer" member does not yield that video.
    for (auto member : object) {
      // Renderers and pruned keys always hold containers; a scalar member needs no lookup.
      if (!is_container(member.value)) continue;
      const Rule rule = rule_for(member.key);
      if (rule == Rule::None) walk(member.value, depth + 1);
      else if (rule != Rule::Pruned) apply(rule, member.value);
    }
  }

 private:
  void apply(Rule rule, JsonView w) {
    switch (rule) {
      case Rule::Video: add(video_renderer(w, m_ctx)); break;
      case Rule::Reel: add(reel_item(w, m_ctx)); break;
      case Rule::ShortsLockup: add(shorts_lockup(w, m_ctx)); break;
      case Rule::Playlist: add(playlist_renderer(w)); break;
      case Rule::Channel: add(channel_renderer(w)); break;
      case Rule::Lockup: add(detail::parse_lockup_item(w, m_ctx)); break;
      case Rule::Tile: add(detail::parse_tile_item(w, m_ctx)); break;
      case Rule::NextContinuationData: token(w["continuation"].string_copy()); break;
      case Rule::ContinuationItem: token(extract_continuation(w)); break;
      case Rule::ContinuationViewModel: token(view_model_token(w)); break;
      case Rule::None:
      case Rule::Pruned: break;
    }
  }

  template <typename T>
  void add(std::optional<T> entry) {
    if (entry) m_page.items.emplace_back(std::move(*entry));
  }

  void token(std::optional<std::string> t) {
    // An absent token must not overwrite an earlier one: a continuation renderer without a
    // readable token leaves the page's token as it was.
    if (t) m_page.continuation = std::move(t);
  }

  ItemPage& m_page;
  const ParseContext& m_ctx;
};

}  // namespace

void parse_items(JsonView answer, ItemPage& page, const Clock& clock) {
  detail::parse_items(answer, page, clock, nullptr);
}

namespace detail {

void parse_items(JsonView answer, ItemPage& page, const Clock& clock, const AdVerdicts* ads) {
  // An absent answer leaves the page untouched, including its token.
  if (!answer.present()) return;
  ParseContext ctx(clock);
  ctx.ads = ads;
  Walker(page, ctx).walk(answer.element(), 0);
}

// Zero stands for "no identity" and is returned for non-objects and empty objects, which have no
// first key. The address points into the parser's string buffer, so verdicts hold only while that
// parsed document does; parsing again with the same parser invalidates them.
std::uintptr_t AdVerdicts::identity(simdjson::dom::element renderer) {
  simdjson::dom::object object;
  if (renderer.get_object().get(object) != simdjson::SUCCESS) return 0;
  auto first = object.begin();
  if (first == object.end()) return 0;
  return reinterpret_cast<std::uintptr_t>(first.key().data());
}

void AdVerdicts::add(simdjson::dom::element renderer, bool ad) {
  const std::uintptr_t id = identity(renderer);
  if (id == 0) return;
  m_verdicts.emplace_back(id, ad);
}

// Orders by address and then false before true, the order the binary search in find relies on.
void AdVerdicts::seal() { std::sort(m_verdicts.begin(), m_verdicts.end()); }

// Returns nullopt for "not known", which differs from a known false.
std::optional<bool> AdVerdicts::find(JsonView renderer) const {
  if (!renderer.present()) return std::nullopt;
  const std::uintptr_t id = identity(renderer.element());
  if (id == 0) return std::nullopt;
  // False sorts before true, so searching for (id, false) lands on the entry for id whichever
  // verdict it has. With (10, true) and (20, false) stored, 10 finds the first pair, while 15
  // lands on the second, whose address differs, and gives nullopt.
  auto at = std::lower_bound(m_verdicts.begin(), m_verdicts.end(), std::pair<std::uintptr_t, bool>(id, false));
  if (at == m_verdicts.end() || at->first != id) return std::nullopt;
  return at->second;
}

}  // namespace detail

std::optional<std::string> extract_continuation(JsonView renderer) {
  if (auto t = renderer.at_pointer("/continuationEndpoint/continuationCommand/token")) return t.string_copy();
  if (auto t = renderer.at_pointer("/button/buttonRenderer/command/continuationCommand/token")) return t.string_copy();
  // Reached only when neither fixed path exists; the search then covers commands wrapped in other
  // members.
  auto command = json_find_key(renderer, "continuationCommand");
  if (!command.is_object()) return std::nullopt;
  return command["token"].string_copy();
}

}  // namespace kelvarin
