#include "ui/dialogs/LibraryEdits.h"

#include "store/History.h"
#include "store/Playlists.h"
#include "store/Subscriptions.h"

namespace kelvarin::ui {

namespace {

// The store's error under the text the dialogs show first.
template <typename T>
Result<T> shown(Result<T> outcome) {
  return std::move(outcome).context("The library could not be changed");
}

}  // namespace

Result<int64_t> create_playlist_checked(std::string_view name) { return shown(create_playlist(name)); }

Status rename_playlist_checked(int64_t playlist_id, std::string_view name) {
  return shown(rename_playlist(playlist_id, name));
}

Status delete_playlist_checked(int64_t playlist_id) { return shown(delete_playlist(playlist_id)); }

Status add_to_playlist_checked(int64_t playlist_id, const VideoItem& video) {
  return shown(add_to_playlist(playlist_id, video));
}

Status remove_playlist_item_checked(int64_t playlist_id, std::string_view video_id) {
  return shown(remove_playlist_item(playlist_id, video_id));
}

Result<int64_t> create_profile_checked(std::string_view name, uint32_t color) {
  return shown(create_profile(name, color));
}

Status delete_profile_checked(int64_t profile_id) { return shown(delete_profile(profile_id)); }

Status clear_history_checked() { return shown(clear_history()); }

}  // namespace kelvarin::ui
