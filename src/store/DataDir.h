#pragma once
// The data folder: where the database, the settings file, the instance record and the fetched
// tools live. Resolved once per process; a user of the former name "Brisolet" is moved into place
// on the way.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvarin {

// The data folder, resolved on first use and the same for the rest of the process. Never fails:
// a folder that cannot be created shows up later as the failure to open the database.
// KELVARIN_DATA_DIR, when set and not empty, names the folder as given; otherwise it is "Kelvarin"
// in the user's roaming application-data folder ("." when that is unknown).
// Any thread; a second caller waits for the first.
const std::filesystem::path& resolve_data_dir();

// The steps behind resolve_data_dir(), with its inputs given: `override_dir` is the value of
// KELVARIN_DATA_DIR (absent or empty: not set), `roaming` the roaming application-data folder
// (absent: unknown). Creates the folder (owner-only; a folder already there keeps its mode, with a
// warning when other users may write into it), moves the former folder and database files into
// place and deletes a stale write-ahead log left without its database. File-system failures are
// ignored. Returns the folder.
std::filesystem::path locate_data_dir(std::optional<std::string_view> override_dir,
                                      const std::optional<std::filesystem::path>& roaming);

}  // namespace kelvarin
