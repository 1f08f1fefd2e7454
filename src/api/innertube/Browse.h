#pragma once
// Lists from InnerTube as the anonymous web client: feeds and channels by browse id, search with
// filters, search inside a channel, the next page of any of these by its continuation token, a channel
// found by its name and a channel's avatar.
//
// Every list operation posts one small body through innertube_post and reads the whole answer with
// parse_items into a fresh ItemPage: nothing is filtered or de-duplicated here, and an answer without
// items is an empty page, not an error. Ids, queries and tokens go into the JSON body through the JSON
// writer, byte for byte as given.
//
// Threads: the fetching operations block (worker threads only); the readers and the filter encoding
// are pure and may run anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/innertube/InnerTube.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "model/ItemFilters.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

namespace kelvarin {

// The search filters. All zero means no filter at all. The numbers are the service's own: note that
// duration 2 is the long one and 3 the middle one, and sort 1 is rating.
struct SearchFilters {
  uint8_t sort = 0;         // 0 relevance, 1 rating, 2 upload date, 3 view count
  uint8_t upload_date = 0;  // 0 any, 1 last hour, 2 today, 3 this week, 4 this month, 5 this year
  uint8_t kind = 0;         // 0 all, 1 video, 2 channel, 3 playlist, 4 movie
  uint8_t duration = 0;     // 0 any, 1 under 4 minutes, 2 over 20 minutes, 3 from 4 to 20 minutes
  uint8_t hd = 0;
  uint8_t subtitles = 0;
  uint8_t creative_commons = 0;
  uint8_t live = 0;
  uint8_t four_k = 0;
  uint8_t hdr = 0;

  bool any() const {
    return sort || upload_date || kind || duration || hd || subtitles || creative_commons || live || four_k || hdr;
  }
  bool operator==(const SearchFilters&) const = default;
};

// The filter message as the service reads it (protocol-buffers bytes): sort as field 1, then the
// set filters inside field 2. Empty when no filter is set.
std::string search_filter_bytes(const SearchFilters& filters);
// The "params" text of a search: standard padded Base64 of search_filter_bytes; absent when no
// filter is set.
std::optional<std::string> encode_search_filters(const SearchFilters& filters);

// Selects a channel's search tab.
inline constexpr std::string_view kChannelSearchParams = "EgZzZWFyY2jyBgQKAloA";

// POST "browse" {"browseId", "params" when given}: the raw answer.
Result<JsonDocument> innertube_browse(const ContentLocale& locale, std::string_view browse_id,
                                      std::optional<std::string_view> params = {});

// The items of a browse id's first page.
Result<ItemPage> browse_items(const ContentLocale& locale, std::string_view browse_id);
// Next pages: "browse", "search" and "next" with {"continuation": token}, the token as given.
Result<ItemPage> browse_continuation(const ContentLocale& locale, std::string_view token);
Result<ItemPage> search_continuation(const ContentLocale& locale, std::string_view token);
Result<ItemPage> next_continuation(const ContentLocale& locale, std::string_view token);
// POST "search" {"query", "params" when a filter is set}.
Result<ItemPage> innertube_search(const ContentLocale& locale, std::string_view query, const SearchFilters& filters);
// POST "browse" {"browseId": channel id, "params": the channel-search tab, "query"}.
Result<ItemPage> search_in_channel(const ContentLocale& locale, std::string_view channel_id, std::string_view query);

// A channel found by its name: the first channel of a channel-only search whose name, trimmed and
// lower-cased, equals the name trimmed and lower-cased. Nothing when none matches; a partial match, a
// handle or a later page never counts.
Result<std::optional<ChannelMatch>> find_channel_by_name(const ContentLocale& locale, std::string_view name);

// The avatar of a channel page answer: the metadata avatar, else the page header's avatar image.
std::optional<std::string> read_channel_avatar(JsonView answer);
// Browses the channel and reads its avatar; nothing when the page has none.
Result<std::optional<std::string>> fetch_channel_avatar(const ContentLocale& locale, std::string_view channel_id);

// A fresh page of the items of an answer (or of any part of one); ages are counted back from the clock.
ItemPage read_item_page(JsonView answer, const Clock& clock = system_clock());

}  // namespace kelvarin
