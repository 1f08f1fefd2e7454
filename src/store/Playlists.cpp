// Local playlists with their videos, and saved YouTube playlists.
#include "model/ItemsJson.h"
#include "store/Store.h"

namespace kelvarin {

namespace {

// Keeps local playlists, their videos and the saved playlists in SQLite, with each video or saved
// playlist stored as JSON beside its id. The position column alone orders a playlist: additions go
// after the highest position, and a move renumbers from 0. StoreBatch methods run their statements
// on the batch's connection, while the Store operations at the end build the JSON first and then
// use the same helpers under the lock. Lists leave out rows they cannot read, and a step that
// fails ends most lists early with what was read so far; writes return their errors.
constexpr std::string_view kSummarySql =
    "SELECT p.id, p.name, p.protected, (SELECT COUNT(*) FROM playlist_items i WHERE i.playlist_id=p.id),\n"
    "                    (SELECT json FROM playlist_items i WHERE i.playlist_id=p.id ORDER BY position LIMIT 1)\n"
    "             FROM playlists p ORDER BY p.protected DESC, p.created_at";

// A statement that cannot be prepared, bound or stepped gives false, so false means not found or
// not known.
bool exists(sqlite::Connection& db, std::string_view sql, int64_t id, std::string_view text) {
  auto st = db.prepare(sql);
  if (!st || !st->bind_all(id, text)) return false;
  auto row = st->step();
  return row && *row;
}

// The place after the playlist's last video: 0 for an empty one.
Result<int64_t> next_position(sqlite::Connection& db, int64_t playlist_id) {
  int64_t position = 0;
  // MAX over no rows is NULL, which COALESCE turns into -1, so an empty playlist starts at 0.
  // Positions 0, 1 and 4 give 5: gaps left by removed videos are not filled.
  KEL_TRY(auto st, db.prepare("SELECT COALESCE(MAX(position), -1) + 1 FROM playlist_items WHERE playlist_id=?1")
                       .context("add to playlist"));
  KEL_TRY_STATUS(st.bind(1, playlist_id).context("add to playlist"));
  KEL_TRY(bool row, st.step().context("add to playlist"));
  if (!row || !st.read(0, position)) position = 0;
  return position;
}

Status insert_item(sqlite::Connection& db, int64_t playlist_id, std::string_view video_id, std::string_view json,
                   int64_t now, int64_t position) {
  // The values follow the table's column order. A video already in the playlist is ignored,
  // keeping its old JSON, time and position, and changes() is then 0.
  return db
      .run("INSERT OR IGNORE INTO playlist_items VALUES (?1, ?2, ?3, ?4, ?5)", playlist_id, video_id, json, now,
           position)
      .context("add to playlist");
}

Status add_json(sqlite::Connection& db, const Clock& clock, int64_t playlist_id, std::string_view video_id,
                std::string_view json) {
  KEL_TRY(int64_t position, next_position(db, playlist_id));
  return insert_item(db, playlist_id, video_id, json, clock.unix_seconds(), position);
}

Status save_json(sqlite::Connection& db, const Clock& clock, std::string_view id, std::string_view json) {
  // Saving a playlist again replaces its row with new JSON and a new time, which moves it to the
  // front of the saved list.
  return db.run("INSERT OR REPLACE INTO saved_playlists VALUES (?1, ?2, ?3)", id, json, clock.unix_seconds())
      .context("save playlist");
}

Status unsave(sqlite::Connection& db, std::string_view id) {
  return db.run("DELETE FROM saved_playlists WHERE playlist_id=?1", id).context("unsave playlist");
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
    // Stays empty for a playlist without videos, where the subquery gives NULL.
    std::optional<std::string> first;
    // The targets must stay in the order of the columns in kSummarySql.
    if (!st.read_row(p.id, p.name, is_protected, p.item_count, first)) continue;
    p.is_protected = is_protected != 0;
    if (first) {
      // A first video whose JSON does not parse costs only the thumbnail; the playlist is still
      // listed.
      if (auto video = parse_video_item_json(*first)) p.thumbnail = std::move(video->thumbnail);
    }
    out.push_back(std::move(p));
  }
  return out;
}

Result<int64_t> StoreBatch::create_playlist(std::string_view name) {
  // The connection's last insert id would name an older row when this insert failed.
  KEL_TRY_STATUS(m_db.run("INSERT INTO playlists(name, created_at) VALUES (?1, ?2)", name, m_clock.unix_seconds())
                     .context("create playlist"));
  // Must be read before any other insert on this connection, which would change it.
  return m_db.last_insert_rowid();
}

Status StoreBatch::delete_playlist(int64_t playlist_id) {
  // The items go only with their playlist: a protected playlist keeps both.
  return in_savepoint([&]() -> Status {
           KEL_TRY_STATUS(m_db.run("DELETE FROM playlists WHERE id=?1 AND protected=0", playlist_id));
           // No row deleted means that the id is unknown or the playlist is protected; either way
           // the items stay and the call succeeds.
           if (m_db.changes() == 0) return ok_status();
           return m_db.run("DELETE FROM playlist_items WHERE playlist_id=?1", playlist_id);
         })
      .context("delete playlist");
}

Status StoreBatch::rename_playlist(int64_t playlist_id, std::string_view name) {
  // An id that matches no playlist changes nothing and is not an error.
  return m_db.run("UPDATE playlists SET name=?2 WHERE id=?1", playlist_id, name).context("rename playlist");
}

Status StoreBatch::add_to_playlist(int64_t playlist_id, const VideoItem& video) {
  return add_json(m_db, m_clock, playlist_id, video.id, write_video_item_json(video));
}

// The id column comes from the video and the JSON is stored as given, so both must describe the
// same video: lookups go by the column, lists by the JSON.
Status StoreBatch::add_to_playlist(int64_t playlist_id, const VideoItem& video, std::string_view json) {
  return add_json(m_db, m_clock, playlist_id, video.id, json);
}

// The two spans run in parallel, json[i] being the text of videos[i]; the shorter one ends the
// loop. An error returns at once, and videos inserted before it are not undone here.
Status StoreBatch::append_to_playlist(int64_t playlist_id, std::span<const VideoItem> videos,
                                      std::span<const std::string> json) {
  if (videos.empty()) return ok_status();
  KEL_TRY(int64_t position, next_position(m_db, playlist_id));
  const int64_t now = m_clock.unix_seconds();
  for (size_t i = 0; i < videos.size() && i < json.size(); ++i) {
    KEL_TRY_STATUS(insert_item(m_db, playlist_id, videos[i].id, json[i], now, position));
    // If the next position is 3 and the second of three videos is already in the playlist, the
    // first gets 3 and the third gets 4, with no gap.
    if (m_db.changes() > 0) ++position;  // else the playlist held it already
  }
  return ok_status();
}

Status StoreBatch::remove_playlist_item(int64_t playlist_id, std::string_view video_id) {
  // The remaining positions are left alone: a gap does not disturb the order, and the next move
  // closes it.
  return m_db.run("DELETE FROM playlist_items WHERE playlist_id=?1 AND video_id=?2", playlist_id, video_id)
      .context("remove from playlist");
}

// Works in memory first: reads the ids in order, swaps two of them, then writes each id's index
// back as its position.
Status StoreBatch::move_playlist_item(int64_t playlist_id, std::string_view video_id, int64_t offset) {
  // Every item's id in position order, and which of them read as videos: the move is among the
  // listed videos, the renumbering over all items, so no two positions can collide.
  std::vector<std::string> ids;
  // Holds indexes into ids. For a, x, b where x does not parse it is 0 and 2, so moving a by +1
  // swaps it with b and gives b, x, a, with x still in the middle.
  std::vector<size_t> listed;
  {
    // The enclosing block ends this read before the updates to the same table begin.
    KEL_TRY(auto st, m_db.prepare("SELECT video_id, json FROM playlist_items WHERE playlist_id=?1 ORDER BY position")
                         .context("move in playlist"));
    KEL_TRY_STATUS(st.bind(1, playlist_id).context("move in playlist"));
    for (;;) {
      KEL_TRY(bool row, st.step().context("move in playlist"));  // a partial list cannot be renumbered safely
      if (!row) break;
      std::string id;
      // Only a view of the current row's text, so it is parsed before the next step.
      std::string_view json;
      if (!st.read_row(id, json)) continue;
      if (parse_video_item_json(json)) listed.push_back(ids.size());
      ids.push_back(std::move(id));
    }
  }
  size_t i = 0;
  while (i < listed.size() && ids[listed[i]] != video_id) ++i;
  // A video that is not in the playlist, or whose JSON does not parse, is not moved, and the call
  // still succeeds.
  if (i == listed.size()) return ok_status();
  const auto count = static_cast<int64_t>(listed.size());
  const auto at = static_cast<int64_t>(i);
  // For the middle one of three videos, offsets -1 to 1 pass; a move beyond either end changes
  // nothing. Comparing the offset itself avoids a sum that could overflow for an extreme value.
  if (offset < -at || offset >= count - at) return ok_status();
  std::swap(ids[listed[i]], ids[listed[static_cast<size_t>(at + offset)]]);

  return in_savepoint([&]() -> Status {
           // Every item is rewritten, not just the two swapped, so positions such as 0, 4, 7
           // become 0, 1, 2.
           for (size_t k = 0; k < ids.size(); ++k) {
             KEL_TRY_STATUS(m_db.run("UPDATE playlist_items SET position=?3 WHERE playlist_id=?1 AND video_id=?2",
                                     playlist_id, ids[k], static_cast<int64_t>(k)));
           }
           return ok_status();
         })
      .context("move in playlist");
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
    // A video that does not parse is left out of the result, but its row and position remain in
    // the table.
    if (auto video = parse_video_item_json(json)) out.push_back(std::move(video).value());
  }
  return out;
}

