/*
 * Builds the library pages' prompts and confirmations and hands each to the dialog host with a
 * callback. Nothing is written when a dialog opens: the callback does the write once the user has
 * answered, shows a toast on failure and runs any follow-up only after a success. Most callbacks
 * capture `this`, so the object must outlive the dialogs it opened.
 */
#include "ui/dialogs/LibraryDialogs.h"

#include "store/Store.h"
#include "ui/dialogs/LibraryEdits.h"

namespace kelvarin::ui {

// A Status converts to true on success, so the result here is the reverse: callers return early on
// true.
bool LibraryDialogs::failed(const Status& status) {
  if (status) return false;
  m_cx.show_toast(full_error_text(m_cx, status.error()));
  return true;
}

void LibraryDialogs::ask_rename_playlist(int64_t playlist_id) {
  m_dialogs.open(make_prompt("Rename playlist", "Name", [this, playlist_id](std::string name) {
    (void)failed(rename_playlist_checked(m_store, playlist_id, name));
  }));
}

void LibraryDialogs::ask_new_playlist() {
  m_dialogs.open(make_prompt("New playlist", "Playlist name", [this](std::string name) {
    auto created = create_playlist_checked(m_store, name);
    // The create call returns a Result with the new id, not a Status, so its error is shown here
    // instead of through failed().
    if (!created) m_cx.show_toast(full_error_text(m_cx, created.error()));
  }));
}

void LibraryDialogs::ask_new_profile() {
  m_dialogs.open(make_prompt("New profile", "Profile name (e.g. Music, Tech)", [this](std::string name) {
    const auto profiles = list_or_report("list_profiles", m_store.list_profiles());
    // The count is taken when the name is confirmed, before the new profile is added. With 8
    // profiles, 8 % 6 = 2 picks 0x2BA640; the first profile gets entry 0.
    const uint32_t colour = kProfileColours[profiles.size() % kProfileColours.size()];
    auto created = create_profile_checked(m_store, name, colour);
    if (!created) m_cx.show_toast(full_error_text(m_cx, created.error()));
  }));
}

void LibraryDialogs::ask_delete_profile(int64_t profile_id, std::function<void()> after) {
  m_dialogs.open(make_confirm("Delete profile?", "Channels stay subscribed.", "Delete",
                              [this, profile_id, after = std::move(after)] {
                                if (failed(delete_profile_checked(m_store, profile_id))) return;
                                // An empty `after` is allowed; calling an empty std::function
                                // would throw.
                                if (after) after();
                              }));
}

void LibraryDialogs::ask_delete_playlist(int64_t playlist_id) {
  m_dialogs.open(make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [this, playlist_id] {
    if (failed(delete_playlist_checked(m_store, playlist_id))) return;
    // The shell is held weakly: if it is gone the playlist is still deleted, only the move to the
    // other page is dropped.
    if (auto shell = m_shell.lock()) shell->navigate_to(route::Playlists{});
  }));
}

void LibraryDialogs::ask_clear_history() {
  m_dialogs.open(make_confirm("Clear watch history?",
                              "All watch history on this device and resume positions will be deleted.", "Clear",
                              [this] {
                                // A failed clear keeps the resume positions: the history is still there.
                                if (failed(clear_history_checked(m_store))) return;
                                m_cx.replace_watch_progress({});
                              }));
}

void LibraryDialogs::ask_remove_watched(std::string message, std::function<void()> remove) {
  // `remove` returns nothing, so a failure inside it has to be reported by the caller's own
  // function.
  m_dialogs.open(make_confirm("Remove watched videos?", message, "Remove", std::move(remove)));
}

}  // namespace kelvarin::ui
