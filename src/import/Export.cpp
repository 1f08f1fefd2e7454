/*
 * Writes the stored data to a file, either as a full JSON backup or as the subscriptions alone in
 * OPML, CSV or NewPipe's JSON. The lists are read from the store first, then turned into text in
 * memory, and the file is written in a single step at the end, so a failed read returns before the
 * target is touched. The builders for entries and texts work on lists they are given and write no
 * file themselves.
 */
#include "import/Export.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Utf8.h"
#include "model/ItemsJson.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"
#include "store/History.h"
#include "store/Store.h"

#include <fmt/format.h>

#include <cmath>

namespace kelvarin {
namespace {

using ojson = nlohmann::ordered_json;

// The web host as the exported addresses name it: the origin without its scheme.
std::string web_host() {
  std::string origin = endpoints()->web_origin;
  size_t scheme = origin.find("://");
  return scheme == std::string::npos ? origin : origin.substr(scheme + 3);
}

// JSON has no number for NaN or infinity, so these are written as null.
ojson finite_or_null(double v) { return std::isfinite(v) ? ojson(v) : ojson(nullptr); }

// A CSV field, quoted when it holds a separator, a quote or a line break (or always, for names).
std::string csv_field(std::string_view text, bool always_quote) {
  bool needs = always_quote || text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (!needs) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled, so the name A "B" is written as "A ""B""".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

Status write_export(const std::filesystem::path& path, std::string_view text) {
  return platform::write_file_atomic(path, text);
}

}  // namespace

// Works on one character at a time, so the "&" of an inserted entity is not escaped again. The
// result fits only attributes in double quotes, because an apostrophe is left as it is.
std::string xml_escape_attribute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The stored-JSON text form every file of the program uses (shortest floats, whole ones with ".0").
std::string pretty_json_text(const ojson& value) { return settings_json_text(value, 2); }

SubscriptionExportFormat subscription_export_format(const std::filesystem::path& path) {
  // A name that is not valid text has no extension (on Windows its conversion throws).
  std::string name;
  try {
    std::u8string name8 = path.filename().u8string();
    name.assign(name8.begin(), name8.end());
  } catch (const std::exception&) {
    return SubscriptionExportFormat::NewPipeJson;
  }
  // On systems where file names are plain bytes the conversion above doesn't throw, so invalid
  // text has to be caught here.
  if (!is_valid_utf8(name)) return SubscriptionExportFormat::NewPipeJson;
  size_t dot = name.rfind('.');
  // Only the part after the last dot counts, in any letter case: "subs.old.CSV" is a CSV export. A
  // name whose only dot comes first, such as ".csv", has no extension and falls through to
  // NewPipe's JSON.
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : ascii_lower(name.substr(dot + 1));
  if (ext == "opml" || ext == "xml") return SubscriptionExportFormat::Opml;
  if (ext == "csv") return SubscriptionExportFormat::Csv;
  return SubscriptionExportFormat::NewPipeJson;
}

std::string subscriptions_opml(const std::vector<SubscriptionRecord>& subscriptions) {
  const std::string host = web_host();
  std::string out =
      "<opml version=\"1.1\"><body><outline text=\"YouTube Subscriptions\" title=\"YouTube Subscriptions\">\n";
  for (const auto& s : subscriptions) {
    std::string name = xml_escape_attribute(s.name);
    // The address is escaped as a whole after it is put together, so no character of the host or
    // the channel id can end the attribute.
    std::string url =
        xml_escape_attribute(fmt::format("https://{}/feeds/videos.xml?channel_id={}", host, s.channel_id));
    out += fmt::format("<outline text=\"{0}\" title=\"{0}\" type=\"rss\" xmlUrl=\"{1}\"/>\n", name, url);
  }
  out += "</outline></body></opml>\n";
  return out;
}

std::string subscriptions_csv(const std::vector<SubscriptionRecord>& subscriptions) {
  const std::string host = web_host();
  std::string out = "Channel Id,Channel Url,Channel Title\n";
  for (const auto& s : subscriptions) {
    out += csv_field(s.channel_id, false);
    out += ',';
    out += csv_field(fmt::format("http://{}/channel/{}", host, s.channel_id), false);
    out += ',';
    out += csv_field(s.name, true);
    out += '\n';
  }
  return out;
}

ojson newpipe_subscription_entries(const std::vector<SubscriptionRecord>& subscriptions) {
  const std::string host = web_host();
  // Set to an array explicitly, because a default JSON value is null and an empty list would be
  // written as that.
  ojson out = ojson::array();
  for (const auto& s : subscriptions) {
    ojson e = ojson::object();
    e["service_id"] = 0;
    e["url"] = fmt::format("https://{}/channel/{}", host, s.channel_id);
    e["name"] = s.name;
    out.push_back(std::move(e));
  }
  return out;
}

std::string subscriptions_newpipe_json(const std::vector<SubscriptionRecord>& subscriptions) {
  // The ordered JSON type keeps keys in the order they are assigned, so the order of these lines
  // is the order in the file.
  ojson doc = ojson::object();
  doc["app_version"] = "0.27.0";
  doc["app_version_int"] = 1000;
  doc["subscriptions"] = newpipe_subscription_entries(subscriptions);
  return pretty_json_text(doc);
}

ojson backup_subscription_entries(const std::vector<SubscriptionRecord>& subscriptions) {
  ojson out = ojson::array();
  for (const auto& s : subscriptions) {
    ojson e = ojson::object();
    e["channel_id"] = s.channel_id;
    e["name"] = s.name;
    // A missing avatar is written as null, so each entry has the same three keys.
    e["avatar"] = s.avatar ? ojson(*s.avatar) : ojson(nullptr);
    out.push_back(std::move(e));
  }
  return out;
}

namespace {

// Both overloads of backup_history_entries build their entries here, which keeps the backup's
// shape the same whichever form the history comes in.
ojson backup_history_entry(const VideoItem& video, int64_t watched_at, double progress, double duration) {
  ojson e = ojson::object();
  e["video"] = video_item_to_value(video);
  e["watched_at"] = watched_at;
  e["progress"] = finite_or_null(progress);
  e["duration"] = finite_or_null(duration);
  return e;
}

}  // namespace

ojson backup_history_entries(const std::vector<HistoryEntry>& history) {
  ojson out = ojson::array();
  for (const auto& h : history) out.push_back(backup_history_entry(h.video, h.watched_at, h.progress, h.duration));
  return out;
}

ojson backup_history_entries(const HistoryList& history) {
  ojson out = ojson::array();
  // One item is refilled for each row instead of making a new one; the entry must be built before
  // the next row overwrites it.
  VideoItem video;
  for (size_t i = 0; i < history.size(); ++i) {
    history.video_into(i, video);
    out.push_back(backup_history_entry(video, history.watched_at(i), history.progress(i), history.duration(i)));
  }
  return out;
}

// Reads the items with one store call per playlist. The first failure is returned and the entries
// built so far are dropped, while a playlist without videos stays in the result with an empty
// "videos" array.
Result<ojson> backup_playlist_entries(Store& store, const std::vector<PlaylistSummary>& playlists) {
  ojson out = ojson::array();
  for (const auto& p : playlists) {
    KEL_TRY(std::vector<VideoItem> videos, store.list_playlist_items(p.id));
    ojson e = ojson::object();
    e["name"] = p.name;
    ojson list = ojson::array();
    for (const auto& v : videos) list.push_back(video_item_to_value(v));
    e["videos"] = std::move(list);
    out.push_back(std::move(e));
  }
  return out;
}

ojson backup_profile_entries(const std::vector<Profile>& profiles) {
  ojson out = ojson::array();
  for (const auto& p : profiles) {
    ojson e = ojson::object();
    e["name"] = p.name;
    e["color"] = p.color;
    e["channels"] = p.channels;
    out.push_back(std::move(e));
  }
  return out;
}

// All reads come before the document is built, and the file is written last. A new list in the
// backup belongs among these reads, so that its failure also returns before anything is written.
Status export_backup_json(Store& store, const SettingsHolder& settings, const std::filesystem::path& path) {
  // A list that cannot be read fails the export rather than leaving a hole in the backup.
  KEL_TRY(auto subscriptions, store.list_subscriptions());
  KEL_TRY(auto history, store.history_list("", kNoLimit));
  KEL_TRY(auto playlists, store.list_playlists());
  KEL_TRY(ojson playlist_entries, backup_playlist_entries(store, playlists));
  KEL_TRY(auto profiles, store.list_profiles());

  ojson doc = ojson::object();
  doc["kelvarin"] = 1;
  doc["subscriptions"] = backup_subscription_entries(subscriptions);
  doc["history"] = backup_history_entries(history);
  // Moved because the nested playlists are not needed again and can be large.
  doc["playlists"] = std::move(playlist_entries);
  doc["profiles"] = backup_profile_entries(profiles);
  doc["settings"] = settings_to_json_value(*settings.current());
  return write_export(path, pretty_json_text(doc));
}

// The extension of the path alone decides the format; the caller passes no separate choice.
Status export_subscriptions(Store& store, const std::filesystem::path& path) {
  KEL_TRY(auto subscriptions, store.list_subscriptions());
  std::string text;
  // A format without a case here would leave the text empty and write an empty file, so a new
  // enumerator needs its own case.
  switch (subscription_export_format(path)) {
    case SubscriptionExportFormat::Opml: text = subscriptions_opml(subscriptions); break;
    case SubscriptionExportFormat::Csv: text = subscriptions_csv(subscriptions); break;
    case SubscriptionExportFormat::NewPipeJson: text = subscriptions_newpipe_json(subscriptions); break;
  }
  return write_export(path, text);
}

// The path and the promise belong to the job, so it can run after its caller has returned. The
// store and the settings are only referenced and must outlive it. The promise is fulfilled once
// the export has ended, with its success or its error, so whoever waits on the future sees the
// finished result.
void run_export_job(Store& store, const SettingsHolder& settings, std::filesystem::path path, bool subscriptions_only,
                    std::promise<Status> reply) {
  reply.set_value(subscriptions_only ? export_subscriptions(store, path) : export_backup_json(store, settings, path));
}

}  // namespace kelvarin
