#pragma once
// The library overview's state and work in plain C++: the newest watched videos (a shelf of six of
// the twelve read), the signed-in account's playlists (read once, when the page opens signed in),
// the local playlists with the tile that makes a new one, and the saved YouTube playlists. The
// store's parts are read on the worker and again after each change of them, here or elsewhere.
//
// Threads: the interface thread only.

#include "store/Records.h"
#include "ui/pages/library/LibraryServices.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::library {

// The history shelf: the newest entries read, and how many of them it shows.
inline constexpr uint64_t kShelfRead = 12;
inline constexpr size_t kShelfShown = 6;
// Card widths: playlists at least 260 px, the history shelf's videos 220 px.
inline constexpr float kMinPlaylistCardWidth = 260;
inline constexpr float kMinShelfCardWidth = 220;

// The first `kShelfShown` videos of the entries read, newest first.
std::vector<VideoItem> history_shelf(std::vector<HistoryEntry> newest);

// A local playlist's icon before its name: "clock" for the protected "Watch later", "heart" for
// another protected one, none for the user's own.
std::string_view local_playlist_icon(const PlaylistSummary& playlist);
// Its name as the card shows it: a protected playlist's through the interface's language.
std::string local_playlist_title(const PlaylistSummary& playlist);

struct AccountPlaylists {
  enum class Kind { Loading, Loaded, Failed };
  Kind kind = Kind::Loading;
  std::vector<PlaylistItem> playlists;
  std::string error;  // Failed: the error as it prints itself
};

class LibraryModel {
 public:
  LibraryModel(LibraryServices services, std::function<void()> changed);
  ~LibraryModel();
  LibraryModel(const LibraryModel&) = delete;
  LibraryModel& operator=(const LibraryModel&) = delete;

  bool ready() const { return m_ready; }
  const std::vector<VideoItem>& shelf() const { return m_shelf; }
  const std::vector<PlaylistSummary>& local_playlists() const { return m_local; }
  const std::vector<PlaylistItem>& saved_playlists() const { return m_saved; }
  // None when no device account was signed in as the page opened.
  const std::optional<AccountPlaylists>& account_playlists() const { return m_account; }

  void ask_new_playlist();
  void open_history();
  void open_local_playlist(int64_t id);

 private:
  void read();

  LibraryServices m_s;
  std::function<void()> m_changed;
  bool m_ready = false;
  std::vector<VideoItem> m_shelf;
  std::vector<PlaylistSummary> m_local;
  std::vector<PlaylistItem> m_saved;
  std::optional<AccountPlaylists> m_account;
  RequestCounter m_reads;

  Lifetime m_life;
  Observers<StoreChange>::Subscription m_changes;
};

}  // namespace kelvarin::ui::library
