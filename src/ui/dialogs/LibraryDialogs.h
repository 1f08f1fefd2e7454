#pragma once
// The prompts and confirmations of the library pages, each opened in the shell's dialog host with
// the action that runs once the user has answered: rename, create and delete playlists, create and
// delete profiles, clear the watch history, remove a playlist's watched videos. A library write
// that fails shows why in a toast, and what would have followed it (the refresh, the move to the
// Playlists page, emptying the resume positions) is skipped.
//
// Thread safety: UI thread only.

#include "ui/app/DialogHost.h"
#include "ui/tasks/TaskContext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvarin {
class Store;
}

namespace kelvarin::ui {

// A new profile's colour: entry (number of profiles mod 6).
inline constexpr std::array<uint32_t, 6> kProfileColours = {0x3EA6FF, 0xFF4E45, 0x2BA640, 0xFFA000, 0xAB47BC, 0x26C6DA};

class LibraryDialogs {
 public:
  // The dialogs change the library in `store`.
  LibraryDialogs(TaskContext& cx, DialogHost& dialogs, Store& store, std::weak_ptr<ShellPort> shell)
      : m_cx(cx), m_dialogs(dialogs), m_store(store), m_shell(std::move(shell)) {}

  // Prompts.
  void ask_rename_playlist(int64_t playlist_id);
  void ask_new_playlist();
  void ask_new_profile();
  // Confirmations. `after` runs after the profile was deleted (the Channels page resets its
  // selection; it captures the page weakly).
  void ask_delete_profile(int64_t profile_id, std::function<void()> after);
  void ask_delete_playlist(int64_t playlist_id);
  void ask_clear_history();
  // `message` is built by the playlist page; `remove` is its own removal.
  void ask_remove_watched(std::string message, std::function<void()> remove);

 private:
  // Shows the failure of a write; true when it failed.
  bool failed(const Status& status);

  TaskContext& m_cx;
  DialogHost& m_dialogs;
  Store& m_store;
  std::weak_ptr<ShellPort> m_shell;
};

}  // namespace kelvarin::ui
