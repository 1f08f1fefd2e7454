#include "import/Import.h"

#include "core/Text.h"
#include "core/Utf8.h"
#include "import/ImportFormats.h"
#include "import/ImportWriter.h"
#include "model/JsonView.h"
#include "model/Unicode.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"
#include "store/Store.h"

#include <simdjson.h>

#include <optional>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

constexpr uint32_t kDefaultProfileColor = 0x3EA6FF;
constexpr std::string_view kUnrecognizedFile = "Unrecognized file format";
constexpr std::string_view kUnrecognizedJson = "Unrecognized JSON format";

// ---- OPML ----

void import_opml(std::string_view text, ImportWriter& w) {
  constexpr std::string_view kOutline = "<outline";
  size_t at = text.find(kOutline);
  while (at != std::string_view::npos) {
    size_t start = at + kOutline.size();
    size_t next = text.find(kOutline, start);
    std::string_view piece = text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    at = next;

    auto url = xml_attr_value(piece, "xmlUrl");
    if (!url) continue;
    constexpr std::string_view kParam = "channel_id=";
    size_t p = url->find(kParam);
    if (p == std::string::npos) continue;
    std::string_view rest = std::string_view(*url).substr(p + kParam.size());
    rest = rest.substr(0, rest.find(kParam));
    std::string_view id = utf8_prefix(rest, 24);
    if (!is_valid_channel_id(id)) continue;
    std::optional<std::string> name = xml_attr_value(piece, "title");
    if (!name) name = xml_attr_value(piece, "text");
    w.subscription(std::string(id), name ? std::move(*name) : std::string(id), std::nullopt);
  }
}

// ---- CSV (Takeout subscriptions) ----

bool contains_channel_word(std::string_view header) { return ascii_lower(header).find("channel") != std::string::npos; }

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

