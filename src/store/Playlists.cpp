// Local playlists with their videos, and saved YouTube playlists.
#include "store/Playlists.h"

#include "store/Store.h"

namespace kelvarin {

namespace {

constexpr std::string_view kSummarySql =
    "SELECT p.id, p.name, p.protected, (SELECT COUNT(*) FROM playlist_items i WHERE i.playlist_id=p.id),\n"
    "                    (SELECT json FROM playlist_items i WHERE i.playlist_id=p.id ORDER BY position LIMIT 1)\n"
    "             FROM playlists p ORDER BY p.protected DESC, p.created_at";

bool exists(sqlite::Connection& db, std::string_view sql, int64_t id, std::string_view text) {
  auto st = db.prepare(sql);
  if (!st || !st->bind_all(id, text)) return false;
  auto row = st->step();
  return row && *row;
}

void add_json(sqlite::Connection& db, const Clock& clock, int64_t playlist_id, std::string_view video_id,
              std::string_view json) {
  int64_t position = 0;
  if (auto st = db.prepare("SELECT COALESCE(MAX(position), -1) + 1 FROM playlist_items WHERE playlist_id=?1");
      st && st->bind(1, playlist_id)) {
    auto row = st->step();
    if (!row || !*row || !st->read(0, position)) position = 0;
  }
  const int64_t now = clock.unix_seconds();
  auto st = db.prepare("INSERT OR IGNORE INTO playlist_items VALUES (?1, ?2, ?3, ?4, ?5)");
  if (st && st->bind_all(playlist_id, video_id, json, now, position)) (void)st->run();
}

void save_json(sqlite::Connection& db, const Clock& clock, std::string_view id, std::string_view json) {
  const int64_t now = clock.unix_seconds();
  auto st = db.prepare("INSERT OR REPLACE INTO saved_playlists VALUES (?1, ?2, ?3)");
  if (st && st->bind_all(id, json, now)) (void)st->run();
}

void unsave(sqlite::Connection& db, std::string_view id) {
  auto st = db.prepare("DELETE FROM saved_playlists WHERE playlist_id=?1");
  if (st && st->bind(1, id)) (void)st->run();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Statements under the lock

Result<std::vector<PlaylistSummary>> StoreBatch::list_playlists() {
  KEL_TRY(auto st, m_db.prepare(kSummarySql).context("list playlists"));
  std::vector<PlaylistSummary> out;
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    PlaylistSummary p;
    int64_t is_protected = 0;
    std::optional<std::string> first;
    if (!st.read_row(p.id, p.name, is_protected, p.item_count, first)) continue;
    p.is_protected = is_protected != 0;
    if (first) {
      if (auto video = parse_video_item_json(*first)) p.thumbnail = std::move(video->thumbnail);
    }
    out.push_back(std::move(p));
  }
  return out;
}

std::optional<int64_t> StoreBatch::create_playlist(std::string_view name) {
  const int64_t now = m_clock.unix_seconds();
  auto st = m_db.prepare("INSERT INTO playlists(name, created_at) VALUES (?1, ?2)");
  if (!st || !st->bind_all(name, now)) return std::nullopt;
  // The connection's last insert id would name an older row when this insert failed.
  if (!st->run()) return std::nullopt;
  return m_db.last_insert_rowid();
}

void StoreBatch::delete_playlist(int64_t playlist_id) {
  // The items go only with their playlist: a protected playlist keeps both.
  auto unit = sqlite::Savepoint::begin(m_db);
  if (!unit) return;
  auto row = m_db.prepare("DELETE FROM playlists WHERE id=?1 AND protected=0");
  if (!row || !row->bind(1, playlist_id) || !row->run() || m_db.changes() == 0) return;
  auto items = m_db.prepare("DELETE FROM playlist_items WHERE playlist_id=?1");
  if (!items || !items->bind(1, playlist_id) || !items->run()) return;
  (void)unit->release();
}

void StoreBatch::rename_playlist(int64_t playlist_id, std::string_view name) {
  auto st = m_db.prepare("UPDATE playlists SET name=?2 WHERE id=?1");
  if (st && st->bind_all(playlist_id, name)) (void)st->run();
}

void StoreBatch::add_to_playlist(int64_t playlist_id, const VideoItem& video) {
  add_json(m_db, m_clock, playlist_id, video.id, write_video_item_json(video));
}

void StoreBatch::add_to_playlist(int64_t playlist_id, const VideoItem& video, std::string_view json) {
  add_json(m_db, m_clock, playlist_id, video.id, json);
}

void StoreBatch::remove_playlist_item(int64_t playlist_id, std::string_view video_id) {
  auto st = m_db.prepare("DELETE FROM playlist_items WHERE playlist_id=?1 AND video_id=?2");
  if (st && st->bind_all(playlist_id, video_id)) (void)st->run();
}

void StoreBatch::move_playlist_item(int64_t playlist_id, std::string_view video_id, int64_t offset) {
  // Every item's id in position order, and which of them read as videos: the move is among the
  // listed videos, the renumbering over all items, so no two positions can collide.
  std::vector<std::string> ids;
  std::vector<size_t> listed;
  {
    auto st = m_db.prepare("SELECT video_id, json FROM playlist_items WHERE playlist_id=?1 ORDER BY position");
    if (!st || !st->bind(1, playlist_id)) return;
    for (;;) {
      auto row = st->step();
      if (!row) return;  // a partial list cannot be renumbered safely
      if (!*row) break;
      std::string id;
      std::string_view json;
      if (!st->read_row(id, json)) continue;
      if (parse_video_item_json(json)) listed.push_back(ids.size());
      ids.push_back(std::move(id));
    }
  }
  size_t i = 0;
  while (i < listed.size() && ids[listed[i]] != video_id) ++i;
  if (i == listed.size()) return;
  const auto count = static_cast<int64_t>(listed.size());
  const auto at = static_cast<int64_t>(i);
  if (offset < -at || offset >= count - at) return;
  std::swap(ids[listed[i]], ids[listed[static_cast<size_t>(at + offset)]]);

  auto unit = sqlite::Savepoint::begin(m_db);
  if (!unit) return;
  for (size_t k = 0; k < ids.size(); ++k) {
    auto st = m_db.prepare("UPDATE playlist_items SET position=?3 WHERE playlist_id=?1 AND video_id=?2");
    if (!st || !st->bind_all(playlist_id, ids[k], static_cast<int64_t>(k)) || !st->run()) return;
  }
  (void)unit->release();
}

Result<std::vector<VideoItem>> StoreBatch::list_playlist_items(int64_t playlist_id) {
  KEL_TRY(auto st, m_db.prepare("SELECT json FROM playlist_items WHERE playlist_id=?1 ORDER BY position")
                       .context("list playlist items"));
  KEL_TRY_STATUS(st.bind(1, playlist_id).context("list playlist items"));
  std::vector<VideoItem> out;
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    std::string_view json;
    if (!st.read(0, json)) continue;
    if (auto video = parse_video_item_json(json)) out.push_back(std::move(video).value());
  }
  return out;
}

bool StoreBatch::playlist_contains(int64_t playlist_id, std::string_view video_id) {
  return exists(m_db, "SELECT 1 FROM playlist_items WHERE playlist_id=?1 AND video_id=?2", playlist_id, video_id);
}

std::optional<int64_t> StoreBatch::find_or_create_playlist(std::string_view name) {
  auto lists = list_playlists();
  if (!lists) return std::nullopt;
  for (const auto& p : *lists) {
    if (p.name == name) return p.id;
  }
  return create_playlist(name);
}

Result<std::vector<PlaylistItem>> StoreBatch::list_saved_playlists() {
  KEL_TRY(auto st, m_db.prepare("SELECT json FROM saved_playlists ORDER BY added_at DESC").context("list saved playlists"));
  std::vector<PlaylistItem> out;
  for (;;) {
    auto row = st.step();
    if (!row || !*row) break;
    std::string_view json;
    if (!st.read(0, json)) continue;
    if (auto playlist = parse_playlist_item_json(json)) out.push_back(std::move(playlist).value());
  }
  return out;
}

void StoreBatch::set_playlist_saved(const PlaylistItem& playlist, bool saved) {
  if (saved) {
    save_json(m_db, m_clock, playlist.id, write_playlist_item_json(playlist));
  } else {
    unsave(m_db, playlist.id);
  }
}

bool StoreBatch::is_playlist_saved(std::string_view playlist_id) {
  auto st = m_db.prepare("SELECT 1 FROM saved_playlists WHERE playlist_id=?1");
  if (!st || !st->bind(1, playlist_id)) return false;
  auto row = st->step();
  return row && *row;
}

// ---------------------------------------------------------------------------------------------
// Store operations

Result<std::vector<PlaylistSummary>> Store::list_playlists() {
  return locked([](StoreBatch& b) { return b.list_playlists(); });
}
std::optional<int64_t> Store::create_playlist(std::string_view name) {
  return locked([&](StoreBatch& b) { return b.create_playlist(name); });
}
void Store::delete_playlist(int64_t playlist_id) {
  locked([&](StoreBatch& b) { b.delete_playlist(playlist_id); });
}
void Store::rename_playlist(int64_t playlist_id, std::string_view name) {
  locked([&](StoreBatch& b) { b.rename_playlist(playlist_id, name); });
}
void Store::add_to_playlist(int64_t playlist_id, const VideoItem& video) {
  const std::string json = write_video_item_json(video);
  locked([&](StoreBatch& b) { add_json(b.connection(), b.clock(), playlist_id, video.id, json); });
}
void Store::remove_playlist_item(int64_t playlist_id, std::string_view video_id) {
  locked([&](StoreBatch& b) { b.remove_playlist_item(playlist_id, video_id); });
}
void Store::move_playlist_item(int64_t playlist_id, std::string_view video_id, int64_t offset) {
  locked([&](StoreBatch& b) { b.move_playlist_item(playlist_id, video_id, offset); });
}
Result<std::vector<VideoItem>> Store::list_playlist_items(int64_t playlist_id) {
  return locked([&](StoreBatch& b) { return b.list_playlist_items(playlist_id); });
}
bool Store::playlist_contains(int64_t playlist_id, std::string_view video_id) {
  return locked([&](StoreBatch& b) { return b.playlist_contains(playlist_id, video_id); });
}
std::optional<int64_t> Store::find_or_create_playlist(std::string_view name) {
  return locked([&](StoreBatch& b) { return b.find_or_create_playlist(name); });
}
Result<std::vector<PlaylistItem>> Store::list_saved_playlists() {
  return locked([](StoreBatch& b) { return b.list_saved_playlists(); });
}
void Store::set_playlist_saved(const PlaylistItem& playlist, bool saved) {
  if (!saved) {
    locked([&](StoreBatch& b) { unsave(b.connection(), playlist.id); });
    return;
  }
  const std::string json = write_playlist_item_json(playlist);
  locked([&](StoreBatch& b) { save_json(b.connection(), b.clock(), playlist.id, json); });
}
bool Store::is_playlist_saved(std::string_view playlist_id) {
  return locked([&](StoreBatch& b) { return b.is_playlist_saved(playlist_id); });
}

// ---------------------------------------------------------------------------------------------
// The process-wide store

std::vector<PlaylistSummary> list_playlists() { return list_or_report("list_playlists", store().list_playlists()); }
std::optional<int64_t> create_playlist(std::string_view name) { return store().create_playlist(name); }
void delete_playlist(int64_t playlist_id) { store().delete_playlist(playlist_id); }
void rename_playlist(int64_t playlist_id, std::string_view name) { store().rename_playlist(playlist_id, name); }
void add_to_playlist(int64_t playlist_id, const VideoItem& video) { store().add_to_playlist(playlist_id, video); }
void remove_playlist_item(int64_t playlist_id, std::string_view video_id) {
  store().remove_playlist_item(playlist_id, video_id);
}
void move_playlist_item(int64_t playlist_id, std::string_view video_id, int64_t offset) {
  store().move_playlist_item(playlist_id, video_id, offset);
}
std::vector<VideoItem> list_playlist_items(int64_t playlist_id) {
  return list_or_report("list_playlist_items", store().list_playlist_items(playlist_id));
}
bool playlist_contains(int64_t playlist_id, std::string_view video_id) {
  return store().playlist_contains(playlist_id, video_id);
}
std::optional<int64_t> find_or_create_playlist(std::string_view name) { return store().find_or_create_playlist(name); }
std::vector<PlaylistItem> list_saved_playlists() {
  return list_or_report("list_saved_playlists", store().list_saved_playlists());
}
void set_playlist_saved(const PlaylistItem& playlist, bool saved) { store().set_playlist_saved(playlist, saved); }
bool is_playlist_saved(std::string_view playlist_id) { return store().is_playlist_saved(playlist_id); }

}  // namespace kelvarin
