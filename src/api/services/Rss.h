#pragma once
// A YouTube channel's public RSS (Atom) feed read into video records: the fallback of the channel feed
// refresh when it does not, or cannot, read the channel page.
//
// The feed is read by a small text scanner rather than an XML parser: it looks for the few elements
// and attributes it needs by name and undoes the six common character entities. A document that is
// not a feed gives an empty title and no videos.
//
// Threads: fetch_channel_feed blocks on the network; run it on a worker thread. Everything else is
// pure.

#include "core/Clock.h"
#include "core/Result.h"
#include "model/Items.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct ChannelFeed {
  std::string title;              // the channel's title; empty when the feed has none
  std::vector<VideoItem> videos;  // in feed order

  bool operator==(const ChannelFeed&) const = default;
};

// GET the feed of a channel from the web host and read it. Fails with the HTTP layer's error
// (transport, or "HTTP {} for {}" for a status above 399). Ages are measured against `clock` and
// written in the interface language.
Result<ChannelFeed> fetch_channel_feed(std::string_view channel_id, const Clock& clock = system_clock());

// Reads a feed document. Every entry with a "yt:videoId" becomes a video of `channel_id`; entries
// without one are dropped.
ChannelFeed parse_channel_feed(std::string_view xml, std::string_view channel_id,
                               const Clock& clock = system_clock());

// The unescaped content of the first element whose start tag begins with "<" and `tag` (attributes
// may follow), up to the first closing "</tag>" after it; nothing when either tag is missing.
std::optional<std::string> xml_element_text(std::string_view text, std::string_view tag);

// The unescaped value of a double-quoted attribute in the first start tag "<tag " of the text;
// nothing when the tag, the attribute or its closing quote is missing.
std::optional<std::string> xml_attribute(std::string_view text, std::string_view tag, std::string_view attribute);

// Replaces "&amp;", "&lt;", "&gt;", "&quot;", "&#39;" and "&apos;" in one left-to-right pass, so a
// replacement is never read again ("&amp;lt;" gives "&lt;"). Nothing else is decoded.
std::string unescape_html_entities(std::string_view text);

// An RFC 3339 date-time with its offset ("2024-01-02T03:04:05+01:00", "...Z", optional fraction) as
// Unix seconds; nothing when the text is not one.
std::optional<int64_t> parse_rfc3339_seconds(std::string_view text);

}  // namespace kelvarin