bool StoreBatch::playlist_contains(int64_t playlist_id, std::string_view video_id) {
  return exists(m_db, "SELECT 1 FROM playlist_items WHERE playlist_id=?1 AND video_id=?2", playlist_id, video_id);
}

Result<int64_t> StoreBatch::find_or_create_playlist(std::string_view name) {
  KEL_TRY(auto lists, list_playlists());
  for (const auto& p : lists) {
    // Compares exact bytes, so case matters. When several playlists share the name, the summary
    // order decides: a protected one first, then the oldest.
    if (p.name == name) return p.id;
  }
  return create_playlist(name);
}

Result<std::vector<PlaylistItem>> StoreBatch::list_saved_playlists() {
  KEL_TRY(auto st,
          m_db.prepare("SELECT json FROM saved_playlists ORDER BY added_at DESC").context("list saved playlists"));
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

Status StoreBatch::set_playlist_saved(const PlaylistItem& playlist, bool saved) {
  // Removing uses only the id, and an id that was not saved is no error.
  if (!saved) return unsave(m_db, playlist.id);
  return save_json(m_db, m_clock, playlist.id, write_playlist_item_json(playlist));
}

bool StoreBatch::is_playlist_saved(std::string_view playlist_id) {
  // exists() binds an integer id before its text, so this lookup by a text key alone prepares its
  // own statement. Failures give false here too.
  auto st = m_db.prepare("SELECT 1 FROM saved_playlists WHERE playlist_id=?1");
  if (!st || !st->bind(1, playlist_id)) return false;
  auto row = st->step();
  return row && *row;
}

// ---------------------------------------------------------------------------------------------
// Store operations

Status Store::add_to_playlist(int64_t playlist_id, const VideoItem& video) {
  // Made before the lock is taken, so other users of the store do not wait for the JSON to be
  // written.
  const std::string json = write_video_item_json(video);
  return locked([&](StoreBatch& b) { return add_json(b.connection(), b.clock(), playlist_id, video.id, json); });
}
Status Store::set_playlist_saved(const PlaylistItem& playlist, bool saved) {
  if (!saved) return locked([&](StoreBatch& b) { return unsave(b.connection(), playlist.id); });
  const std::string json = write_playlist_item_json(playlist);
  return locked([&](StoreBatch& b) { return save_json(b.connection(), b.clock(), playlist.id, json); });
}

}  // namespace kelvarin
