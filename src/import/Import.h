#pragma once
// Import of a file the user picked: the format is recognised from the text and its content merged
// into the local store. Formats, in the order they are tried: OPML subscription lists, FreeTube
// data files written one record per line, the own backup (and its legacy form), NewPipe
// subscriptions, a single FreeTube record, a Google Takeout watch history (JSON), FreeTube records
// in an array, and a Google Takeout subscriptions CSV.
//
// An import only adds and updates; it deletes nothing. Only the own backup touches the settings,
// which it replaces whole, except the programs the application starts (`ytdlp_path` and
// `external_player`), which keep their current values. Writes go through the store's own
// operations, a batch at a time; an import that fails after writing keeps what it wrote.
//
// Failures: "Unrecognized file format" (not OPML, not JSON, and the CSV holds no subscription),
// "Unrecognized JSON format" (lines of JSON that gave nothing), the system's message when the
// file cannot be read (what is not a regular file is refused without waiting for it), a store
// failure (one for want of room says platform::kDiskFull), or kImportCancelled when a stop was
// asked for: it is heard between two batches, so the batches before it stay written, whole, and a
// backup's settings stay as they were.
//
// Thread safety: blocking (file and database work): run on a worker thread. Any thread may import
// while others use the store.

#include "core/Result.h"
#include "import/ImportSummary.h"
#include "model/JsonFwd.h"

#include <filesystem>
#include <future>
#include <stop_token>
#include <string>

namespace kelvarin {

class SettingsHolder;
class Store;
class ImportWriter;

// Reads and imports the file into the given store, a backup's settings into the given holder; `stop`
// ends it early.
Result<ImportSummary> import_file(Store& store, SettingsHolder& settings, const std::filesystem::path& path,
                                  std::stop_token stop = {});
// Imports the bytes of a file (any encoding; invalid UTF-8 is replaced); a backup's settings go to
// `settings`.
Result<ImportSummary> import_bytes(Store& store, SettingsHolder& settings, std::string bytes,
                                   std::stop_token stop = {});

// The worker job of the data section: imports the file into `store` (a backup's settings into
// `settings`) and sends the result on `reply`. A reply whose receiver is gone is dropped.
void run_import_job(Store& store, SettingsHolder& settings, std::filesystem::path path,
                    std::promise<Result<ImportSummary>> reply);

// One FreeTube record: a profile (it has "subscriptions"), a playlist ("videos") or a history entry
// ("timeWatched"); anything else is skipped.
void import_freetube_json(JsonView record, ImportWriter& writer);

}  // namespace kelvarin
