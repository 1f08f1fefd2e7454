#pragma once
// Saving one video to playlists from a dialog: the local playlists with a check box each (a click
// adds the video or removes it), the signed-in account's YouTube playlists (a click adds it there),
// and a row that creates a local playlist holding the video. The local rows read the library (the
// store it is given) at each drawing, so the boxes follow every change at once.
//
// Every library write is checked: a failed one shows why in a toast and the row keeps its state;
// when the new playlist cannot be created, the video is added nowhere.
//
// Thread safety: UI thread only; the account's requests run on the context's worker.

#include "model/Items.h"
#include "ui/app/DialogHost.h"
#include "ui/tasks/TaskContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
class Store;
}

namespace kelvarin::auth {
class DeviceAccount;
}

namespace kelvarin::ui {

// One local playlist row as the dialog draws it.
struct LocalPlaylistRow {
  int64_t id = 0;
  std::string name;  // as stored: the toasts use it; the view shows a protected name translated
  bool is_protected = false;
  bool contains = false;
};

class SaveToPlaylist : public std::enable_shared_from_this<SaveToPlaylist> {
 public:
  static std::shared_ptr<SaveToPlaylist> create(TaskContext& cx, DialogHost& dialogs, Store& store,
                                                const auth::DeviceAccount& account);

  // Opens the dialog for the video and, while a device account is signed in, loads its playlists.
  void open(VideoItem video);

  // The rows, read now.
  std::vector<LocalPlaylistRow> local_rows(const VideoItem& video) const;
  // Whether the account section shows (a device account is signed in).
  bool signed_in() const;
  // None while the account's playlists load; the last loaded list otherwise ("LL" left out).
  const std::optional<std::vector<PlaylistItem>>& youtube_playlists() const { return m_youtube_playlists; }

  // A local row's click: adds the video or removes it; "Saved to playlist “{0}”" or "Removed from
  // {0}" with the stored name.
  void toggle_local(const VideoItem& video, int64_t playlist_id, const std::string& name);
  // A YouTube row's click: adds the video on the account, a toast tells the outcome.
  void save_to_youtube(const std::string& playlist_id, const std::string& title, const std::string& video_id);
  // "Create new playlist": closes this dialog, then asks for the new playlist's name.
  void new_playlist(const VideoItem& video);

  // Sets the account's playlists to loading and fetches them again.
  void begin_youtube_playlists_load();

  void set_on_change(std::function<void()> on_change) { m_on_change = std::move(on_change); }

 private:
  SaveToPlaylist(TaskContext& cx, DialogHost& dialogs, Store& store, const auth::DeviceAccount& account)
      : m_cx(cx), m_dialogs(dialogs), m_store(store), m_account(account) {}
  void changed();

  TaskContext& m_cx;
  DialogHost& m_dialogs;
  Store& m_store;
  const auth::DeviceAccount& m_account;
  std::optional<std::vector<PlaylistItem>> m_youtube_playlists;
  std::function<void()> m_on_change;
};

// The new-playlist prompt's action: creates the playlist, adds the video, shows the toast.
void create_playlist_with_video(TaskContext& cx, Store& store, const std::string& name, const VideoItem& video);

}  // namespace kelvarin::ui
