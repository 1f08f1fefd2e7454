#pragma once
// The download history: the Done and Failed entries of the download list, kept in the key/value row
// "download_history" as a compact JSON array of objects {"video": {...}, "format": "...",
// "path": "..." or null, "error": "..." or null}, in list order. Cancelled entries are not kept.
//
// Reading is lenient entry by entry: an entry that cannot be read (a missing "video" or "format", a
// value of the wrong type, a key given twice, a video the item reader refuses) is skipped and the
// rest are restored; an entry may also be an array of the four values in that order. A text that is
// not a JSON array restores nothing.
//
// Thread safety: pure functions, and the two store calls, which may run on any thread.

#include "core/Result.h"
#include "downloads/DownloadList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class Store;

inline constexpr std::string_view kDownloadHistoryKey = "download_history";

// The stored form of a Done or Failed entry; none for the others.
std::optional<SavedDownload> to_saved(const Download& d);

// The history text of the list's Done and Failed entries ("[]" for none).
std::string write_download_history(const std::vector<Download>& list);
// The readable entries of a history text, in order.
std::vector<SavedDownload> read_download_history(std::string_view text);

// Restores the stored history into the list (nothing without a row). Start-up, before any download.
void load_download_history(DownloadList& list, Store& store);
// Replaces the row with the list's Done and Failed entries; a failed write leaves the old row.
Status save_download_history(const DownloadList& list, Store& store);

}  // namespace kelvarin
