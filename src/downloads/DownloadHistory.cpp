/*
 * Converts the finished part of the download list to JSON text and back, and moves that text
 * between the list and one row of the store. Saving takes a snapshot, reduces each entry to its
 * saved form and writes the whole text anew. Loading parses the text, reads each entry by itself
 * and gives the readable ones to the list. Both accepted entry shapes end in the same field
 * reader, so they follow the same rules.
 */
#include "downloads/DownloadHistory.h"

#include "model/ItemsJson.h"
#include "model/JsonView.h"
#include "store/Store.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

namespace {

void append_json_string(std::string& out, const std::string& text) {
  // The default error handler throws on invalid UTF-8, and file names or tool messages may hold
  // some; replace writes U+FFFD instead, so one bad byte can't stop the save.
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_optional(std::string& out, const std::optional<std::string>& text) {
  if (text) append_json_string(out, *text);
  else out += "null";
}

// A string, or absent for null or a missing value; an error for any other value.
bool read_optional_text(JsonView v, std::optional<std::string>& out) {
  if (!v.present() || v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.string_copy();
  return true;
}

// Path and error may both be absent: the entry is still read, and restore() makes it Failed with
// an empty text. With both present, restore() goes by the path.
std::optional<SavedDownload> read_saved_fields(JsonView video, JsonView format, JsonView path, JsonView error) {
  if (!video.present() || !format.is_string()) return std::nullopt;
  auto read = deserialize_video_item(video);
  if (!read.ok()) return std::nullopt;
  SavedDownload s;
  s.video = std::move(read).value();
  s.format = *format.string_copy();
  if (!read_optional_text(path, s.path) || !read_optional_text(error, s.error)) return std::nullopt;
  return s;
}

std::optional<SavedDownload> read_saved(JsonView entry) {
  if (entry.is_array()) {
    if (entry.size() != 4) return std::nullopt;
    return read_saved_fields(entry[size_t{0}], entry[1], entry[2], entry[3]);
  }
  if (!entry.is_object()) return std::nullopt;
  JsonView video, format, path, error;
  for (auto [key, value] : entry.members()) {
    // Maps the key to the view it fills; the order of keys in the object doesn't matter.
    JsonView* slot = key == "video"    ? &video
                     : key == "format" ? &format
                     : key == "path"   ? &path
                     : key == "error"  ? &error
                                       : nullptr;
    if (!slot) continue;                       // keys of later versions
    if (slot->present()) return std::nullopt;  // a key given twice
    *slot = JsonView(value);
  }
  return read_saved_fields(video, format, path, error);
}

}  // namespace

// The single result text of a download becomes either path or error according to its state, and
// restore() later tells the state from which one is set.
std::optional<SavedDownload> to_saved(const Download& d) {
  if (d.state == DownloadState::Done) return SavedDownload{d.video, d.format, d.result, std::nullopt};
  if (d.state == DownloadState::Failed) return SavedDownload{d.video, d.format, std::nullopt, d.result};
  return std::nullopt;
}

std::string write_download_history(const std::vector<Download>& list) {
  std::string out = "[";
  for (const Download& d : list) {
    auto saved = to_saved(d);
    if (!saved) continue;
    // A size of 1 means only "[" was written so far. Testing the text and not the loop position
    // keeps skipped entries from leaving a comma: Queued, Done, Failed gives one comma, between
    // the last two.
    if (out.size() > 1) out += ',';
    out += "{\"video\":";
    out += write_video_item_json(saved->video);
    out += ",\"format\":";
    append_json_string(out, saved->format);
    out += ",\"path\":";
    append_optional(out, saved->path);
    out += ",\"error\":";
    append_optional(out, saved->error);
    out += '}';
  }
  out += ']';
  return out;
}

std::vector<SavedDownload> read_download_history(std::string_view text) {
  std::vector<SavedDownload> out;
  auto doc = JsonDocument::parse(text);
  if (!doc.ok() || !doc->root().is_array()) return out;
  for (JsonView entry : doc->root().elements())
    if (auto saved = read_saved(entry)) out.push_back(std::move(*saved));
  return out;
}

void load_download_history(DownloadList& list, Store& store) {
  // restore() appends, so loading twice would list every saved entry twice.
  if (auto text = store.kv_get(kDownloadHistoryKey)) list.restore(read_download_history(*text));
}

Status save_download_history(const DownloadList& list, Store& store) {
  return store.kv_set(kDownloadHistoryKey, write_download_history(list.snapshot()));
}

}  // namespace kelvarin
