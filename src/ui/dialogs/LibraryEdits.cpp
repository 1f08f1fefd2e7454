/*
 * Wraps single store writes so that their failures are logged and worded alike. Each function
 * makes one store call and passes its outcome through shown(), which leaves a success as it is,
 * including the id a create call returns. The functions show nothing themselves, so the caller has
 * to check the result and display the error.
 */
#include "ui/dialogs/LibraryEdits.h"

#include "store/Store.h"

namespace kelvarin::ui {

namespace {

// The store's error, logged, under the text the dialogs show first.
template <typename T>
Result<T> shown(std::string_view operation, Result<T> outcome) {
  // The order matters: the report gets the store's own error first, and the general text is added
  // only to what the caller receives.
  return report_if_failed(operation, std::move(outcome)).context("The library could not be changed");
}

}  // namespace

Result<int64_t> create_playlist_checked(Store& store, std::string_view name) {
  return shown("create_playlist", store.create_playlist(name));
}

Status rename_playlist_checked(Store& store, int64_t playlist_id, std::string_view name) {
  return shown("rename_playlist", store.rename_playlist(playlist_id, name));
}

Status delete_playlist_checked(Store& store, int64_t playlist_id) {
  return shown("delete_playlist", store.delete_playlist(playlist_id));
}

Status add_to_playlist_checked(Store& store, int64_t playlist_id, const VideoItem& video) {
  return shown("add_to_playlist", store.add_to_playlist(playlist_id, video));
}

Status remove_playlist_item_checked(Store& store, int64_t playlist_id, std::string_view video_id) {
  return shown("remove_playlist_item", store.remove_playlist_item(playlist_id, video_id));
}

Result<int64_t> create_profile_checked(Store& store, std::string_view name, uint32_t color) {
  return shown("create_profile", store.create_profile(name, color));
}

Status delete_profile_checked(Store& store, int64_t profile_id) {
  return shown("delete_profile", store.delete_profile(profile_id));
}

Status clear_history_checked(Store& store) { return shown("clear_history", store.clear_history()); }

}  // namespace kelvarin::ui
