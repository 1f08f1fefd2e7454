/*
 * Keeps the rows, header data and paging of one playlist on the interface thread and calls
 * m_changed when the view has something new to draw. The constructor picks the path: a local
 * playlist is read whole from the store by read_local, while a YouTube playlist is loaded by
 * load_remote and extended page by page from list_moved through load_more. Jobs get copies of what
 * they need and their answers are applied back here under m_life. Local edits write to the store
 * and then read the list again instead of changing the loaded rows themselves.
 */
#include "ui/pages/playlist/PlaylistModel.h"

#include "core/Endpoints.h"
#include "i18n/I18n.h"
#include "model/ItemFilters.h"

#include <fmt/format.h>

#include <algorithm>

namespace kelvarin::ui::playlist {

namespace {

// What the store gives of a local playlist: its summary (none for an id that is gone) and videos.
struct LocalPlaylist {
  std::optional<PlaylistSummary> summary;
  std::vector<VideoItem> videos;
  bool read = false;
};

// Both reads must succeed before `read` is set, so the caller can tell a failed read from a
// playlist that isn't in the list, which comes back as read but with no summary.
LocalPlaylist read_local_playlist(Store& store, int64_t id) {
  LocalPlaylist out;
  auto lists = store.list_playlists();
  auto videos = store.list_playlist_items(id);
  if (!lists || !videos) return out;
  out.read = true;
  for (auto& p : *lists)
    if (p.id == id) out.summary = std::move(p);
  out.videos = std::move(videos).value();
  return out;
}

// Appends the videos of a page of items; channels and playlists are left out.
void extend_video_items(std::vector<VideoItem>& videos, std::vector<Item> items) {
  for (VideoItem& v : videos_only(std::move(items))) videos.push_back(std::move(v));
}

}  // namespace

PlaylistModel::PlaylistModel(PlaylistSource source, library::LibraryServices services, std::function<void()> changed)
    : m_source(std::move(source)), m_s(std::move(services)), m_changed(std::move(changed)), m_title("Playlist") {
  // Watching starts before the first read, so a change made while that read runs leads to another
  // read instead of being missed.
  if (is_local(m_source)) {
    m_store_changes = m_s.watch_store({StoreList::Playlists}, m_life, [this] { read_local(); });
    read_local();
  } else {
    // A store change can only alter the saved flag of a YouTube playlist, so its videos are not
    // loaded again. Before the record has come read_saved does nothing, and load_remote calls it
    // once there is one.
    m_store_changes = m_s.watch_store({StoreList::SavedPlaylists}, m_life, [this] { read_saved(); });
    load_remote();
  }
}

PlaylistModel::~PlaylistModel() = default;

// Null means not loaded, which callers keep apart from loaded but empty. The pointer leads into
// m_content, so don't hold it across a change of the content or hand it to a worker job.
const std::vector<VideoItem>* PlaylistModel::videos() const {
  return m_content.kind == PlaylistContent::Kind::Loaded ? &m_content.videos : nullptr;
}

std::string PlaylistModel::shown_title() const {
  // The two flags are never true together: the first needs a local playlist, the second a YouTube
  // one without its record. The `playlist::` is needed because the member of the same name hides
  // the free function.
  return playlist::shown_title(m_title, is_local(m_source) && m_protected, !is_local(m_source) && !m_record);
}

std::string PlaylistModel::count_line() const {
  // A static empty list lets both sides of the choice below be references, so the loaded videos
  // are not copied just to be counted.
  static const std::vector<VideoItem> none;
  return playlist::count_line(m_count_text, videos() ? *videos() : none);
}

HeaderButtons PlaylistModel::buttons() const {
  return header_buttons(m_source, m_protected, m_title, m_record.has_value());
}

std::optional<std::string> PlaylistModel::cover() const {
  if (!videos() || videos()->empty()) return std::nullopt;
  return videos()->front().thumbnail;
}

void PlaylistModel::set_sort(PlaylistSort sort) {
  m_sort = sort;
  m_changed();
}

void PlaylistModel::set_search(std::string text) {
  // Unchanged text causes no redraw.
  if (text == m_search) return;
  m_search = std::move(text);
  m_changed();
}

// Gives indexes into the unsorted list, so a search that matches only the third of three videos
// gives {2}. Row actions take these places, not the row's place on screen, and they hold only
// until the videos change.
std::vector<size_t> PlaylistModel::order() const {
  if (!videos()) return {};
  return playlist_order(*videos(), m_search, m_sort);
}

std::vector<PlaylistEntry> PlaylistModel::entries() const {
  if (!videos()) return {};
  return playlist_rows(*videos(), m_search, m_sort);
}

// ---- loading ----

void PlaylistModel::read_local() {
  // std::get throws for a YouTube source, so call this for local playlists only, as the callers
  // here do.
  const int64_t id = std::get<LocalSource>(m_source).id;
  // Reads can overlap, as an edit asks for one and the store watch may ask for another. If read 2
  // starts before read 1 answers, the answer of read 1 is dropped and can't put older rows back.
  const uint64_t request = m_local_reads.start();
  m_s.run(
      m_life, [store = m_s.store, id] { return read_local_playlist(*store, id); },
      [this, request](LocalPlaylist read) {
        if (!m_local_reads.is_current(request) || !read.read) return;
        m_title = read.summary ? read.summary->name : "Playlist";
        m_protected = read.summary && read.summary->is_protected;
        // The count has to be taken before the videos are moved into m_content below.
        m_count_text = kelvarin::tr_count(read.videos.size(), "{0} video", "{0} videos");
        // The name stays in English here because the page translates it when it shows a local
        // owner.
        m_owner = PlaylistOwner{"You", std::nullopt};
        m_content = PlaylistContent{PlaylistContent::Kind::Loaded, std::move(read.videos), {}};
        m_changed();
      });
}

// Failure arrives either inside the answer or through the last callback, and both end in Failed
// with the error's text.
void PlaylistModel::load_remote() {
  m_s.run(
      m_life, [job = m_s.playlist_page, id = std::get<YouTubeSource>(m_source).id] { return job(id); },
      [this](Result<PlaylistInfo> answer) {
        if (!answer) {
          m_content = PlaylistContent{PlaylistContent::Kind::Failed, {}, answer.error().to_string()};
          m_changed();
          return;
        }
        PlaylistInfo& info = *answer;
        // An answer with no title and no videos (no header, no metadata: a playlist that is gone or
        // private) is no playlist to show.
        if (info.playlist.title.empty() && info.videos.empty()) {
          m_content = PlaylistContent{
              PlaylistContent::Kind::Failed, {}, std::string(kelvarin::tr("This playlist isn't available."))};
          m_changed();
          return;
        }
        // Kept because each request for a further page passes it along with the token.
        m_via_account = info.via_account;
        m_title = info.playlist.title;
        if (info.playlist.channel_name) m_owner = PlaylistOwner{*info.playlist.channel_name, info.playlist.channel_id};
        else m_owner.reset();
        m_count_text = info.playlist.video_count_text;
        m_description = info.description;
        m_content = PlaylistContent{PlaylistContent::Kind::Loaded, std::move(info.videos), {}};
        m_paging.set_continuation(info.continuation);
        // The title, owner and count are copied above because this move empties the source. It
        // also has to come before read_saved, which returns at once without a record.
        m_record = std::move(info.playlist);
        read_saved();
        m_changed();
      },
      [this](const Error& fault) {
        m_content = PlaylistContent{PlaylistContent::Kind::Failed, {}, fault.to_string()};
        m_changed();
      });
}

void PlaylistModel::read_saved() {
  if (!m_record) return;
  // Same rule as for local reads: only the answer to the newest request sets the flag.
  const uint64_t request = m_saved_reads.start();
  m_s.run(
      m_life, [store = m_s.store, id = m_record->id] { return store->is_playlist_saved(id); },
      [this, request](bool saved) {
        if (!m_saved_reads.is_current(request)) return;
        m_saved = saved;
        m_changed();
      });
}

void PlaylistModel::list_moved(const ListGeometry& geometry) {
  // Never before the view was laid out, whatever its content reports.
  if (geometry.viewport_height <= 0) return;
  if (!m_paging.near_end(geometry.content_height, geometry.viewport_height, geometry.scroll_y)) return;
  m_changed();
  // Loading starts in a posted task, after this call has returned. The model may be gone by then,
  // so the task checks the weak owner before it touches `this`.
  m_s.ui->post([this, owner = m_life.weak()] {
    if (!owner.expired()) load_more();
  });
}

void PlaylistModel::load_more() {
  const std::optional<std::string> token = m_paging.next_token();
  if (!token) {
    m_changed();
    return;
  }
  // One handler serves both callbacks, as an Error converts to a failed Result. The generation is
  // taken when the request starts, and an answer that finish_more refuses for it changes nothing.
  auto apply = [this, generation = m_paging.generation()](Result<ItemPage> page) {
    if (!m_paging.finish_more(generation)) return;
    if (!page) {
      m_paging.set_continuation(std::nullopt);  // a failed page ends the paging of this page
    } else {
      // Counts videos, not items: a page of 20 items with 3 channels adds 17, and a page of
      // channels alone adds 0. The paging needs this number to notice pages that add nothing.
      size_t added = 0;
      if (m_content.kind == PlaylistContent::Kind::Loaded) {
        const size_t before = m_content.videos.size();
        extend_video_items(m_content.videos, std::move(page->items));
        added = m_content.videos.size() - before;
      }
      m_paging.next_page(std::move(page->continuation), added);
    }
    m_changed();
  };
  m_s.run(
      m_life, [job = m_s.playlist_more, token = *token, via = m_via_account] { return job(token, via); }, apply,
      [apply](const Error& fault) mutable { apply(fault); });
}

// ---- local edits ----

void PlaylistModel::move(size_t position, int64_t offset) {
  const auto* list = videos();
  // The bounds check also covers a row that was clicked just before the list got shorter.
  if (!is_local(m_source) || !list || position >= list->size()) return;
  // The position becomes a video id here, so the worker never reads m_content. The list is read
  // again whether the write worked or not, so the rows show what the store holds.
  m_s.run(
      m_life,
      [store = m_s.store, id = std::get<LocalSource>(m_source).id, video = (*list)[position].id, offset] {
        return store->move_playlist_item(id, video, offset);
      },
      [this](Status) { read_local(); });
}

void PlaylistModel::remove(size_t position) {
  const auto* list = videos();
  if (!is_local(m_source) || !list || position >= list->size()) return;
  m_s.run(
      m_life,
      [store = m_s.store, id = std::get<LocalSource>(m_source).id, video = (*list)[position].id] {
        return store->remove_playlist_item(id, video);
      },
      [this](Status) { read_local(); });
}

void PlaylistModel::ask_rename() {
  // This flag is also what makes the std::get below valid, since only a local source holds a
  // LocalSource.
  if (!buttons().rename) return;
  // The dialog and the detached job may outlive this model, so they capture a copy of the services
  // and never `this`. The new name reaches a living model through its store watch.
  library::LibraryServices s = m_s;
  const int64_t id = std::get<LocalSource>(m_source).id;
  m_s.open_dialog(make_prompt("Rename playlist", "Name", [s, id](std::string name) {
    s.run_detached([store = s.store, id, name] { return store->rename_playlist(id, name); },
                   [s](Status status) {
                     if (!status) s.toast(s.friendly_error(status.error().to_string()));
                   });
  }));
}

void PlaylistModel::ask_delete() {
  // "Watch later" and "Favorites" are never deleted, nor emptied.
  if (!buttons().rename) return;
  library::LibraryServices s = m_s;
  const int64_t id = std::get<LocalSource>(m_source).id;
  m_s.open_dialog(make_confirm("Delete playlist?", "This cannot be undone.", "Delete", [s, id] {
    s.run_detached(
        [store = s.store, id]() -> Status {
          // Protection is looked up again just before the deletion, because the button was judged
          // by m_protected, which is only as fresh as the last read.
          auto lists = store->list_playlists();
          if (!lists) return lists.error();
          for (const auto& p : *lists)
            if (p.id == id && p.is_protected) return Error("a protected playlist is not deleted");
          return store->delete_playlist(id);
        },
        [s](Status status) {
          if (!status) {
            s.toast(s.friendly_error(status.error().to_string()));
            return;
          }
          // Reached only after a successful delete; on failure the user stays on the page.
          s.navigate(route::Playlists{});
        });
  }));
}

// ---- header actions ----

void PlaylistModel::open_owner() {
  if (m_owner && m_owner->channel_id && !is_local(m_source)) m_s.navigate(route::Channel{*m_owner->channel_id});
}

// Takes the loaded videos in playlist order, whatever the search and sort, and an empty list
// before loading is done.
void PlaylistModel::download_all() { m_s.download(videos() ? *videos() : std::vector<VideoItem>{}); }

void PlaylistModel::copy_link() {
  if (auto link = playlist_link(m_source, endpoints()->web_origin)) m_s.copy_link(*link);
}

void PlaylistModel::toggle_saved() {
  if (!m_record) return;
  // The value at the click decides both the write and the message, even if a read changes m_saved
  // meanwhile. With false, the job stores true and the toast says "Saved to library". m_saved
  // itself changes only when read_saved answers.
  const bool saved = m_saved;
  library::LibraryServices s = m_s;
  m_s.run(
      m_life, [store = m_s.store, record = *m_record, saved] { return store->set_playlist_saved(record, !saved); },
      [this, s, saved](Status status) {
        if (!status) {
          s.toast(s.friendly_error(status.error().to_string()));
          return;
        }
        s.toast(std::string(kelvarin::tr(saved ? "Removed from library" : "Saved to library")));
        read_saved();
      });
}

void PlaylistModel::play_row(size_t position) {
  if (!videos()) return;
  if (auto request = play_entry(*videos(), position, m_source))
    m_s.play(std::move(request->queue), request->position, std::move(request->list_id));
}

// The caller supplies the random source. The queue is built from the playlist's own order, not
// from the sorted rows.
void PlaylistModel::play_all(bool shuffle, const std::function<uint64_t(uint64_t)>& shuffle_below) {
  if (!videos()) return;
  if (auto request = playlist::play_all(*videos(), m_source, shuffle, shuffle_below))
    m_s.play(std::move(request->queue), request->position, std::move(request->list_id));
}

// ---- "Remove watched" ----

void PlaylistModel::remove_watched() {
  if (m_paging.loading_more()) return;
  // The token is copied before it is cleared, and cleared so that scrolling can't ask for the same
  // page while the collection runs. Without a token, as for a local playlist, the loading flag
  // stays off.
  std::optional<std::string> token = m_paging.continuation();
  m_paging.set_continuation(std::nullopt);
  m_paging.set_loading_more(token.has_value());
  m_changed();
  if (!token) {
    confirm_remove_watched({});
    return;
  }
  // Every further page first, so the question covers the whole playlist; a failed page ends the
  // collection with what was read.
  m_s.run(
      m_life,
      [job = m_s.playlist_more, token = std::move(*token), via = m_via_account] {
        // Pages are gathered in a vector of the job's own, because m_content belongs to the
        // interface thread; confirm_remove_watched appends them there.
        std::vector<VideoItem> collected;
        std::optional<std::string> next = token;
        while (next) {
          auto page = job(*next, via);
          if (!page) break;
          extend_video_items(collected, std::move(page->items));
          next = page->continuation;
        }
        return collected;
      },
      [this](std::vector<VideoItem> collected) { confirm_remove_watched(std::move(collected)); },
      [this](const Error&) { confirm_remove_watched({}); });
}

// Each path of remove_watched ends here, failed ones with an empty list, because this is where the
// loading flag is cleared. The collected videos join the list before the watched ones are picked,
// and stay in it if the user declines.
void PlaylistModel::confirm_remove_watched(std::vector<VideoItem> collected) {
  m_paging.set_loading_more(false);
  std::vector<std::string> ids;
  if (m_content.kind == PlaylistContent::Kind::Loaded) {
    for (auto& v : collected) m_content.videos.push_back(std::move(v));
    ids = watched_video_ids(m_content.videos, m_s.watched);
  }
  m_changed();
  if (ids.empty()) {
    m_s.toast(no_watched_toast(m_title));
    return;
  }
  const std::string question = remove_watched_question(ids.size(), m_title);
  m_s.open_dialog(make_confirm("Remove watched videos?", question, "Remove",
                               [this, owner = m_life.weak(), ids = std::move(ids)]() mutable {
                                 if (!owner.expired()) remove_watched_ids(std::move(ids));
                               }));
}

void PlaylistModel::remove_watched_ids(std::vector<std::string> ids) {
  if (const auto* local = std::get_if<LocalSource>(&m_source)) {
    m_s.run(
        m_life,
        [store = m_s.store, id = local->id, ids] {
          return store->batch([&](StoreBatch& b) -> Status {
            for (const auto& video : ids) KEL_TRY_STATUS(b.remove_playlist_item(id, video));
            return Status();
          });
        },
        [this, message = removed_watched_toast(ids.size())](Status status) {
          read_local();
          m_s.toast(status ? message : m_s.friendly_error(status.error().to_string()));
        });
    return;
  }
  // Handles full, partial and failed removal alike. If 5 were requested and 3 removed, those 3
  // leave the list and the toast adds that 2 could not be removed.
  auto apply = [this, requested = ids.size()](auth::PlaylistRemoval removal) {
    // What the account took is gone from the list, even when a later request failed.
    if (m_content.kind == PlaylistContent::Kind::Loaded && !removal.removed.empty()) {
      drop_videos(m_content.videos, removal.removed);
      // The count YouTube sent no longer fits, so count_line is left with the loaded videos alone.
      m_count_text.reset();
    }
    if (removal.ok()) m_s.toast(removed_watched_toast(removal.removed.size()));
    else if (removal.removed.empty()) m_s.toast("Couldn't remove the watched videos on your YouTube account");
    else
      m_s.toast(removed_watched_toast(removal.removed.size()) +
                fmt::format("; {} could not be removed from your YouTube account", requested - removal.removed.size()));
    m_changed();
  };
  m_s.run(
      m_life,
      [job = m_s.remove_from_account_playlist, id = std::get<YouTubeSource>(m_source).id, ids] { return job(id, ids); },
      apply,
      [apply](const Error& fault) mutable {
        apply(auth::PlaylistRemoval{{}, fault});
      });
}

}  // namespace kelvarin::ui::playlist
