#pragma once
// What the Channel page shows, decided in plain C++: the width its column is laid out at, the
// banner's height, the about text and its two-line preview, the remembered speed's label, which
// entries of the list stay (the content filter, except that a channel's own page never hides its
// videos for the channel being blocked), whether the list is laid out as Shorts, whether video
// cards show their channel, and the blocked flag.
//
// Thread safety: pure functions.

#include "model/Items.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {
struct FilterRules;
}  // namespace kelvarin::ui

namespace kelvarin::ui::channel {

// The column's width from the page's content width: 1000 while that is 100 or less (not measured
// yet), at most 1284.
float channel_column_width(float content_width);
// The banner box: the column's width over 6.2.
float banner_height(float column_width);

// The description trimmed, or none when it is absent or only white space (no about block then).
std::optional<std::string> about_text(const std::optional<std::string>& description);
// The about block's "Show more" form: two lines and at most 180 characters of the trimmed text;
// none when the whole text fits (it is then shown whole, without the button).
std::optional<std::string> about_preview(std::string_view trimmed_description);

// "{0}x speed" with the speed in its shortest decimal form ("1.5x speed", "2x speed"), translated.
std::string speed_label(double speed);

// Whether an entry stays in the channel's list: channels and playlists always; a video unless the
// content filters hide it, but a video of a channel on the block list is kept whatever the other
// filters say (the page of a blocked channel still lists all of its videos).
bool keep_channel_video(const Item& item, const FilterRules& rules);

// Whether the channel id is on the block list.
bool is_blocked_channel(const FilterRules& rules, std::string_view channel_id);

// The Shorts layout (the "shorts" tab, no search active): a grid of short cards.
bool shorts_layout(std::string_view current_key, bool search_active);
// Video cards show their channel on the "featured" tab and in search results.
bool cards_show_channel(std::string_view current_key, bool search_active);
// The grid's least card width: 200 px for Shorts, else 280 px.
float min_card_width(bool shorts);

// The entries the grid draws, in order: those keep_channel_video keeps whose id passes its check;
// in the Shorts layout only the videos, each drawn as a short.
std::vector<Item> channel_grid_items(const std::vector<Item>& items, const FilterRules& rules, bool shorts);

}  // namespace kelvarin::ui::channel
