#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsJson.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace kelvarin {

namespace {

// Far above any real settings file; a bigger file is not ours and is treated as unreadable.
constexpr size_t kMaxSettingsFileBytes = size_t(64) << 20;

bool starts_with_bom(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether an integer's digits (after its sign) fit the 64-bit range simdjson reads integers into.
bool integer_fits(std::string_view digits, bool negative) {
  std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
  return digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit);
}

// simdjson refuses an integer beyond 64 bits and with it the whole text, where the stored form only
// makes that one value of the wrong kind (a larger integer is no unsigned value, but still a number a
// float key takes). Such integers are given a ".0" so they parse as the doubles they denote. Returns
// none when the text holds no such integer.
std::optional<std::string> widen_long_integers(std::string_view text) {
  std::vector<size_t> marks;  // where ".0" goes
  bool in_string = false;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '"') in_string = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = true;
      ++i;
      continue;
    }
    if (c != '-' && !is_digit(c)) {
      ++i;
      continue;
    }
    // One whole number token: sign, digits, fraction, exponent.
    bool negative = c == '-';
    if (negative) ++i;
    size_t digits_at = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    std::string_view digits = text.substr(digits_at, i - digits_at);
    bool whole = true;
    if (i < text.size() && text[i] == '.') {
      whole = false;
      ++i;
      while (i < text.size() && is_digit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      whole = false;
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      while (i < text.size() && is_digit(text[i])) ++i;
    }
    if (whole && !digits.empty() && !integer_fits(digits, negative)) marks.push_back(i);
  }
  if (marks.empty()) return std::nullopt;
  std::string out;
  out.reserve(text.size() + 2 * marks.size());
  size_t from = 0;
  for (size_t at : marks) {
    out.append(text.substr(from, at - from));
    out += ".0";
    from = at;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

Result<simdjson::dom::element> parse_settings_json_text(simdjson::dom::parser& parser, std::string_view text) {
  // Refused outright: a byte-order mark is not JSON, and nothing strips it.
  if (starts_with_bom(text)) return Error("unexpected byte-order mark");
  auto doc = parser.parse(text.data(), text.size(), true);
  if (doc.error() == simdjson::NUMBER_ERROR) {
    if (auto widened = widen_long_integers(text)) doc = parser.parse(widened->data(), widened->size(), true);
  }
  if (doc.error()) return Error(simdjson::error_message(doc.error()));
  return doc.value_unsafe();
}

Status write_settings_file(const Settings& s, const std::filesystem::path& file) {
  return platform::write_file_atomic(file, settings_to_pretty_json(s)).context("write settings file");
}

Status save_settings_to_db(const Settings& s, SettingsRowStore& row) {
  return row.write_settings_row(settings_to_compact_json(s)).context("save settings row");
}

Settings load_settings(const std::filesystem::path& file, SettingsRowStore* row) {
  simdjson::dom::parser parser;

  // The file, when it holds one JSON object (invalid UTF-8 fails the parse).
  if (!file.empty()) {
    if (auto text = platform::read_file(file, kMaxSettingsFileBytes); text.ok()) {
      auto value = parse_settings_json_text(parser, *text);
      if (value.ok() && value->is_object()) return parse_settings_lenient(*value);
    }
  }

  // Else the row.
  if (row == nullptr) return default_settings();
  std::optional<std::string> row_text = row->read_settings_row();
  if (!row_text || !simdjson::validate_utf8(row_text->data(), row_text->size())) return default_settings();
  auto value = parse_settings_json_text(parser, *row_text);
  if (!value.ok()) return default_settings();

  Settings loaded;
  if (value->is_string()) {
    // A row written as a JSON string holding the settings text: unwrapped once. Unparsable content
    // counts as null, which gives the defaults.
    std::string inner(value->get_string().value_unsafe());
    simdjson::dom::parser inner_parser;
    auto inner_value = parse_settings_json_text(inner_parser, inner);
    loaded = inner_value.ok() ? parse_settings_lenient(*inner_value) : default_settings();
  } else {
    loaded = parse_settings_lenient(*value);
  }

  // Re-create a missing file from the row, so the next start finds the preferred copy.
  if (!file.empty()) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) (void)write_settings_file(loaded, file);
  }
  return loaded;
}

uint32_t normalize_default_quality(uint32_t height) {
  switch (height) {
    case 144:
    case 240:
    case 360:
    case 480:
    case 720:
    case 1080:
    case 1440:
    case 2160:
    case 4320: return height;
    default: break;
  }
  if (height < 720) return 1080;
  if (height < 1080) return 720;
  if (height < 1440) return 1080;
  return 1440;
}

void apply_first_load_corrections(Settings& s) {
  s.default_quality = normalize_default_quality(s.default_quality);
  // NaN cannot come from JSON, but the clamp must hold whatever the record holds.
  s.ui_scale = std::isnan(s.ui_scale) ? 1.0f : std::clamp(s.ui_scale, 0.75f, 1.5f);
}

}  // namespace kelvarin
