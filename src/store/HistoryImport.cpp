/*
 * Imports one history entry with a single upsert, so a video already in the history is merged with
 * its row instead of duplicated.
 */
#include "store/Store.h"

namespace kelvarin {

Status StoreBatch::import_history_entry(const VideoItem& video, std::string_view json,
                                        std::optional<int64_t> watched_at, std::optional<double> progress,
                                        std::optional<double> duration) {
  if (!m_flags.history_enabled) return ok_status();
  // The update tests ?4 and ?5 themselves because the excluded values have already turned null
  // into 0, which would wipe a saved position. Stored time 200 against imported 150 keeps 200, yet
  // the json is replaced.
  KEL_TRY(auto st, m_db.prepare("INSERT INTO history(video_id, json, watched_at, progress, duration)"
                                " VALUES (?1, ?2, ?3, COALESCE(?4, 0), COALESCE(?5, 0))\n"
                                "ON CONFLICT(video_id) DO UPDATE SET json=excluded.json,"
                                " watched_at=MAX(history.watched_at, excluded.watched_at),"
                                " progress=COALESCE(?4, history.progress), duration=COALESCE(?5, history.duration)")
                       .context("import history entry"));
  // Without a time the entry counts as watched now.
  const int64_t at = watched_at ? *watched_at : m_clock.unix_seconds();
  KEL_TRY_STATUS(st.bind_all(video.id, json, at));
  // Null means unknown; an explicit 0 overwrites the stored progress.
  KEL_TRY_STATUS(progress ? st.bind(4, *progress) : st.bind_null(4));
  KEL_TRY_STATUS(duration ? st.bind(5, *duration) : st.bind_null(5));
  return st.run().context("import history entry");
}

}  // namespace kelvarin
