#pragma once
// Export of the local data to a file the user chose: the own full backup (subscriptions, watch
// history with progress, local playlists with their videos, profiles and every setting), which
// import_file reads back, and the subscription list alone as OPML, the Takeout subscriptions CSV or
// a NewPipe subscriptions JSON, chosen by the file name's extension.
//
// Files are written through a temporary file beside the destination and moved into place, so a
// failed export leaves an earlier file there as it was. Addresses use the web host of endpoints().
//
// Thread safety: the export operations block (database and file work): run them on a worker
// thread. The text builders are pure.

#include "core/Result.h"
#include "store/HistoryList.h"
#include "store/Records.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace kelvarin {

class SettingsHolder;
class Store;

// The full backup of the given store and the settings `settings` holds now.
Status export_backup_json(Store& store, const SettingsHolder& settings, const std::filesystem::path& path);

// The subscriptions in the format the path's extension selects.
Status export_subscriptions(Store& store, const std::filesystem::path& path);

// The worker job of the data section: the subscriptions when `subscriptions_only`, else the full
// backup, of `store` and `settings`; the result goes to `reply` (dropped when its receiver is gone).
void run_export_job(Store& store, const SettingsHolder& settings, std::filesystem::path path, bool subscriptions_only,
                    std::promise<Status> reply);

// "opml" and "xml" give OPML, "csv" CSV, anything else (no extension, a name whose only dot starts
// it) NewPipe JSON; compared without letter case.
enum class SubscriptionExportFormat { Opml, Csv, NewPipeJson };
SubscriptionExportFormat subscription_export_format(const std::filesystem::path& path);

// The three subscription files, every line ending in a line feed (OPML, CSV) or pretty JSON.
std::string subscriptions_opml(const std::vector<SubscriptionRecord>& subscriptions);
std::string subscriptions_csv(const std::vector<SubscriptionRecord>& subscriptions);
std::string subscriptions_newpipe_json(const std::vector<SubscriptionRecord>& subscriptions);

// Element arrays of the files, one object per record in list order.
nlohmann::ordered_json newpipe_subscription_entries(const std::vector<SubscriptionRecord>& subscriptions);
nlohmann::ordered_json backup_subscription_entries(const std::vector<SubscriptionRecord>& subscriptions);
nlohmann::ordered_json backup_history_entries(const std::vector<HistoryEntry>& history);
nlohmann::ordered_json backup_history_entries(const HistoryList& history);
// Reads each playlist's videos from the store.
Result<nlohmann::ordered_json> backup_playlist_entries(Store& store, const std::vector<PlaylistSummary>& playlists);
nlohmann::ordered_json backup_profile_entries(const std::vector<Profile>& profiles);

// Two-space indented JSON without a final line feed; non-ASCII as UTF-8, invalid UTF-8 replaced.
std::string pretty_json_text(const nlohmann::ordered_json& value);

// Escapes an XML attribute value: "&", double quote and "<".
std::string xml_escape_attribute(std::string_view text);

}  // namespace kelvarin
