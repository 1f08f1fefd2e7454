/*
 * Turns the text and parsed JSON of import files into channel ids, videos and history entries.
 * import_text_kind picks the kind of reader, json_container_end cuts a large array into elements,
 * and each JSON parser turns one record into a HistoryImport or VideoItem. The video id is checked
 * before a record is accepted; without a valid one the result is empty, while an unusable optional
 * member is merely left out. The FreeTube and backup history parsers run their video parser first,
 * then add time, progress and duration. Apart from CsvFieldReader, which remembers its place in a
 * line, nothing here keeps state between calls.
 */
#include "import/ImportFormats.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Utf8.h"
#include "model/Counts.h"
#include "model/ItemsJson.h"
#include "model/JsonView.h"
#include "model/Unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kelvarin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A JSON number as a 64-bit float; anything else gives nothing.
std::optional<double> json_number(JsonView v) {
  // Whole numbers and fractions arrive as different kinds: 12 as an integer, 1.5 as Double.
  // Integers beyond 2^53 may be rounded by the cast.
  switch (v.kind()) {
    case JsonKind::UInt: return static_cast<double>(*v.uint());
    case JsonKind::Int: return static_cast<double>(*v.int64());
    case JsonKind::Double: {
      double d = 0;
      if (v.element().get_double().get(d) != simdjson::SUCCESS) return std::nullopt;
      return d;
    }
    default: return std::nullopt;
  }
}

std::string text_or_empty(JsonView v) {
  auto s = v.string();
  return s ? std::string(*s) : std::string();
}

