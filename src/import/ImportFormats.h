#pragma once
// The pieces of the foreign import formats, read as pure functions over their text or parsed JSON:
// ids and addresses, OPML attributes, CSV fields, Takeout and FreeTube history records, and the
// display texts the import builds (durations, view counts, thumbnail addresses).
//
// Ids that come from a file end up in addresses, file names and command lines, so every reader
// here accepts a video id only as 11 characters of [A-Za-z0-9_-] and a channel id only as "UC"
// followed by 22 of them (model/Ids.h); an entry without a valid id is skipped, and an optional
// channel id that is not valid is dropped from its video.
//
// Thread safety: pure functions; any thread. The thumbnail address reads endpoints().

#include "model/Ids.h"
#include "model/Items.h"
#include "model/JsonFwd.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A history entry as a file gives it; absent fields leave what the store holds.
struct HistoryImport {
  VideoItem video;
  std::optional<int64_t> watched_at;  // Unix seconds
  std::optional<double> progress;     // seconds
  std::optional<double> duration;     // seconds

  bool operator==(const HistoryImport&) const = default;
};

// Decodes the five named XML entities and numeric character references (&#38; &#x26;) in one pass,
// so "&amp;lt;" becomes "&lt;". A reference that names no character (unknown name, 0, a surrogate,
// beyond U+10FFFF, unterminated) stays as written. (decode_xml_references with its defaults.)
std::string decode_xml_entities(std::string_view text);

// The value of the first `name="..."` in `piece` (case-sensitive, anywhere), entities decoded;
// nothing when there is no such attribute or its closing quote is missing.
std::optional<std::string> xml_attr_value(std::string_view piece, std::string_view name);

// "{} views" with the short count: 1234 gives "1.2K views".
std::string format_view_count_text(uint64_t count);

// The clock form of a duration: 245 gives "4:05", 3723 gives "1:02:03".
std::string format_duration_clock(uint64_t seconds);

// https://<thumbnail host>/vi/<id>/mqdefault.jpg
std::string video_thumbnail_url(std::string_view video_id);

// Seconds since 1970 of an ISO-8601 date and time such as "2024-03-01T10:00:00.123Z" or
// "2024-03-01T11:00:00+01:00" (fraction dropped); nothing for anything else, a bare date included.
std::optional<int64_t> parse_iso8601_seconds(std::string_view text);

// The fields of one CSV line, read one at a time: a double quote toggles quoted mode, two in a row
// inside quotes give one, a comma outside quotes ends a field; each field is trimmed of white space.
class CsvFieldReader {
 public:
  explicit CsvFieldReader(std::string_view line) : m_line(line) {}
  // The next field; none after the last. A line always has at least one (maybe empty) field.
  std::optional<std::string> next();

 private:
  std::string_view m_line;
  size_t m_at = 0;
  bool m_done = false;
};

// Every field of one CSV line, as CsvFieldReader reads them.
std::vector<std::string> split_csv_line(std::string_view line);

// The channel id of a subscriptions CSV line: the first field that is a valid channel id or a
// channel address holding one.
std::optional<std::string> csv_line_channel_id(const std::vector<std::string>& fields);

struct CsvSubscription {
  std::string channel_id;
  std::string name;
};
// The subscription of a subscriptions CSV line: the channel id as csv_line_channel_id finds it, and
// the third field as its name (the id when that field is missing or empty). Reading stops at the
// field where both are known, so a huge line costs a scan and no more.
std::optional<CsvSubscription> csv_line_subscription(std::string_view line);

// One element of a Takeout watch-history array: its "titleUrl" must hold "v=" and a valid video
// id; the title loses every leading "Watched "; the channel comes from the first "subtitles"
// entry; the time from "time". Nothing for posts, visited links and entries without a video.
std::optional<HistoryImport> parse_takeout_watch(JsonView entry);

// A FreeTube video object: "videoId" (required), "title", "author", "authorId", "lengthSeconds"
// (a non-negative integer or a text of digits with an optional leading "+").
std::optional<VideoItem> parse_freetube_video(JsonView value);

// A FreeTube history record (it has "timeWatched", in milliseconds): the video with its view
// count text, "watchProgress" as progress and the length as duration when the record has them.
std::optional<HistoryImport> parse_freetube_history(JsonView record);

// An element of the own backup's "history": "video" (the stored video form), "watched_at",
// "progress" and "duration"; a member that is absent, null or not a number is left out.
std::optional<HistoryImport> parse_backup_history(JsonView element);

// A video read from the own backup: the stored video form with a valid id; an invalid channel id
// is dropped.
std::optional<VideoItem> parse_backup_video(JsonView value);

// Where the JSON array or object that begins at `text[start]` ends (one past its closing bracket),
// found by matching brackets outside strings; npos when it is not closed or closed by the other
// kind of bracket. Nothing else is checked: a valid JSON value ends exactly there, so text after it
// means the whole is not one value. For an array, `elements` (when given) receives the text of each
// top-level element between the commas, trimmed of JSON white space ("[]" gives none; "[,]" two
// empty ones, which no parser accepts). Lets a large array be read one element at a time.
size_t json_container_end(std::string_view text, size_t start, std::vector<std::string_view>* elements = nullptr);
// The same, handing each element of an array to `element` as it is found rather than collecting them.
size_t json_container_end(std::string_view text, size_t start,
                          const std::function<void(std::string_view)>& element);

// How the text of a file is read: after any number of leading byte order marks and white space,
// "<?xml" or "<opml" is OPML, "[" or "{" is JSON, anything else CSV.
enum class ImportTextKind { Opml, Json, Csv };
ImportTextKind import_text_kind(std::string_view text);

// `text` without its leading byte order marks (U+FEFF, however many).
std::string_view strip_byte_order_marks(std::string_view text);

}  // namespace kelvarin
