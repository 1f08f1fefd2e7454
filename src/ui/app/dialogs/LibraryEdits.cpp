/*
 * Wraps the library edits so that callers learn whether they hold. Creations are judged by the id
 * they return; the other edits read the library back and pass what they find through saved_if. A
 * result therefore describes the state after the edit, not whether this call brought it about.
 */
#include "ui/app/dialogs/LibraryEdits.h"

#include "store/History.h"
#include "store/Playlists.h"
#include "store/Subscriptions.h"

#include <algorithm>

namespace kelvarin::ui {

namespace {

Error not_saved() { return Error("The library could not be changed"); }

Status saved_if(bool held) { return held ? ok_status() : Status(not_saved()); }

// The result points into `lists`, so the vector must outlive it; null when no playlist has the id.
const PlaylistSummary* find_playlist(const std::vector<PlaylistSummary>& lists, int64_t id) {
  auto it = std::find_if(lists.begin(), lists.end(), [&](const PlaylistSummary& p) { return p.id == id; });
  return it == lists.end() ? nullptr : &*it;
}

}  // namespace

Result<int64_t> create_playlist_checked(std::string_view name) {
  if (auto id = create_playlist(name)) return *id;
  return not_saved();
}

Status rename_playlist_checked(int64_t playlist_id, std::string_view name) {
  rename_playlist(playlist_id, name);
  const auto lists = list_playlists();
  const PlaylistSummary* p = find_playlist(lists, playlist_id);
  // A playlist that is gone fails just like one whose stored name differs from the given text in
  // any byte.
  return saved_if(p && p->name == name);
}

Status delete_playlist_checked(int64_t playlist_id) {
  delete_playlist(playlist_id);
  const auto lists = list_playlists();
  return saved_if(!find_playlist(lists, playlist_id));
}

Status add_to_playlist_checked(int64_t playlist_id, const VideoItem& video) {
  add_to_playlist(playlist_id, video);
  return saved_if(playlist_contains(playlist_id, video.id));
}

Status remove_playlist_item_checked(int64_t playlist_id, std::string_view video_id) {
  remove_playlist_item(playlist_id, video_id);
  // Absence is what counts, so a video that was not in the playlist to begin with also gives
  // success.
  return saved_if(!playlist_contains(playlist_id, video_id));
}

Result<int64_t> create_profile_checked(std::string_view name, uint32_t color) {
  if (auto id = create_profile(name, color)) return *id;
  return not_saved();
}

Status delete_profile_checked(int64_t profile_id) {
  delete_profile(profile_id);
  const auto profiles = list_profiles();
  return saved_if(std::none_of(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == profile_id; }));
}

Status clear_history_checked() {
  clear_history();
  return saved_if(list_history("", 1).empty());
}

}  // namespace kelvarin::ui
