#pragma once
// Reading and writing the stored forms of Settings: the JSON object (keys in declaration order), the
// positional array form (read only), the lenient reading that keeps every acceptable key, the settings
// file and the key/value row "settings", and the load order file -> row -> defaults.
//
// Thread safety: the functions are reentrant; callers serialise writes of one file (the holder's update
// lock does so).

#include "core/Result.h"

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The record (settings/Settings.h): callers that make or read one include it.
struct Settings;

// ---------------------------------------------------------------------------------------------
// JSON values

// The record as an order-keeping JSON object of all 90 keys (the form a backup stores).
nlohmann::ordered_json settings_to_json_value(const Settings& s);

// The text of a JSON value as the settings forms write it: compact when `indent` is negative, else one
// member or element per line indented by `indent` spaces per level (no newline at the end). Numbers with
// a fraction are printed in their shortest round-trip form (a whole value keeps ".0", one that is not
// finite is null); text is UTF-8 with only the quotation mark, the backslash and controls escaped.
std::string settings_json_text(const nlohmann::ordered_json& value, int indent);

// Reads an object: each known key must hold a value of its kind (null never is), unknown keys are
// skipped, absent keys take their defaults. A key given twice counts with its last value.
Result<Settings> settings_visit_map(const simdjson::dom::object& object);

// Reads the positional form: element i is key i; fewer than 90 elements leave the rest at their
// defaults; more than 90 fail.
Result<Settings> settings_visit_seq(const simdjson::dom::array& array);

// An object through settings_visit_map, an array through settings_visit_seq; anything else fails.
Result<Settings> read_settings_value(const simdjson::dom::element& value);

// Never fails: each of the 90 keys takes the input's value when that value is acceptable for the key,
// else its default; an array is read positionally (all or nothing); any other kind gives the defaults.
Settings parse_settings_lenient(const simdjson::dom::element& value);

// Parses text as exactly one JSON value (white space may follow; a leading byte-order mark is refused)
// into `parser`, whose storage the returned element lives in.
Result<simdjson::dom::element> parse_settings_json_text(simdjson::dom::parser& parser, std::string_view text);

// ---------------------------------------------------------------------------------------------
// The two stored copies

// The key/value row "settings". Unlike the other rows it holds the settings object itself, not a JSON
// string literal, so it has its own access.
class SettingsRowStore {
 public:
  virtual ~SettingsRowStore() = default;
  // The row's text; none when there is no row, its value is NULL or not text, or the database fails.
  virtual std::optional<std::string> read_settings_row() = 0;
  // Replaces the row's text.
  virtual Status write_settings_row(std::string_view text) = 0;
};

// Writes the pretty form through "settings.json.tmp" beside it and renames it into place (owner-only).
Status write_settings_file(const Settings& s, const std::filesystem::path& file);

// Writes the compact form into the row.
Status save_settings_to_db(const Settings& s, SettingsRowStore& row);

// Loads the record: the file when it holds a JSON object, else the row (a JSON string holding JSON is
// unwrapped once), else the defaults. When the record came from the row and no file exists, the file
// is created from it (errors dropped). Never fails; nothing is reported. `row` may be null (no store)
// and `file` empty (no file).
Settings load_settings(const std::filesystem::path& file, SettingsRowStore* row);

// The corrections applied to a freshly loaded record: default_quality snapped to a known height,
// ui_scale clamped to [0.75, 1.5].
uint32_t normalize_default_quality(uint32_t height);
void apply_first_load_corrections(Settings& s);

}  // namespace kelvarin