Status import_csv(std::string_view text, ImportWriter& w) {
  size_t eol = text.find('\n');
  std::string_view header = without_cr(text.substr(0, eol));

  // Read every line before writing, so a file that is not a subscription list writes nothing.
  // Takeout names its columns in the account's language ("ID del canal", "Kanal-ID"), so a header
  // without "channel" is still taken when the lines hold channel ids.
  std::vector<std::pair<std::string, std::string>> rows;
  size_t pos = eol == std::string_view::npos ? text.size() : eol + 1;
  while (eol != std::string_view::npos && pos <= text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line =
        without_cr(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
    if (auto row = csv_line_subscription(line)) rows.emplace_back(std::move(row->channel_id), std::move(row->name));
  }
  if (!contains_channel_word(header) && rows.empty()) return Error(std::string(kUnrecognizedFile));
  for (auto& [id, name] : rows) w.subscription(std::move(id), std::move(name), std::nullopt);
  return ok_status();
}

// ---- JSON ----

void import_own_backup(JsonView root, ImportWriter& w) {
  for (JsonView sub : root["subscriptions"].elements()) {
    auto id = sub["channel_id"].string();
    auto name = sub["name"].string();
    if (!id || !name || !is_valid_channel_id(*id)) continue;
    w.subscription(std::string(*id), std::string(*name), sub["avatar"].string_copy());
  }
  for (JsonView element : root["history"].elements()) {
    if (auto entry = parse_backup_history(element)) w.history(std::move(*entry));
  }
  for (JsonView list : root["playlists"].elements()) {
    std::string name = list["name"].string_copy().value_or("Imported");
    std::vector<VideoItem> videos;
    for (JsonView v : list["videos"].elements()) {
      if (auto video = parse_backup_video(v)) videos.push_back(std::move(*video));
    }
    w.playlist(std::move(name), std::move(videos));
  }
  for (JsonView profile : root["profiles"].elements()) {
    std::string name = profile["name"].string_copy().value_or("Profile");
    uint32_t color = kDefaultProfileColor;
    if (auto c = profile["color"].uint()) color = static_cast<uint32_t>(*c & 0xFFFFFFFFu);
    std::vector<std::string> channels;
    for (JsonView c : profile["channels"].elements()) {
      if (auto id = c.string(); id && is_valid_channel_id(*id)) channels.emplace_back(*id);
    }
    w.profile(std::move(name), color, {}, std::move(channels));
  }
}

// The backup's settings replace the current ones, except the programs the application starts:
// a backup from elsewhere must not choose what runs here.
void restore_backup_settings(JsonView root, SettingsHolder& settings) {
  JsonView value = root["settings"];
  if (!value.is_object()) return;
  Settings restored = parse_settings_lenient(value.element());
  update_settings(settings, [&](Settings& s) {
    restored.ytdlp_path = std::move(s.ytdlp_path);
    restored.external_player = std::move(s.external_player);
    s = std::move(restored);
  });
}

bool looks_like_freetube_profile(JsonView subscriptions) {
  bool any_id = false;
  for (JsonView e : subscriptions.elements()) {
    if (e["url"].is_string()) return false;
    if (e["id"].is_string()) any_id = true;
  }
  return any_id;
}

void import_newpipe(JsonView root, ImportWriter& w) {
  JsonView subscriptions = root["subscriptions"];
  // FreeTube's profile records carry "subscriptions" too, with "id" instead of "url"; a profiles
  // file of one line would otherwise import nothing and report success.
  if (looks_like_freetube_profile(subscriptions)) {
    import_freetube_json(root, w);
    return;
  }
  for (JsonView e : subscriptions.elements()) {
    auto url = e["url"].string();
    if (!url) continue;
    auto id = channel_id_from_url(*url);
    if (!id) continue;
    std::string name = e["name"].string_copy().value_or(*id);
    w.subscription(std::move(*id), std::move(name), std::nullopt);
  }
}

bool only_json_space(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

Status import_json_lines(std::string_view text, ImportWriter& w) {
  simdjson::dom::parser parser;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    line = without_cr(line);
    if (trim_unicode(line).empty()) continue;
    simdjson::dom::element value;
    if (parser.parse(line.data(), line.size(), true).get(value) != simdjson::SUCCESS) continue;
    import_freetube_json(JsonView(value), w);
  }
  KEL_TRY_STATUS(w.finish());
  const ImportSummary& s = w.summary();
  if (s.subscriptions == 0 && s.history == 0 && s.playlists == 0 && w.profile_subscriptions() == 0)
    return Error(std::string(kUnrecognizedJson));
  return ok_status();
}

// The text of `buffer` from `offset` on (after its byte order marks). A single object is read whole
// and the file's bytes are released once it is parsed; an array is read one element at a time.
Status import_json(std::string& buffer, size_t offset, ImportWriter& w, SettingsHolder& settings) {
  std::string_view text = std::string_view(buffer).substr(offset);
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && text[start] == '[') {
    // A top-level array is read one element at a time, so a large history never has to be held as
    // one parsed tree: first every element is checked (nothing is written unless all parse), and
    // whether any is a Takeout watch entry, which makes the file a Takeout history; then each is
    // imported. The elements are parsed where they lie: the parser reads a little past an element's
    // end, which is the file's next bytes, and only an element too near the end of the buffer is
    // copied for it (growing the whole buffer instead would briefly hold the file twice).
    simdjson::dom::parser parser;
    const char* const buffer_end = buffer.data() + buffer.capacity();
    auto parse = [&](std::string_view element, simdjson::dom::element& out) {
      const bool room_after = size_t(buffer_end - (element.data() + element.size())) >= simdjson::SIMDJSON_PADDING;
      return parser.parse(element.data(), element.size(), !room_after).get(out) == simdjson::SUCCESS;
    };
    bool all_parse = true, takeout = false;
    size_t end = json_container_end(text, start, [&](std::string_view element) {
      simdjson::dom::element e;
      if (!all_parse) return;
      if (!parse(element, e)) all_parse = false;
      else if (!takeout) takeout = parse_takeout_watch(JsonView(e)).has_value();
    });
    if (end != std::string_view::npos && only_json_space(text.substr(end)) && all_parse) {
      json_container_end(text, start, [&](std::string_view element) {
        simdjson::dom::element e;
        if (!parse(element, e)) return;
        if (!takeout) {
          import_freetube_json(JsonView(e), w);
        } else if (auto entry = parse_takeout_watch(JsonView(e))) {
          w.history(std::move(*entry));
        }
      });
      return w.finish();
    }
  } else if (start != std::string_view::npos && text[start] == '{') {
    size_t end = json_container_end(text, start);
    if (end != std::string_view::npos && only_json_space(text.substr(end))) {
      // The parser reads a little past the end of its input: give it room in place rather than
      // letting it copy the whole file.
      buffer.reserve(buffer.size() + simdjson::SIMDJSON_PADDING);
      text = std::string_view(buffer).substr(offset);
      simdjson::dom::parser parser;
      simdjson::dom::element root;
      if (parser.parse(text.data(), text.size(), false).get(root) == simdjson::SUCCESS) {
        std::string().swap(buffer);  // the parsed tree holds its own copies of the texts
        JsonView v(root);
        if (v["kelvarin"].present() || v["brisolet"].present()) {
          import_own_backup(v, w);
          KEL_TRY_STATUS(w.finish());
          restore_backup_settings(v, settings);
          return ok_status();
        }
        if (v["subscriptions"].is_array()) {
          import_newpipe(v, w);
        } else {
          import_freetube_json(v, w);
        }
        return w.finish();
      }
    }
  }
  // Not one JSON value: FreeTube's databases hold one record per line.
  return import_json_lines(text, w);
}

}  // namespace

