/*
 * Holds the channel page's layout and filtering rules as functions of their arguments, with no
 * state between calls. channel_grid_items joins the id check, the content filter and the Shorts
 * marking in one pass, and builds its filter once for the whole list.
 */
#include "ui/pages/channel/ChannelRules.h"

#include "core/Text.h"
#include "i18n/I18n.h"
#include "model/Ids.h"
#include "ui/cards/CardRules.h"
#include "ui/kit/ContentFilter.h"
#include "ui/widgets/RichTextRules.h"

#include <algorithm>

namespace kelvarin::ui::channel {

namespace {

constexpr size_t kPreviewLines = 2;
constexpr size_t kPreviewChars = 180;

bool entry_id_ok(const Item& item) {
  if (const VideoItem* v = as_video(item)) return is_valid_video_id(v->id);
  if (const auto* c = std::get_if<ChannelItem>(&item)) return is_id_text(c->id);
  if (const auto* p = std::get_if<PlaylistItem>(&item)) return is_valid_playlist_id(p->id);
  return false;
}

// A video the filter blocks is still kept if its channel is itself blocked, so the page of a
// blocked channel can list its videos. This needs a channel id on the video; a blocked one without
// it is dropped. Entries that are not videos pass.
bool keeps(const VideoFilter& filter, const Item& item) {
  const VideoItem* v = as_video(item);
  if (!v || !filter.blocks(*v)) return true;
  return v->channel_id && filter.blocks_channel(*v->channel_id);
}

}  // namespace

float channel_column_width(float content_width) {
  // Widths up to 100 get a fixed 1000 instead: 90 gives 1000, 800 gives 800, 1500 gives 1284.
  if (content_width <= 100) return 1000;
  return std::min(content_width, 1284.0f);
}

float banner_height(float column_width) { return column_width / 6.2f; }

std::optional<std::string> about_text(const std::optional<std::string>& description) {
  if (!description) return std::nullopt;
  const std::string_view trimmed = trim_unicode(*description);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> about_preview(std::string_view trimmed_description) {
  return text_preview(trimmed_description, kPreviewLines, kPreviewChars);
}

std::string speed_label(double speed) { return tr_fmt("{0}x speed", shortest_decimal(speed)); }

bool is_blocked_channel(const FilterRules& rules, std::string_view channel_id) {
  return VideoFilter(rules).blocks_channel(channel_id);
}

bool keep_channel_video(const Item& item, const FilterRules& rules) { return keeps(VideoFilter(rules), item); }

bool shorts_layout(std::string_view current_key, bool search_active) {
  // The key stays "shorts" during a search begun on that tab, so the search flag must be tested
  // too.
  return current_key == "shorts" && !search_active;
}

bool cards_show_channel(std::string_view current_key, bool search_active) {
  return current_key == "featured" || search_active;
}

float min_card_width(bool shorts) { return shorts ? 200 : 280; }

std::vector<Item> channel_grid_items(const std::vector<Item>& items, const FilterRules& rules, bool shorts) {
  const VideoFilter filter(rules);
  std::vector<Item> out;
  out.reserve(items.size());
  for (const Item& item : items) {
    if (!entry_id_ok(item) || !keeps(filter, item)) continue;
    if (shorts) {
      const VideoItem* v = as_video(item);
      // The Shorts grid takes videos alone, and marks its copies as Shorts whatever the answer
      // said; the source items stay unchanged.
      if (!v) continue;
      VideoItem s = *v;
      s.is_short = true;
      out.emplace_back(std::move(s));
      continue;
    }
    out.push_back(item);
  }
  return out;
}

}  // namespace kelvarin::ui::channel
