#pragma once
// The playlist page's state and work in plain C++, for a local playlist (read from the store, and
// read again after every change of it, here or elsewhere) or a YouTube playlist (its first page
// through the InnerTube playlist job, further pages as the list nears its end while the page is
// shown, until a few pages in a row add no video or one comes back with its own token), with the search and
// the sort of its rows, and its actions: moving and removing videos, renaming and deleting a local
// playlist (never "Watch later" or "Favorites"), saving a YouTube playlist to the library, copying
// its link, downloading and playing all, and "Remove watched" of the watch-later lists.
//
// Threads: the interface thread only; store reads and writes and network jobs run on the services'
// worker and their answers are dropped when the model is gone.

#include "ui/cards/ListPaging.h"
#include "ui/pages/common/ListGeometry.h"
#include "ui/pages/library/LibraryRows.h"
#include "ui/pages/library/LibraryServices.h"
#include "ui/pages/playlist/PlaylistRules.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::playlist {

struct PlaylistContent {
  enum class Kind { Loading, Loaded, Failed };
  Kind kind = Kind::Loading;
  std::vector<VideoItem> videos;  // Loaded: in playlist order, later pages appended
  std::string error;              // Failed: the whole failure, causes and all
};

struct PlaylistOwner {
  std::string name;  // "You" (untranslated) for a local playlist
  std::optional<std::string> channel_id;

  bool operator==(const PlaylistOwner&) const = default;
};

class PlaylistModel {
 public:
  // `changed`: what the view shows changed. Starts the first load.
  PlaylistModel(PlaylistSource source, library::LibraryServices services, std::function<void()> changed);
  ~PlaylistModel();
  PlaylistModel(const PlaylistModel&) = delete;
  PlaylistModel& operator=(const PlaylistModel&) = delete;

  const PlaylistSource& source() const { return m_source; }
  const PlaylistContent& content() const { return m_content; }
  // The stored title ("Playlist" until a YouTube playlist's record came, or for a local id that no
  // longer exists) and the one the header shows.
  const std::string& title() const { return m_title; }
  std::string shown_title() const;
  const std::optional<PlaylistOwner>& owner() const { return m_owner; }
  std::string count_line() const;
  const std::optional<std::string>& description() const { return m_description; }
  const std::optional<PlaylistItem>& record() const { return m_record; }
  bool is_protected() const { return m_protected; }
  bool via_account() const { return m_via_account; }
  bool saved() const { return m_saved; }
  bool loading_more() const { return m_paging.loading_more(); }
  const std::optional<std::string>& continuation() const { return m_paging.continuation(); }
  // Paging stopped on pages that added nothing: the list says "No more results".
  bool paging_ended() const { return m_paging.ended(); }
  HeaderButtons buttons() const;
  // The cover: the first loaded video's thumbnail.
  std::optional<std::string> cover() const;

  PlaylistSort sort() const { return m_sort; }
  void set_sort(PlaylistSort sort);
  const std::string& search() const { return m_search; }
  void set_search(std::string text);
  // The rows as searched and sorted: their places in the loaded list, or copies.
  std::vector<size_t> order() const;
  std::vector<PlaylistEntry> entries() const;

  void list_moved(const ListGeometry& geometry);
  // The page was put away or shown again: a page not shown asks for no next page.
  void set_shown(bool shown) { m_paging.set_shown(shown); }

  // Row buttons of a local playlist, by the entry's place in the playlist.
  void move_up(size_t position) { move(position, -1); }
  void move_down(size_t position) { move(position, +1); }
  void remove(size_t position);
  // Header buttons.
  void open_owner();
  void download_all();
  void copy_link();
  void toggle_saved();
  void ask_rename();
  void ask_delete();
  void remove_watched();
  void play_row(size_t position);
  void play_all(bool shuffle, const std::function<uint64_t(uint64_t)>& shuffle_below);

 private:
  void read_local();
  void load_remote();
  void load_more();
  void read_saved();
  void move(size_t position, int64_t offset);
  void confirm_remove_watched(std::vector<VideoItem> collected);
  void remove_watched_ids(std::vector<std::string> ids);
  const std::vector<VideoItem>* videos() const;

  PlaylistSource m_source;
  library::LibraryServices m_s;
  std::function<void()> m_changed;
  PlaylistContent m_content;
  std::string m_title;
  std::optional<PlaylistOwner> m_owner;
  std::optional<std::string> m_count_text;
  std::optional<std::string> m_description;
  ListPaging m_paging;  // a YouTube playlist's further pages
  std::optional<PlaylistItem> m_record;
  bool m_saved = false;
  bool m_protected = false;
  bool m_via_account = false;
  PlaylistSort m_sort = PlaylistSort::Default;
  std::string m_search;
  RequestCounter m_local_reads;
  RequestCounter m_saved_reads;

  Lifetime m_life;
  Observers<StoreChange>::Subscription m_store_changes;
};

}  // namespace kelvarin::ui::playlist
