/*
 * Turns the text of a channel's feed into video records by plain string searches.
 * fetch_channel_feed downloads the body and hands it to parse_channel_feed, which cuts it at each
 * entry tag and passes the pieces that hold a video id to read_entry. The fields come out through
 * xml_element_text and xml_attribute as unescaped copies, so the records do not depend on the body
 * afterwards. View counts and dates go through strict parsers that give nothing for malformed
 * text, and the matching fields then keep their defaults.
 */
#include "api/services/Rss.h"

#include "api/http/Http.h"
#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Url.h"
#include "i18n/I18n.h"
#include "model/Counts.h"
#include "model/Ids.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

namespace kelvarin {
namespace {

constexpr std::string_view kEntryTag = "<entry>";

// Reads exactly `width` ASCII digits at `pos`.
std::optional<int> digits_at(std::string_view s, size_t pos, size_t width) {
  // Text that ends too early gives nothing, so callers may probe a position without checking the
  // length first.
  if (pos + width > s.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

// 2000 and 2024 are leap years, 1900 is not.
bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be within 1 to 12, because it indexes the table.
  return m == 2 && is_leap_year(y) ? 29 : kDays[static_cast<size_t>(m - 1)];
}

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the counted year. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Digits with one optional leading "+", fitting 64 unsigned bits.
std::optional<uint64_t> parse_view_count(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused too.
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Only digits are left by now, so what fails here is a value above 18446744073709551615.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

VideoItem read_entry(std::string_view entry, std::string_view channel_id, const std::string& channel_title,
                     const std::string& thumbnail_host, const Clock& clock) {
  VideoItem v;
  v.id = xml_element_text(entry, "yt:videoId").value_or("");
  v.title = xml_element_text(entry, "title").value_or("");
  v.channel_name = channel_title;
  v.channel_id = std::string(channel_id);
  // The id comes from the feed: encoded, it cannot reach another path or host of the image server.
  v.thumbnail = video_still_url(thumbnail_host, v.id, "mqdefault");
  if (auto views = xml_attribute(entry, "media:statistics", "views")) {
    if (auto count = parse_view_count(*views)) v.views_text = fmt::format("{} views", format_compact_count_kmb(*count));
  }
  if (auto published = xml_element_text(entry, "published")) {
    // Both published fields are set together or not at all; an unreadable date leaves the video in
    // the feed without an age.
    if (auto ts = parse_rfc3339_seconds(*published)) {
      v.published_ts = *ts;
      v.published_text = format_relative_time(*ts, clock);
    }
  }
  // Only the first link of the entry is looked at, and its address tells a Short from an ordinary
  // video.
  v.is_short = xml_attribute(entry, "link", "href").value_or("").find("/shorts/") != std::string::npos;
  return v;
}

}  // namespace

std::string unescape_html_entities(std::string_view text) { return decode_xml_references(text, {.numeric = false}); }

std::optional<std::string> xml_element_text(std::string_view text, std::string_view tag) {
  const std::string open = fmt::format("<{}", tag);
  const std::string close = fmt::format("</{}>", tag);
  size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  size_t gt = text.find('>', start);
  if (gt == std::string_view::npos) return std::nullopt;
  size_t end = text.find(close, start);
  // In "<title </title>" the first ">" belongs to the closing tag, so the end lies before it.
  // Without this test the length below would wrap around.
  if (end == std::string_view::npos || end < gt) return std::nullopt;
  return unescape_html_entities(text.substr(gt + 1, end - gt - 1));
}

std::optional<std::string> xml_attribute(std::string_view text, std::string_view tag, std::string_view attribute) {
  // The trailing space makes the whole tag name match: "link" does not find "<links ".
  const std::string open = fmt::format("<{} ", tag);
  size_t start = text.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  size_t gt = text.find('>', start);
  if (gt == std::string_view::npos) return std::nullopt;
  // The search stays within this one start tag, so an attribute of a later element is never taken
  // for a missing one.
  std::string_view start_tag = text.substr(start, gt - start);
  const std::string key = fmt::format("{}=\"", attribute);
  size_t at = start_tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  size_t value_start = at + key.size();
  size_t quote = start_tag.find('"', value_start);
  if (quote == std::string_view::npos) return std::nullopt;
  return unescape_html_entities(start_tag.substr(value_start, quote - value_start));
}

std::optional<int64_t> parse_rfc3339_seconds(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)
  if (s.size() < 20) return std::nullopt;
  // Fields are read at fixed positions; the length test above also makes the separator indexing
  // below valid.
  auto year = digits_at(s, 0, 4), month = digits_at(s, 5, 2), day = digits_at(s, 8, 2);
  auto hour = digits_at(s, 11, 2), minute = digits_at(s, 14, 2), second = digits_at(s, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (s[4] != '-' || s[7] != '-' || s[13] != ':' || s[16] != ':') return std::nullopt;
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return std::nullopt;
  // The month is tested first because days_in_month relies on it.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  // Second 60 is let through for leap seconds and counts as second 0 of the next minute.
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    size_t digits_start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    // A "." needs at least one digit after it. The fraction is then dropped, not rounded.
    if (pos == digits_start) return std::nullopt;
  }
  if (pos >= s.size()) return std::nullopt;
  int64_t offset = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    auto oh = digits_at(s, pos + 1, 2), om = digits_at(s, pos + 4, 2);
    if (!oh || !om || pos + 3 >= s.size() || s[pos + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    offset = (*oh * 3600 + *om * 60) * (s[pos] == '-' ? -1 : 1);
    // Steps over the sign, both digit pairs and the colon.
    pos += 6;
  } else {
    return std::nullopt;
  }
  // The offset must end the text; anything after it refuses the whole date.
  if (pos != s.size()) return std::nullopt;
  int64_t days = days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // Local time minus its offset gives UTC: 2024-01-02T03:04:05+01:00 is 19724 days plus 11045
  // seconds minus 3600, which makes 1704161045.
  return days * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
}

ChannelFeed parse_channel_feed(std::string_view xml, std::string_view channel_id, const Clock& clock) {
  ChannelFeed feed;
  size_t first = xml.find(kEntryTag);
  // Only the part before the first entry is searched, so a video's title cannot pass for the
  // channel's. Without entries, first is npos and the whole document is searched.
  feed.title = xml_element_text(xml.substr(0, first), "title").value_or("");
  const std::string thumbnail_host = endpoints()->thumbnails;
  while (first != std::string_view::npos) {
    size_t begin = first + kEntryTag.size();
    size_t next = xml.find(kEntryTag, begin);
    // A piece runs to the next entry tag or to the end of the text; closing entry tags are not
    // looked for.
    std::string_view entry = xml.substr(begin, next == std::string_view::npos ? std::string_view::npos : next - begin);
    if (xml_element_text(entry, "yt:videoId")) {
      feed.videos.push_back(read_entry(entry, channel_id, feed.title, thumbnail_host, clock));
    }
    first = next;
  }
  return feed;
}

Result<ChannelFeed> fetch_channel_feed(std::string_view channel_id, const Clock& clock) {
  std::string url = fmt::format("{}/feeds/videos.xml?channel_id={}", endpoints()->web_origin, url_encode(channel_id));
  KEL_TRY(std::string body, http_get_text(url));
  return parse_channel_feed(body, channel_id, clock);
}

}  // namespace kelvarin
