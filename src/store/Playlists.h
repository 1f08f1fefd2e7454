#pragma once
// Local playlists with their videos ("Watch later" and "Favorites" are protected: never deleted),
// and the YouTube playlists saved to the library, on the process-wide store. Any thread, the UI
// thread included. A failed write is logged once and returned. See store/Store.h for the same
// operations on a given Store.

#include "core/Result.h"
#include "store/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Protected playlists first, then the others oldest first.
std::vector<PlaylistSummary> list_playlists();
// The new playlist's id; the error when it could not be stored (add nothing under it then).
Result<int64_t> create_playlist(std::string_view name);
// Deletes a playlist that is not protected, with its items.
Status delete_playlist(int64_t playlist_id);
Status rename_playlist(int64_t playlist_id, std::string_view name);
// Appends a video; one already in the playlist stays where it is.
Status add_to_playlist(int64_t playlist_id, const VideoItem& video);
Status remove_playlist_item(int64_t playlist_id, std::string_view video_id);
// Swaps the video with the one `offset` places away (-1 up, +1 down) and renumbers the playlist.
Status move_playlist_item(int64_t playlist_id, std::string_view video_id, int64_t offset);
// The videos in position order.
std::vector<VideoItem> list_playlist_items(int64_t playlist_id);
bool playlist_contains(int64_t playlist_id, std::string_view video_id);
// The first playlist named exactly `name`, else a new one; the error when it could not be created.
Result<int64_t> find_or_create_playlist(std::string_view name);

// Saved YouTube playlists, most recently saved first.
std::vector<PlaylistItem> list_saved_playlists();
Status set_playlist_saved(const PlaylistItem& playlist, bool saved);
bool is_playlist_saved(std::string_view playlist_id);

}  // namespace kelvarin