// Accepts decimal digits after at most one plus sign. An empty text, a lone "+", a minus or a
// space gives nothing.
std::optional<uint64_t> parse_unsigned_text(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = uint64_t(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. With n =
    // 1844674407370955161 the digit 5 still fits and gives 18446744073709551615, while the digit 6
    // is refused.
    if (n > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// Reads exactly `count` digits, without sign or space. The length test comes first, so callers may
// pass a position at or past the end; `out` is written only on success.
bool parse_fixed_digits(std::string_view s, size_t pos, size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

std::string decode_xml_entities(std::string_view text) { return decode_xml_references(text); }

std::optional<std::string> xml_attr_value(std::string_view piece, std::string_view name) {
  std::string needle = fmt::format("{}=\"", name);
  size_t at = piece.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  size_t start = at + needle.size();
  // The closing quote is searched in the raw text and entities are decoded afterwards, so an
  // encoded quote inside the value cannot end it early.
  size_t end = piece.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return decode_xml_entities(piece.substr(start, end - start));
}

std::string format_view_count_text(uint64_t count) { return fmt::format("{} views", format_compact_count_kmb(count)); }

std::string format_duration_clock(uint64_t seconds) { return clock_time_text(seconds); }

std::string video_thumbnail_url(std::string_view video_id) {
  return video_still_url(endpoints()->thumbnails, video_id, "mqdefault");
}

std::optional<int64_t> parse_iso8601_seconds(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS
  int year, month, day, hour, minute, second;
  // The size test must stay ahead of the direct indexing from s[4] to s[16]; the helper before it
  // checks its own bounds. Moving it later could read past the end of a short text.
  if (!parse_fixed_digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !parse_fixed_digits(s, 5, 2, month) ||
      s[7] != '-' || !parse_fixed_digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
      !parse_fixed_digits(s, 11, 2, hour) || s[13] != ':' || !parse_fixed_digits(s, 14, 2, minute) || s[16] != ':' ||
      !parse_fixed_digits(s, 17, 2, second))
    return std::nullopt;
  // Second 60 is let through as a leap second, and the sum at the end makes it second 0 of the
  // next minute. Month and day are checked further down by date.ok().
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  size_t pos = 19;
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
    ++pos;
    size_t digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos, ++digits;
    if (digits == 0) return std::nullopt;
  }
  int64_t offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    // The sign comes from the character and is applied to the whole offset, so "-00:30" gives
    // -1800 although its hour part is 0.
    bool negative = s[pos] == '-';
    if (!parse_fixed_digits(s, pos + 1, 2, oh)) return std::nullopt;
    size_t mpos = pos + 3;
    // The colon is optional: "+0530" and "+05:30" both give 19800. Hours alone, as in "+05", are
    // refused because the minutes must follow.
    if (mpos < s.size() && s[mpos] == ':') ++mpos;
    if (!parse_fixed_digits(s, mpos, 2, om) || oh > 23 || om > 59) return std::nullopt;
    pos = mpos + 2;
    offset = (int64_t(oh) * 3600 + int64_t(om) * 60) * (negative ? -1 : 1);
  } else {
    return std::nullopt;  // a time without a zone says nothing certain
  }
  if (pos != s.size()) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                   std::chrono::day(unsigned(day))};
  // Must precede the conversion: sys_days would turn 2023-02-29 into 1 March instead of failing.
  if (!date.ok()) return std::nullopt;
  int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  // The offset is subtracted to get from local time to UTC: 1970-01-02T00:00:00+01:00 gives 86400
  // - 3600 = 82800.
  return days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second - offset;
}

// Scans from m_at to the next comma outside quotes and leaves m_at just behind it. Quoted mode
// starts afresh for each field; a quote that is never closed takes in the rest of the line, commas
// included.
std::optional<std::string> CsvFieldReader::next() {
  if (m_done) return std::nullopt;
  std::string field;
  bool quoted = false;
  size_t i = m_at;
  for (; i < m_line.size(); ++i) {
    char c = m_line[i];
    if (c == '"') {
      // Must be tested before the plain toggle: a doubled quote adds one quote character and skips
      // its partner, so quoted mode stays on.
      if (quoted && i + 1 < m_line.size() && m_line[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      break;
    } else {
      field += c;
    }
  }
  // Only reaching the end of the line finishes the reader. A final comma stops the loop one step
  // earlier, so "a," gives "a" and then an empty field.
  if (i >= m_line.size()) m_done = true;
  m_at = i + 1;
  return std::string(trim_unicode(field));
}

std::vector<std::string> split_csv_line(std::string_view line) {
  std::vector<std::string> fields;
  CsvFieldReader reader(line);
  while (auto field = reader.next()) fields.push_back(std::move(*field));
  return fields;
}

namespace {

std::optional<std::string> field_channel_id(const std::string& field) {
  if (is_valid_channel_id(field)) return field;
  return channel_id_from_url(field);
}

}  // namespace

std::optional<std::string> csv_line_channel_id(const std::vector<std::string>& fields) {
  for (const auto& f : fields)
    if (auto id = field_channel_id(f)) return id;
  return std::nullopt;
}

std::optional<CsvSubscription> csv_line_subscription(std::string_view line) {
  std::optional<std::string> id;
  std::string name;
  CsvFieldReader reader(line);
  // Runs until the id is known and the third field has been read. With the id in the first field
  // it stops after index 2; with no id by then it goes on to the end of the line.
  for (size_t index = 0; !id || index <= 2; ++index) {
    auto field = reader.next();
    if (!field) break;
    if (index == 2) name = *field;
    if (!id) id = field_channel_id(*field);
  }
  if (!id) return std::nullopt;
  if (name.empty()) name = *id;
  return CsvSubscription{std::move(*id), std::move(name)};
}

std::optional<HistoryImport> parse_takeout_watch(JsonView entry) {
  auto url = entry["titleUrl"].string();
  if (!url) return std::nullopt;
  size_t at = url->find("v=");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = url->substr(at + 2);
  // Cutting at a second "v=" and then at 11 keeps trailing parameters such as "&t=30s" away from
  // the id check. A piece that is too short fails that check and the entry is skipped.
  rest = rest.substr(0, rest.find("v="));
  std::string_view id = utf8_prefix(rest, 11);
  if (!is_valid_video_id(id)) return std::nullopt;

  HistoryImport out;
  VideoItem& v = out.video;
  v.id = std::string(id);
  std::string_view title = entry["title"].string().value_or("");
  constexpr std::string_view kWatched = "Watched ";
  while (title.substr(0, kWatched.size()) == kWatched) title.remove_prefix(kWatched.size());
  v.title = std::string(title);
  JsonView channel = entry["subtitles"][size_t(0)];
  if (channel.present()) {
    v.channel_name = text_or_empty(channel["name"]);
    if (auto curl = channel["url"].string()) v.channel_id = channel_id_from_url(*curl);
  }
  v.thumbnail = video_thumbnail_url(v.id);
  if (auto time = entry["time"].string()) {
    // An unreadable time leaves watched_at unset but keeps the entry; a time before 1970 becomes
    // 0.
    if (auto t = parse_iso8601_seconds(*time)) out.watched_at = std::max<int64_t>(*t, 0);
  }
  return out;
}

std::optional<VideoItem> parse_freetube_video(JsonView value) {
  auto id = value["videoId"].string();
  if (!id || !is_valid_video_id(*id)) return std::nullopt;
  VideoItem v;
  v.id = std::string(*id);
  v.title = text_or_empty(value["title"]);
  v.channel_name = text_or_empty(value["author"]);
  if (auto author = value["authorId"].string(); author && is_valid_channel_id(*author))
    v.channel_id = std::string(*author);
  JsonView length = value["lengthSeconds"];
  // The length may be a number or a text: 245 and "245" both give 245 seconds and the clock text
  // "4:05". If neither form reads, seconds and text are both left unassigned.
  std::optional<uint64_t> secs = length.uint();
  if (!secs) {
    if (auto text = length.string()) secs = parse_unsigned_text(*text);
  }
  if (secs) {
    v.duration_secs = *secs;
    v.duration_text = format_duration_clock(*secs);
  }
  v.thumbnail = video_thumbnail_url(v.id);
  return v;
}

std::optional<HistoryImport> parse_freetube_history(JsonView record) {
  auto video = parse_freetube_video(record);
  if (!video) return std::nullopt;
  HistoryImport out;
  out.video = std::move(*video);
  if (auto views = record["viewCount"].uint()) out.video.views_text = format_view_count_text(*views);
  out.progress = json_number(record["watchProgress"]);
  if (out.video.duration_secs) out.duration = static_cast<double>(*out.video.duration_secs);
  if (auto ms = json_number(record["timeWatched"]); ms && std::isfinite(*ms)) {
    // Milliseconds; a time before 1970 counts as 1970, one past any real date is not a time.
    double secs = std::floor(*ms / 1000.0);
    if (secs < 0) secs = 0;
    // The bound keeps the cast within the range of int64_t, outside which it would be undefined. A
    // larger time leaves the entry without one but does not drop it. 1700000000123 ms gives
    // 1700000000.
    if (secs < 9.0e15) out.watched_at = static_cast<int64_t>(secs);
  }
  return out;
}

std::optional<VideoItem> parse_backup_video(JsonView value) {
  auto video = deserialize_video_item(value);
  if (!video || !is_valid_video_id(video->id)) return std::nullopt;
  if (video->channel_id && !is_valid_channel_id(*video->channel_id)) video->channel_id.reset();
  return std::move(video).value();
}

std::optional<HistoryImport> parse_backup_history(JsonView element) {
  auto video = parse_backup_video(element["video"]);
  if (!video) return std::nullopt;
  HistoryImport out;
  out.video = std::move(*video);
  // Already in seconds, unlike FreeTube's "timeWatched", so it is only clamped at 0.
  if (auto at = element["watched_at"].int64()) out.watched_at = std::max<int64_t>(*at, 0);
  out.progress = json_number(element["progress"]);
  out.duration = json_number(element["duration"]);
  return out;
}

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim_json_space(std::string_view s) {
  while (!s.empty() && is_json_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_json_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

size_t json_container_end(std::string_view text, size_t start, std::vector<std::string_view>* elements) {
  // The explicitly typed empty function selects the overload below, where it tests false and turns
  // splitting off.
  if (!elements) return json_container_end(text, start, std::function<void(std::string_view)>());
  return json_container_end(text, start, [elements](std::string_view e) { elements->push_back(e); });
}

// Walks the text once, tracking nesting depth and whether it is inside a string. Elements are
// handed over during the scan, so a caller may already have received some when npos reports an
// unclosed array. They are views into `text` and must not outlive it.
size_t json_container_end(std::string_view text, size_t start, const std::function<void(std::string_view)>& element) {
  if (start >= text.size() || (text[start] != '[' && text[start] != '{')) return std::string_view::npos;
  const char root = text[start];
  const bool split = element && root == '[';
  bool any = false;
  size_t depth = 0;
  size_t element_start = start + 1;
  bool in_string = false;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Steps over the escaped character, so an escaped quote does not end the string and an
      // escaped backslash does not escape what follows it.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{': ++depth; break;
      case ']':
      case '}':
        if (--depth == 0) {
          if ((root == '[') != (c == ']')) return std::string_view::npos;
          if (split) {
            std::string_view last = trim_json_space(text.substr(element_start, i - element_start));
            // `any` tells an empty array from a trailing comma: "[]" hands over nothing, "[1,]"
            // hands over "1" and then an empty element.
            if (!last.empty() || any) element(last);
          }
          return i + 1;
        }
        break;
      case ',':
        // Deeper commas belong to a nested value: "[1,[2,3]]" gives "1" and "[2,3]", and the call
        // returns 9.
        if (split && depth == 1) {
          element(trim_json_space(text.substr(element_start, i - element_start)));
          any = true;
          element_start = i + 1;
        }
        break;
      default: break;
    }
  }
  return std::string_view::npos;
}

std::string_view strip_byte_order_marks(std::string_view text) {
  while (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

ImportTextKind import_text_kind(std::string_view text) {
  text = strip_byte_order_marks(text);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    // Advances by whole code points, so white space of several bytes is skipped whole and `pos`
    // stays on a character boundary.
    if (!is_unicode_space(next_code_point(text, next))) break;
    pos = next;
  }
  std::string_view s = text.substr(pos);
  if (s.size() >= 5 && (s.substr(0, 5) == "<?xml" || s.substr(0, 5) == "<opml")) return ImportTextKind::Opml;
  if (!s.empty() && (s[0] == '[' || s[0] == '{')) return ImportTextKind::Json;
  // The fallback: empty text ends here too, so Csv does not mean that any CSV was found.
  return ImportTextKind::Csv;
}

}  // namespace kelvarin
