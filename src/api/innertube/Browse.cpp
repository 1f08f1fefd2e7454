/*
 * Builds the JSON bodies for InnerTube's list requests and turns the answers into item pages. The
 * paging and search calls go through post_for_page, which posts a body to an endpoint and parses
 * the root of the answer. Calls that need the raw document, such as the avatar lookup and the
 * channel page reader, use innertube_browse instead. Search filters take a longer path: they are
 * packed as protocol-buffers bytes, then Base64 text, then sent as "params". No state is kept
 * between calls, so a caller pages on by passing a token back in.
 */
#include "api/innertube/Browse.h"

#include <nlohmann/json.hpp>

#include "api/innertube/InnerTube.h"
#include "core/Crypto.h"
#include "model/ItemParser.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"

namespace kelvarin {

namespace {

// Writes seven bits per byte, lowest group first, with the high bit set while more bytes follow:
// 300 becomes AC 02. A value of 0 still takes one byte.
void put_varint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// The key is itself a varint, so field numbers from 16 up need two bytes: field 25 gives 200,
// written as C8 01.
void put_varint_field(std::string& out, uint32_t field, uint64_t value) {
  put_varint(out, uint64_t{field} << 3);  // wire type 0
  put_varint(out, value);
}

Result<ItemPage> post_for_page(const ContentLocale& locale, std::string_view endpoint, nlohmann::ordered_json body) {
  KEL_TRY(JsonDocument answer, innertube_post(locale, endpoint, std::move(body)));
  return read_item_page(answer.root());
}

nlohmann::ordered_json continuation_body(std::string_view token) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["continuation"] = token;
  return body;
}

}  // namespace

// With only kind = 2, inner is 10 02 and the result 12 02 10 02; adding sort = 3 puts 08 03 in
// front.
std::string search_filter_bytes(const SearchFilters& f) {
  std::string inner;
  if (f.upload_date) put_varint_field(inner, 1, f.upload_date);
  if (f.kind) put_varint_field(inner, 2, f.kind);
  if (f.duration) put_varint_field(inner, 3, f.duration);
  // The switches are written as 1 whatever non-zero value they hold.
  if (f.hd) put_varint_field(inner, 4, 1);
  if (f.subtitles) put_varint_field(inner, 5, 1);
  if (f.creative_commons) put_varint_field(inner, 6, 1);
  if (f.live) put_varint_field(inner, 8, 1);
  if (f.four_k) put_varint_field(inner, 14, 1);
  if (f.hdr) put_varint_field(inner, 25, 1);

  std::string outer;
  if (f.sort) put_varint_field(outer, 1, f.sort);
  // The length goes before the nested bytes, so inner has to be complete first. With only a sort
  // set, field 2 is left out altogether.
  if (!inner.empty()) {
    put_varint(outer, (2u << 3) | 2u);  // field 2, length-delimited
    put_varint(outer, inner.size());
    outer += inner;
  }
  return outer;
}

std::optional<std::string> encode_search_filters(const SearchFilters& filters) {
  // Having no value here, rather than an empty text, keeps "params" out of the search body.
  if (!filters.any()) return std::nullopt;
  return base64_encode(search_filter_bytes(filters));
}

ItemPage read_item_page(JsonView answer, const Clock& clock) {
  ItemPage page;
  parse_items(answer, page, clock);
  return page;
}

Result<JsonDocument> innertube_browse(const ContentLocale& locale, std::string_view browse_id,
                                      std::optional<std::string_view> params) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["browseId"] = browse_id;
  if (params) body["params"] = *params;
  return innertube_post(locale, "browse", std::move(body));
}

Result<ItemPage> browse_items(const ContentLocale& locale, std::string_view browse_id) {
  KEL_TRY(JsonDocument answer, innertube_browse(locale, browse_id));
  return read_item_page(answer.root());
}

Result<ItemPage> browse_continuation(const ContentLocale& locale, std::string_view token) {
  return post_for_page(locale, "browse", continuation_body(token));
}

Result<ItemPage> search_continuation(const ContentLocale& locale, std::string_view token) {
  return post_for_page(locale, "search", continuation_body(token));
}

Result<ItemPage> next_continuation(const ContentLocale& locale, std::string_view token) {
  return post_for_page(locale, "next", continuation_body(token));
}

Result<ItemPage> innertube_search(const ContentLocale& locale, std::string_view query, const SearchFilters& filters) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["query"] = query;
  if (auto params = encode_search_filters(filters)) body["params"] = *params;
  return post_for_page(locale, "search", std::move(body));
}

Result<ItemPage> search_in_channel(const ContentLocale& locale, std::string_view channel_id, std::string_view query) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["browseId"] = channel_id;
  body["params"] = kChannelSearchParams;
  body["query"] = query;
  return post_for_page(locale, "browse", std::move(body));
}

// The search gets the name as typed; only the comparison key is trimmed and lower-cased, so " Some
// Name " is compared as "some name".
Result<std::optional<ChannelMatch>> find_channel_by_name(const ContentLocale& locale, std::string_view name) {
  SearchFilters channels_only;
  channels_only.kind = 2;
  KEL_TRY(ItemPage page, innertube_search(locale, name, channels_only));
  return first_channel_named(page.items, unicode_lower(trim_unicode(name)));
}

std::optional<std::string> read_channel_avatar(JsonView answer) {
  if (JsonView avatar = answer.at_pointer("/metadata/channelMetadataRenderer/avatar")) {
    // A metadata avatar that yields no address also falls through to the page header.
    if (auto url = first_thumbnail_url(avatar)) return url;
  }
  return first_thumbnail_url(
      answer.at_pointer("/header/pageHeaderRenderer/content/pageHeaderViewModel/image/decoratedAvatarViewModel/avatar/"
                        "avatarViewModel/image"));
}

Result<std::optional<std::string>> fetch_channel_avatar(const ContentLocale& locale, std::string_view channel_id) {
  KEL_TRY(JsonDocument answer, innertube_browse(locale, channel_id));
  return read_channel_avatar(answer.root());
}

}  // namespace kelvarin
