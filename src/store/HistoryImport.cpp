#include "store/Store.h"

namespace kelvarin {

void StoreBatch::import_history_entry(const VideoItem& video, std::string_view json, std::optional<int64_t> watched_at,
                                      std::optional<double> progress, std::optional<double> duration) {
  if (!m_flags.history_enabled) return;
  auto st = m_db.prepare(
      "INSERT INTO history(video_id, json, watched_at, progress, duration)"
      " VALUES (?1, ?2, ?3, COALESCE(?4, 0), COALESCE(?5, 0))\n"
      "ON CONFLICT(video_id) DO UPDATE SET json=excluded.json,"
      " watched_at=MAX(history.watched_at, excluded.watched_at),"
      " progress=COALESCE(?4, history.progress), duration=COALESCE(?5, history.duration)");
  if (!st) return;
  const int64_t at = watched_at ? *watched_at : m_clock.unix_seconds();
  if (!st->bind_all(video.id, json, at)) return;
  if (!(progress ? st->bind(4, *progress) : st->bind_null(4))) return;
  if (!(duration ? st->bind(5, *duration) : st->bind_null(5))) return;
  (void)st->run();
}

}  // namespace kelvarin
