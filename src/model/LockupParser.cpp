/*
 * Turns one JSON entry into an Item or VideoItem by reading ids and pictures from fixed paths and
 * sorting loose display texts into channel, views and age. Both parsers first refuse
 * advertisements and entries without an id or metadata, then collect the texts, assign those
 * recognised by link or wording, and only afterwards fill the gaps with weaker guesses. That order
 * matters, because the guesses for views and for a tile's channel skip texts already taken. The
 * public overloads build a ParseContext for a single call, while the detail versions take one that
 * a caller can reuse.
 */
#include "model/LockupParser.h"

#include "model/Counts.h"
#include "model/Ids.h"
#include "model/JsonHelpers.h"
#include "model/ParseContext.h"
#include "model/RelativeTime.h"
#include "model/Unicode.h"

#include <string_view>

namespace kelvarin {
namespace {

using detail::ParseContext;

constexpr std::string_view kBullet = "\xE2\x80\xA2";  // U+2022, the separator between line texts

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool starts_with_digit(std::string_view s) { return !s.empty() && s.front() >= '0' && s.front() <= '9'; }

// The "browseId" of a browseEndpoint object, when it is a string.
std::optional<std::string_view> browse_id(JsonView endpoint) {
  if (!endpoint.is_object()) return std::nullopt;
  return endpoint["browseId"].string();
}

// The first browseEndpoint anywhere in `value` whose browse id names a channel.
std::optional<std::string> first_channel_browse_id(JsonView value) {
  auto endpoint = json_find_first(value, "browseEndpoint", [](JsonView e) {
    auto id = browse_id(e);
    return id && is_channel_browse_id(*id);
  });
  if (!endpoint) return std::nullopt;
  // Dereferencing without a check relies on the predicate above, which accepts only endpoints
  // whose browseId is a string.
  return std::string(*browse_id(endpoint));
}

// The result is a view into the caller's text, so that text must outlive it. Each loop removes
// adjacent bullets at one end, and the second trim takes the space they leave: "• 3 days ago"
// becomes "3 days ago", and a lone bullet becomes empty.
std::string_view strip_bullets(std::string_view s) {
  s = trim_unicode(s);
  while (s.substr(0, kBullet.size()) == kBullet) s.remove_prefix(kBullet.size());
  while (s.size() >= kBullet.size() && s.substr(s.size() - kBullet.size()) == kBullet) s.remove_suffix(kBullet.size());
  return trim_unicode(s);
}

}  // namespace

std::string append_views_suffix(std::string text) {
  for (char c : text) {
    // One other character, even a space, is enough to return the text as it came: "1.2K" passes,
    // while "12K watching" stops at the space.
    bool bare = (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'K' || c == 'M' || c == 'B';
    if (!bare) return text;
  }
  return text + " views";
}

namespace detail {

std::optional<Item> parse_lockup_item(JsonView lockup, const ParseContext& ctx) {
  if (!lockup.is_object() || ctx.is_ad(lockup)) return std::nullopt;
  auto id = lockup["contentId"].string();
  if (!id) return std::nullopt;
  // A missing type becomes "", which matches no kind below and so ends in nothing being returned.
  const std::string_view content_type = lockup["contentType"].string().value_or("");
  auto meta = lockup.at_pointer("/metadata/lockupMetadataViewModel");
  if (!meta) return std::nullopt;

  std::string title = json_get_string(meta, "/title/content").value_or("");

  // A single thumbnail is tried first, then the primary thumbnail of a collection. The badges are
  // later searched for in whichever was found.
  JsonView picture = lockup.at_pointer("/contentImage/thumbnailViewModel");
  if (!picture) picture = lockup.at_pointer("/contentImage/collectionThumbnailViewModel/primaryThumbnail/thumbnailViewModel");
  JsonView image;
  std::optional<std::string> thumbnail;
  if (picture.is_object()) {
    if (auto i = picture["image"]) {
      image = i;
      thumbnail = best_thumbnail_url(image);
    }
  }

  // Kept in document order: a playlist uses the first badge as its video count, whereas a video
  // tests each one for live, upcoming and duration.
  std::vector<std::string> badges;
  if (picture) {
    for (auto badge : json_find_all(picture, "thumbnailBadgeViewModel")) {
      if (auto text = badge["text"].string()) badges.emplace_back(*text);
    }
  }

  std::optional<std::string> channel_name, channel_id, views, published;
  std::vector<std::string> other_parts;
  for (auto row : meta.at_pointer("/metadata/contentMetadataViewModel/metadataRows").elements()) {
    for (auto part : JsonView(row)["metadataParts"].elements()) {
      auto content = JsonView(part).at_pointer("/text/content").string();
      if (!content) continue;
      std::string text(trim_unicode(*content));
      if (text.empty()) continue;
      auto part_browse_id = browse_id(json_find_key(part, "browseEndpoint"));
      // The link is tested before the wording, so a linked channel called "Film Reviews" is not
      // taken for a view count because it contains "view". A link to something other than a
      // channel falls through to the word tests.
      if (part_browse_id && is_channel_browse_id(*part_browse_id)) {
        channel_name = text;
        channel_id = std::string(*part_browse_id);
        continue;
      }
      const std::string lower = unicode_lower(text);
      // These are English substrings tried on lower-cased text, audience words first; a later
      // match replaces an earlier one. Texts in other languages mostly land in other_parts, which
      // the fallbacks for age and views search again.
      if (contains(lower, "view") || contains(lower, "watching") || contains(lower, "waiting")) views = text;
      else if (contains(lower, "ago") || contains(lower, "streamed") || contains(lower, "premiere") ||
               contains(lower, "scheduled"))
        published = text;
      else other_parts.push_back(std::move(text));
    }
  }

  if (!channel_id) {
    channel_id = json_get_string(
        meta, "/image/decoratedAvatarViewModel/rendererContext/commandContext/onTap/innertubeCommand/browseEndpoint/browseId");
  }
  // Last resort after the linked row text and the avatar's tap command: a channel link anywhere in
  // the lockup.
  if (!channel_id) channel_id = first_channel_browse_id(lockup);
  std::optional<std::string> avatar;
  if (auto a = meta.at_pointer("/image/decoratedAvatarViewModel/avatar/avatarViewModel/image"))
    avatar = first_thumbnail_url(a);
  // Copied rather than moved, because other_parts is walked again below and the views fallback
  // compares its texts with this name.
  if (!channel_name && !other_parts.empty()) channel_name = other_parts.front();

  enum class Kind { Video, Playlist, Channel, None } kind = Kind::None;
  if (content_type == "LOCKUP_CONTENT_TYPE_VIDEO" || content_type == "LOCKUP_CONTENT_TYPE_MUSIC" ||
      content_type == "LOCKUP_CONTENT_TYPE_SHORT")
    kind = Kind::Video;
  else if (content_type == "LOCKUP_CONTENT_TYPE_PLAYLIST" || content_type == "LOCKUP_CONTENT_TYPE_ALBUM" ||
           content_type == "LOCKUP_CONTENT_TYPE_PODCAST" || content_type == "LOCKUP_CONTENT_TYPE_COURSE" ||
           content_type == "LOCKUP_CONTENT_TYPE_SHOW")
    kind = Kind::Playlist;
  else if (content_type == "LOCKUP_CONTENT_TYPE_CHANNEL")
    kind = Kind::Channel;

  // Channels and playlists are finished inside the switch; only a video leaves it and continues
  // below.
  switch (kind) {
    case Kind::None: return std::nullopt;
    case Kind::Channel: {
      ChannelItem c;
      c.id = std::string(*id);
      c.name = std::move(title);
      // A channel's avatar is the lockup's main picture; the decorated avatar read above is used
      // for videos alone.
      c.avatar = std::move(thumbnail);
      return Item(std::move(c));
    }
    case Kind::Playlist: {
      PlaylistItem p;
      p.id = std::string(*id);
      p.title = std::move(title);
      p.thumbnail = std::move(thumbnail);
      p.channel_name = std::move(channel_name);
      p.channel_id = std::move(channel_id);
      if (!badges.empty()) p.video_count_text = badges.front();
      auto watch = json_find_key(lockup, "watchEndpoint");
      if (watch.is_object()) p.first_video_id = watch["videoId"].string_copy();
      return Item(std::move(p));
    }
    case Kind::Video: break;
  }

  VideoItem v;
  v.id = std::string(*id);
  v.title = std::move(title);
  // The flags accumulate over all badges, while the duration comes from the first badge that
  // parses as one.
  for (const auto& badge : badges) {
    v.is_live = v.is_live || ascii_iequals(badge, "live");
    v.is_upcoming = v.is_upcoming || ascii_iequals(badge, "upcoming");
    if (!v.duration_text) {
      if (auto secs = parse_duration_text(badge)) {
        v.duration_text = badge;
        v.duration_secs = secs;
      }
    }
  }
  // Catches ages the English words missed: "vor 2 Stunden" sits in other_parts, and is accepted
  // here because it reads as 2 x 3600 seconds.
  if (!published) {
    for (const auto& part : other_parts) {
      if (parse_relative_published(part, ctx.clock)) {
        published = part;
        break;
      }
    }
  }
  // Takes the first leftover text that starts with an ASCII digit and is neither the age nor the
  // channel, such as "1,2 Mio. Aufrufe". An absent optional never equals a string, so a missing
  // age or channel excludes nothing.
  if (!views) {
    for (const auto& part : other_parts) {
      if (part != published && part != channel_name && starts_with_digit(part)) {
        views = part;
        break;
      }
    }
  }
  v.channel_name = channel_name.value_or("");
  v.channel_id = std::move(channel_id);
  v.channel_avatar = std::move(avatar);
  v.thumbnail = thumbnail ? std::move(*thumbnail) : ctx.video_still(v.id, "hqdefault");
  if (image) v.compact_thumbnail = compact_thumbnail_url(image);
  if (views) v.views_text = append_views_suffix(std::move(*views));
  // Must run before the text is moved away on the next line. A text without a readable age, such
  // as one with no digit, is still kept but gives no time.
  if (published) v.published_ts = parse_relative_published(*published, ctx.clock);
  v.published_text = std::move(published);
  v.is_short = content_type == "LOCKUP_CONTENT_TYPE_SHORT";
  return Item(std::move(v));
}

std::optional<VideoItem> parse_tile_item(JsonView tile, const ParseContext& ctx) {
  if (ctx.is_ad(tile)) return std::nullopt;
  // A missing or empty type is accepted as a video; only a different, non-empty one is refused.
  if (auto type = tile["contentType"].string(); type && !type->empty() && *type != "TILE_CONTENT_TYPE_VIDEO")
    return std::nullopt;
  auto id = tile["contentId"].string_copy();
  if (!id) id = json_get_string(tile, "/onSelectCommand/watchEndpoint/videoId");
  if (!id) return std::nullopt;
  auto meta = tile.at_pointer("/metadata/tileMetadataRenderer");
  if (!meta) return std::nullopt;

  VideoItem v;
  v.id = std::move(*id);
  v.title = text_of(meta["title"]);
  auto header = tile.at_pointer("/header/tileHeaderRenderer/thumbnail");
  // The id must already be set, since value_or has its fallback address built even when the header
  // supplies a thumbnail.
  v.thumbnail = best_thumbnail_url(header).value_or(ctx.video_still(v.id, "hqdefault"));
  if (header) v.compact_thumbnail = compact_thumbnail_url(header);

  std::optional<std::string> duration;
  auto overlays = json_find_all(tile, "thumbnailOverlayTimeStatusRenderer");
  // Only the first overlay supplies the duration text, but the loop after it checks every overlay
  // for the LIVE style.
  if (!overlays.empty() && overlays.front().is_object()) {
    if (auto text = overlays.front()["text"]) duration = text_of(text);
  }
  for (auto overlay : overlays) {
    if (overlay["style"].string() == std::optional<std::string_view>("LIVE")) v.is_live = true;
  }

  std::vector<std::string> parts;
  for (auto line : meta["lines"].elements()) {
    for (auto item : JsonView(line).at_pointer("/lineRenderer/items").elements()) {
      JsonView o = JsonView(item)["lineItemRenderer"];
      // An item without the lineItemRenderer wrapper is read as if it were the line item itself.
      if (!o) o = item;
      std::string text = text_of(o["text"]);
      if (!v.channel_id) {
        if (auto browse = browse_id(json_find_key(o, "browseEndpoint"))) v.channel_id = std::string(*browse);
      }
      auto stripped = strip_bullets(text);
      // The copy is needed because stripped points into text, which ends with this iteration.
      // Dropping bare separators keeps positions in parts meaningful for the views fallback.
      if (!stripped.empty()) parts.emplace_back(stripped);
    }
  }
  if (!v.channel_id) v.channel_id = first_channel_browse_id(tile);

  // Age, views and channel are picked in separate passes, the first match winning each. From "Some
  // Channel", "1.2M views", "3 days ago" the age pass takes the third text, the views pass the
  // second, and the channel is what remains.
  for (const auto& part : parts) {
    auto lower = unicode_lower(part);
    if (contains(lower, "ago") || contains(lower, "streamed")) {
      v.published_text = part;
      break;
    }
  }
  if (!v.published_text) {
    for (const auto& part : parts) {
      if (parse_relative_published(part, ctx.clock)) {
        v.published_text = part;
        break;
      }
    }
  }
  for (const auto& part : parts) {
    auto lower = unicode_lower(part);
    if (contains(lower, "view") || contains(lower, "watching")) {
      v.views_text = part;
      break;
    }
  }
  if (!v.views_text && parts.size() > 1) {
    // Starts at 1 so that a leading channel name beginning with a digit, such as "3 Cats", is not
    // taken for the view count.
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] != v.published_text && starts_with_digit(parts[i])) {
        v.views_text = parts[i];
        break;
      }
    }
  }
  // Has to come last: the channel name is found by elimination, as the first text that is neither
  // views nor age.
  for (const auto& part : parts) {
    if (part != v.views_text && part != v.published_text) {
      v.channel_name = part;
      break;
    }
  }
  if (duration) {
    // An overlay text that does not parse as a duration is dropped, leaving both duration fields
    // unset.
    if (auto secs = parse_duration_text(*duration)) {
      v.duration_text = std::move(duration);
      v.duration_secs = secs;
    }
  }
  return v;
}

}  // namespace detail

std::optional<Item> parse_lockup_item(JsonView lockup, const Clock& clock) {
  // The temporary context lives until the call returns. It carries no earlier ad verdicts, so the
  // renderer itself is examined.
  return detail::parse_lockup_item(lockup, ParseContext(clock));
}

std::optional<VideoItem> parse_tile_item(JsonView tile) { return detail::parse_tile_item(tile, ParseContext(system_clock())); }

std::vector<std::string> map_tile_items(const std::vector<JsonView>& line_items) {
  std::vector<std::string> out;
  for (auto item : line_items) {
    if (!item.is_object()) continue;
    auto text_value = item["text"];
    if (!text_value) continue;
    std::string text = text_of(text_value);
    // Trimming serves the comparison only: " • " is dropped, while " 5 views" is passed on with
    // its space.
    if (text.empty() || trim_unicode(text) == kBullet) continue;
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace kelvarin
