/*
 * Turns the browse answer for a channel into one ChannelInfo: the channel's details, its tabs and
 * the items of the selected tab. The readers run in a fixed order over the same ChannelInfo:
 * metadata first, then whichever header the answer has, then the tabs. Later readers fill gaps or
 * replace values left by earlier ones. Once all have run, the videos of the page are given the
 * channel's details where they lack their own.
 */
#include "api/innertube/Channel.h"

#include "api/innertube/Browse.h"
#include "api/innertube/ReadHelpers.h"
#include "model/ItemParser.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"

namespace kelvarin {

using namespace innertube_detail;

namespace {

// A text without a slash comes back whole, and one ending in a slash gives an empty piece. The
// result points into the argument's characters, so copy it to keep it.
std::string_view last_piece(std::string_view text) {
  size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

void read_metadata(JsonView metadata, ChannelItem& channel) {
  channel.name = metadata["title"].string_copy().value_or("");
  channel.description = metadata["description"].string_copy();
  if (JsonView avatar = metadata["avatar"]) channel.avatar = best_thumbnail_url(avatar);
  // The id in the answer replaces the one the caller asked with; without it the requested id
  // stays.
  if (auto id = metadata["externalId"].string_copy()) channel.id = std::move(*id);
  if (auto vanity = metadata["vanityChannelUrl"].string()) channel.handle = std::string(last_piece(*vanity));
}

// Needs read_metadata to have run before it, because name and avatar are taken from here only when
// still missing.
void read_page_header(JsonView header, ChannelInfo& info) {
  ChannelItem& channel = info.channel;
  if (channel.name.empty()) {
    channel.name = json_get_string(header, "/title/dynamicTextViewModel/text/content").value_or("");
  }
  if (!channel.avatar) {
    channel.avatar =
        best_thumbnail_url(header.at_pointer("/image/decoratedAvatarViewModel/avatar/avatarViewModel/image"));
  }
  info.banner = best_thumbnail_url(header.at_pointer("/banner/imageBannerViewModel/image"));

  JsonView rows = header.at_pointer("/metadata/contentMetadataViewModel/metadataRows");
  for (JsonView row : rows.elements()) {
    JsonView parts = row["metadataParts"];
    if (!parts.is_array()) continue;
    for (JsonView part : parts.elements()) {
      auto text = part.at_pointer("/text/content").string();
      if (!text) continue;
      // A handle in the header replaces the one cut from the vanity address.
      if (text->starts_with("@")) {
        channel.handle = std::string(*text);
        continue;
      }
      std::string lower = unicode_lower(*text);
      // The counts are recognised by English words, so a text without them is dropped.
      // "subscriber" is tested first and wins when both words occur. Lower case serves the match
      // only; the text is stored as it came.
      if (contains(lower, "subscriber")) {
        channel.subscribers_text = std::string(*text);
      } else if (contains(lower, "video")) {
        channel.video_count_text = std::string(*text);
      }
    }
  }
}

void read_old_header(JsonView header, ChannelInfo& info) {
  if (JsonView banner = header["banner"]) info.banner = best_thumbnail_url(banner);
  if (auto subscribers = non_empty_text(header["subscriberCountText"])) info.channel.subscribers_text = subscribers;
}

void read_tabs(JsonView answer, const Clock& clock, ChannelInfo& info) {
  JsonView tabs = answer.at_pointer("/contents/twoColumnBrowseResultsRenderer/tabs");
  for (JsonView element : tabs.elements()) {
    JsonView tab = element["tabRenderer"];
    if (!tab) tab = element["expandableTabRenderer"];
    if (!tab) continue;

    ChannelTab entry;
    entry.title = tab["title"].string_copy().value_or("");
    entry.params = json_get_string(tab, "/endpoint/browseEndpoint/params");
    // A missing or non-boolean flag compares unequal to true, so the tab counts as not selected.
    entry.selected = tab["selected"].boolean() == std::optional<bool>(true);
    if (entry.selected) {
      if (JsonView content = tab["content"]) {
        // Starting from an empty page keeps items from mixing should a second tab be marked
        // selected; the last one with content wins.
        info.page = ItemPage{};
        parse_items(content, info.page, clock);
      }
    }
    // This check comes after the content is parsed, so a selected tab without a title still
    // supplies the page's items though it is not listed.
    if (entry.title.empty()) continue;
    auto url = tab.at_pointer("/endpoint/commandMetadata/webCommandMetadata/url").string();
    entry.key = channel_tab_key(url, entry.title);
    info.tabs.push_back(std::move(entry));
  }
}

}  // namespace

// The key comes from the address where possible: "/@name/videos?x=1" gives "videos". A last piece
// that starts with "@" or "uc" is taken for the channel itself, so "/@name" falls back to the
// title, and "Home" becomes "featured".
std::string channel_tab_key(std::optional<std::string_view> url, std::string_view title) {
  if (url) {
    std::string_view path = url->substr(0, url->find('?'));
    std::string piece = ascii_lower(last_piece(path));
    if (!piece.empty() && !piece.starts_with("@") && !piece.starts_with("uc")) return piece;
  }
  if (title == "Home") return "featured";
  if (title == "Live") return "streams";
  return ascii_lower(title);
}

ChannelInfo read_channel_page(std::string_view channel_id, JsonView answer, const Clock& clock) {
  ChannelInfo info;
  info.channel.id = std::string(channel_id);

  if (JsonView metadata = answer.at_pointer("/metadata/channelMetadataRenderer")) read_metadata(metadata, info.channel);
  if (JsonView header = answer.at_pointer("/header/pageHeaderRenderer/content/pageHeaderViewModel")) {
    read_page_header(header, info);
  } else if (JsonView old_header = answer.at_pointer("/header/c4TabbedHeaderRenderer")) {
    read_old_header(old_header, info);
  }
  read_tabs(answer, clock, info);

  // Runs last, when name, id and avatar are final. Values a video already carries are kept, and
  // items of other kinds are left alone.
  for (Item& item : info.page.items) {
    auto* video = std::get_if<VideoItem>(&item);
    if (!video) continue;
    if (video->channel_name.empty()) video->channel_name = info.channel.name;
    if (!video->channel_id) video->channel_id = info.channel.id;
    if (!video->channel_avatar) video->channel_avatar = info.channel.avatar;
  }
  return info;
}

Result<ChannelInfo> fetch_channel_page(const ContentLocale& locale, std::string_view channel_id,
                                       std::optional<std::string_view> params) {
  KEL_TRY(JsonDocument answer, innertube_browse(locale, channel_id, params));
  return read_channel_page(channel_id, answer.root());
}

}  // namespace kelvarin