void import_freetube_json(JsonView record, ImportWriter& w) {
  if (!record.is_object()) return;

  if (JsonView subs = record["subscriptions"]; subs.is_array()) {
    std::string name = record["name"].string_copy().value_or("");
    std::vector<SubscriptionRecord> members;
    for (JsonView e : subs.elements()) {
      auto id = e["id"].string();
      if (!id || !is_valid_channel_id(*id)) continue;
      members.push_back(
          {std::string(*id), e["name"].string_copy().value_or(std::string(*id)), e["thumbnail"].string_copy()});
    }
    auto record_id = record["_id"].string();
    if (!name.empty() && !(record_id && *record_id == "allChannels")) {
      w.profile(std::move(name), kDefaultProfileColor, std::move(members), {});
    } else {
      for (auto& m : members) w.subscription(std::move(m.channel_id), std::move(m.name), std::move(m.avatar));
    }
    return;
  }

  if (JsonView videos = record["videos"]; videos.is_array()) {
    std::string name = record["playlistName"].string_copy().value_or("Imported playlist");
    std::vector<VideoItem> list;
    for (JsonView e : videos.elements()) {
      if (auto v = parse_freetube_video(e)) list.push_back(std::move(*v));
    }
    w.playlist(std::move(name), std::move(list));
    return;
  }

  if (record["timeWatched"].present()) {
    if (auto entry = parse_freetube_history(record)) w.history(std::move(*entry));
  }
}

namespace {

// A zip archive (its local file, end of archive or spanning signature) or anything holding a NUL
// byte: no import format is binary, whatever text such a file happens to carry.
bool is_binary(std::string_view bytes) {
  for (std::string_view signature :
       {std::string_view("PK\x03\x04", 4), std::string_view("PK\x05\x06", 4), std::string_view("PK\x07\x08", 4)})
    if (bytes.starts_with(signature)) return true;
  return bytes.find('\0') != std::string_view::npos;
}

}  // namespace

Result<ImportSummary> import_bytes(Store& store, SettingsHolder& settings, std::string bytes, std::stop_token stop) {
  if (is_binary(bytes)) return Error(std::string(kUnrecognizedFile));
  if (!is_valid_utf8(bytes)) bytes = utf8_lossy(bytes);
  ImportWriter w(store, kImportRowsPerBatch, std::move(stop));
  switch (import_text_kind(bytes)) {
    case ImportTextKind::Opml:
      import_opml(strip_byte_order_marks(bytes), w);
      KEL_TRY_STATUS(w.finish());
      break;
    case ImportTextKind::Json: {
      size_t offset = bytes.size() - strip_byte_order_marks(bytes).size();
      KEL_TRY_STATUS(import_json(bytes, offset, w, settings));
      break;
    }
    case ImportTextKind::Csv:
      KEL_TRY_STATUS(import_csv(strip_byte_order_marks(bytes), w));
      KEL_TRY_STATUS(w.finish());
      break;
  }
  return w.summary();
}

Result<ImportSummary> import_file(Store& store, SettingsHolder& settings, const std::filesystem::path& path,
                                  std::stop_token stop) {
  KEL_TRY(std::string bytes, platform::read_file(path));
  if (stop.stop_requested()) return Error(std::string(kImportCancelled));
  return import_bytes(store, settings, std::move(bytes), std::move(stop));
}

void run_import_job(Store& store, SettingsHolder& settings, std::filesystem::path path,
                    std::promise<Result<ImportSummary>> reply) {
  reply.set_value(import_file(store, settings, path));
}

}  // namespace kelvarin
