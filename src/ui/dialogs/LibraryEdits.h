#pragma once
// The library writes the dialogs make on the store they are given, each with the store's outcome,
// so a failed write is reported and its follow-up skipped instead of looking done. A failure reads
// "The library could not be changed" followed by the store's error (which is also logged).
//
// Thread safety: any thread; the dialogs call them on the UI thread (short local writes).

#include "core/Result.h"
#include "model/Items.h"

#include <cstdint>
#include <string_view>

namespace kelvarin {
class Store;
}

namespace kelvarin::ui {

Result<int64_t> create_playlist_checked(Store& store, std::string_view name);
Status rename_playlist_checked(Store& store, int64_t playlist_id, std::string_view name);
Status delete_playlist_checked(Store& store, int64_t playlist_id);
Status add_to_playlist_checked(Store& store, int64_t playlist_id, const VideoItem& video);
Status remove_playlist_item_checked(Store& store, int64_t playlist_id, std::string_view video_id);
Result<int64_t> create_profile_checked(Store& store, std::string_view name, uint32_t color);
Status delete_profile_checked(Store& store, int64_t profile_id);
Status clear_history_checked(Store& store);

}  // namespace kelvarin::ui
