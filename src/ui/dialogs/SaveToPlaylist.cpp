/*
 * Connects the save dialog with the local store and the account's playlists. Local rows are read
 * and written directly on the calling thread, while account requests run as jobs whose callbacks
 * hold the object weakly and do nothing once it is gone. changed() tells the view to draw again
 * after a local click and at the start and end of a load.
 */
#include "ui/dialogs/SaveToPlaylist.h"

#include "api/accounts/TokenStore.h"
#include "i18n/I18n.h"
#include "store/Store.h"
#include "ui/dialogs/LibraryEdits.h"

#include <algorithm>

namespace kelvarin::ui {

namespace {

std::string saved_text(const std::string& name) { return tr_fmt("Saved to playlist “{0}”", name); }

}  // namespace

std::shared_ptr<SaveToPlaylist> SaveToPlaylist::create(TaskContext& cx, DialogHost& dialogs, Store& store,
                                                       const auth::DeviceAccount& account) {
  // The private constructor keeps the object in a shared_ptr, which weak_from_this() needs;
  // std::make_shared can't reach that constructor.
  return std::shared_ptr<SaveToPlaylist>(new SaveToPlaylist(cx, dialogs, store, account));
}

void SaveToPlaylist::open(VideoItem video) {
  m_dialogs.open(SaveToPlaylistDialog{std::move(video)});
  if (signed_in()) begin_youtube_playlists_load();
}

std::vector<LocalPlaylistRow> SaveToPlaylist::local_rows(const VideoItem& video) const {
  std::vector<LocalPlaylistRow> rows;
  for (const auto& p : list_or_report("list_playlists", m_store.list_playlists()))
    rows.push_back({p.id, p.name, p.is_protected, m_store.playlist_contains(p.id, video.id)});
  return rows;
}

bool SaveToPlaylist::signed_in() const { return m_account.signed_in(); }

void SaveToPlaylist::toggle_local(const VideoItem& video, int64_t playlist_id, const std::string& name) {
  // The store's present answer picks the direction, not what the row showed, so an outdated row
  // can't add the video twice.
  if (m_store.playlist_contains(playlist_id, video.id)) {
    if (auto removed = remove_playlist_item_checked(m_store, playlist_id, video.id); !removed)
      m_cx.show_toast(full_error_text(m_cx, removed.error()));
    else m_cx.show_toast(tr_fmt("Removed from {0}", name));
  } else {
    if (auto added = add_to_playlist_checked(m_store, playlist_id, video); !added)
      m_cx.show_toast(full_error_text(m_cx, added.error()));
    else m_cx.show_toast(saved_text(name));
  }
  // Also runs after a failed write, so the box is drawn from what the store really holds.
  changed();
}

void SaveToPlaylist::save_to_youtube(const std::string& playlist_id, const std::string& title,
                                     const std::string& video_id) {
  TaskContext& cx = m_cx;
  run_job(
      cx, [add = cx.jobs().add_to_playlist, playlist_id, video_id] { return add(playlist_id, video_id); },
      [&cx, weak = weak_from_this(), title](Status added) {
        // Only the toast depends on the object still being there; the request itself isn't
        // cancelled.
        if (weak.expired()) return;
        cx.show_toast(added ? saved_text(title) : std::string(tr("Couldn't save to that YouTube playlist")));
      });
}

void SaveToPlaylist::new_playlist(const VideoItem& video) {
  m_dialogs.close();
  TaskContext& cx = m_cx;
  // The prompt opens after the click that closed this dialog has been handled.
  cx.ui().post([&cx, &store = m_store, weak = weak_from_this(), video] {
    auto self = weak.lock();
    if (!self) return;
    // The prompt's action captures the context, the store and a copy of the video but not `self`,
    // so it still works if this object is gone when the name is entered. The context and the store
    // must outlive the prompt.
    self->m_dialogs.open(make_prompt("New playlist", "Playlist name", [&cx, &store, video](std::string name) {
      create_playlist_with_video(cx, store, name, video);
    }));
  });
}

void SaveToPlaylist::begin_youtube_playlists_load() {
  // An empty optional means loading, while an empty list means loaded without playlists, so a
  // reload first drops the old list and lets the view show that.
  m_youtube_playlists.reset();
  changed();
  run_job(
      m_cx, [list = m_cx.jobs().account_playlists] { return list(); },
      [weak = weak_from_this()](Result<std::vector<PlaylistItem>> loaded) {
        auto self = weak.lock();
        if (!self) return;
        // A failed load looks like an account without playlists.
        std::vector<PlaylistItem> lists = loaded ? std::move(loaded).value() : std::vector<PlaylistItem>{};
        lists.erase(std::remove_if(lists.begin(), lists.end(), [](const PlaylistItem& p) { return p.id == "LL"; }),
                    lists.end());
        self->m_youtube_playlists = std::move(lists);
        self->changed();
      });
}

void SaveToPlaylist::changed() {
  if (m_on_change) m_on_change();
}

// These are two separate writes. If the second fails, the new playlist stays in the library
// without the video, and the toast shows the error of the add.
void create_playlist_with_video(TaskContext& cx, Store& store, const std::string& name, const VideoItem& video) {
  auto created = create_playlist_checked(store, name);
  if (!created) {
    cx.show_toast(full_error_text(cx, created.error()));
    return;
  }
  if (auto added = add_to_playlist_checked(store, *created, video); !added) {
    cx.show_toast(full_error_text(cx, added.error()));
    return;
  }
  cx.show_toast(saved_text(name));
}

}  // namespace kelvarin::ui
