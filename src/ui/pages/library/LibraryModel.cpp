/*
 * Loads the library's lists through worker jobs and reports each accepted result through one
 * callback. The store's three lists are read together, at construction and after each watched
 * change, and replaced together on the interface thread. The account's playlists take a separate
 * path, with a loading, loaded or failed state of their own, so neither part waits for the other.
 * Creating a playlist only writes to the store; the new entry arrives through the watch.
 */
#include "ui/pages/library/LibraryModel.h"

#include "i18n/I18n.h"
#include "ui/kit/ListHelpers.h"

namespace kelvarin::ui::library {

std::vector<VideoItem> history_shelf(std::vector<HistoryEntry> newest) {
  if (newest.size() > kShelfShown) newest.resize(kShelfShown);
  return history_rows_into_videos(std::move(newest));
}

std::string_view local_playlist_icon(const PlaylistSummary& playlist) {
  // The flag decides before the name, so a user's own playlist called "Watch later" gets no icon.
  if (!playlist.is_protected) return {};
  return playlist.name == "Watch later" ? "clock" : "heart";
}

std::string local_playlist_title(const PlaylistSummary& playlist) {
  return playlist.is_protected ? std::string(kelvarin::tr(playlist.name)) : playlist.name;
}

namespace {

struct LibraryRead {
  bool ok = false;
  std::vector<HistoryEntry> newest;
  std::vector<PlaylistSummary> local;
  std::vector<PlaylistItem> saved;
};

}  // namespace

LibraryModel::LibraryModel(LibraryServices services, std::function<void()> changed)
    : m_s(std::move(services)), m_changed(std::move(changed)) {
  // Subscribed before the first read, so a change made while that read runs starts another one
  // instead of being missed.
  m_changes = m_s.watch_store({StoreList::History, StoreList::Playlists, StoreList::SavedPlaylists}, m_life,
                              [this] { read(); });
  read();
  if (m_s.signed_in && m_s.signed_in()) {
    // Set to loading before the job starts; without a sign-in it stays empty, which tells the page
    // to leave the section out.
    m_account = AccountPlaylists{};
    auto apply = [this](Result<std::vector<PlaylistItem>> answer) {
      if (answer) m_account = AccountPlaylists{AccountPlaylists::Kind::Loaded, std::move(answer).value(), {}};
      else m_account = AccountPlaylists{AccountPlaylists::Kind::Failed, {}, answer.error().to_string()};
      m_changed();
    };
    // A job that ends without an answer fails the section instead of leaving it loading.
    m_s.run(
        m_life, [job = m_s.account_playlists] { return job(); }, apply,
        [apply](const Error& fault) mutable { apply(fault); });
  }
}

// Members go in reverse order of declaration: the subscription and the lifetime end before the
// state their callbacks write to.
LibraryModel::~LibraryModel() = default;

void LibraryModel::read() {
  // Numbers this read, so that when two overlap only the answer of the later one is applied,
  // whichever finishes first.
  const uint64_t request = m_reads.start();
  m_s.run(
      m_life,
      [store = m_s.store] {
        LibraryRead out;
        auto newest = store->history_page("", std::nullopt, kShelfRead);
        auto local = store->list_playlists();
        auto saved = store->list_saved_playlists();
        // One failed list fails the whole read, so the page never mixes new lists with old ones.
        if (!newest || !local || !saved) return out;
        out = {true, std::move(newest->entries), std::move(local).value(), std::move(saved).value()};
        return out;
      },
      [this, request](LibraryRead read) {
        // A failed read leaves the previous lists and the ready flag as they were, and reports no
        // change.
        if (!m_reads.is_current(request) || !read.ok) return;
        m_ready = true;
        m_shelf = history_shelf(std::move(read.newest));
        m_local = std::move(read.local);
        m_saved = std::move(read.saved);
        m_changed();
      });
}

void LibraryModel::ask_new_playlist() {
  // The dialog's callbacks hold their own copy of the services and not the model, so a name
  // confirmed after the page has closed still creates the playlist.
  LibraryServices s = m_s;
  m_s.open_dialog(make_prompt("New playlist", "Playlist name", [s](std::string name) {
    s.run_detached(
        [store = s.store, name]() -> Status {
          auto created = store->create_playlist(name);
          if (!created) return created.error();
          return Status();
        },
        [s](Status status) {
          if (!status) s.toast(s.friendly_error(status.error().to_string()));
        });
  }));
}

void LibraryModel::open_history() { m_s.navigate(route::History{}); }

void LibraryModel::open_local_playlist(int64_t id) { m_s.navigate(route::LocalPlaylist{id}); }

}  // namespace kelvarin::ui::library
