/*
 * Queues each item an import hands over as an operation with a row cost, and writes the queue once
 * that cost reaches the batch size. The public calls count the item and pass it to push(), which
 * calls flush() when the queue is full; flush() replays the operations in order inside one store
 * batch. The first error stays in m_status, and push() then drops what it is given. Callers must
 * end with finish(), since nothing else writes a partly filled queue.
 */
#include "import/ImportWriter.h"

#include "core/Overloaded.h"
#include "model/ItemsJson.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

namespace kelvarin {

// A batch size of 0 becomes 1: playlist() steps through a long list by this number and would never
// advance.
ImportWriter::ImportWriter(Store& store, size_t rows_per_batch, std::stop_token stop)
    : m_store(store), m_rows_per_batch(rows_per_batch == 0 ? 1 : rows_per_batch), m_stop(std::move(stop)) {}

void ImportWriter::subscription(std::string channel_id, std::string name, std::optional<std::string> avatar) {
  ++m_summary.subscriptions;
  push(SubscriptionOp{std::move(channel_id), std::move(name), std::move(avatar)}, 1);
}

void ImportWriter::history(HistoryImport entry) {
  ++m_summary.history;
  push(HistoryOp{std::move(entry)}, 1);
}

void ImportWriter::playlist(std::string name, std::vector<VideoItem> videos) {
  ++m_summary.playlists;
  m_summary.videos += videos.size();
  auto id = std::make_shared<std::optional<int64_t>>();
  // An empty list goes this way too, so its playlist is still found or created; the loop below
  // would queue nothing.
  if (videos.size() <= m_rows_per_batch) {
    const size_t rows = 1 + videos.size();
    push(PlaylistOp{std::move(name), std::move(videos), std::move(id)}, rows);
    return;
  }
  // With 1,000 rows per batch, 2,500 videos become parts costing 1,001, 1,000 and 500 rows: the
  // first two are flushed at once, the last stays queued.
  for (size_t at = 0; at < videos.size(); at += m_rows_per_batch) {
    const size_t n = std::min(m_rows_per_batch, videos.size() - at);
    auto first = videos.begin() + static_cast<std::ptrdiff_t>(at);
    std::vector<VideoItem> part(std::make_move_iterator(first),
                                std::make_move_iterator(first + static_cast<std::ptrdiff_t>(n)));
    // Later parts carry an empty name and rely on the shared id, which the first part has filled
    // by the time they run.
    push(PlaylistOp{at == 0 ? std::move(name) : std::string(), std::move(part), id}, (at == 0 ? 1 : 0) + n);
  }
}

void ImportWriter::profile(std::string name, uint32_t color, std::vector<SubscriptionRecord> follow,
                           std::vector<std::string> channels) {
  m_profile_subscriptions += follow.size();
  // Each followed channel costs two writes, the follow and the profile entry: 3 in `follow` and 2
  // in `channels` make 1 + 6 + 2 = 9. A profile is never split, so its batch may exceed the limit.
  size_t rows = 1 + 2 * follow.size() + channels.size();
  push(ProfileOp{std::move(name), color, std::move(follow), std::move(channels)}, rows);
}

void ImportWriter::push(Op op, size_t rows) {
  if (!m_status) return;  // a batch failed: the rest is not written
  m_pending.push_back(std::move(op));
  m_pending_rows += rows;
  if (m_pending_rows >= m_rows_per_batch) (void)flush();
}

Status ImportWriter::finish() { return flush(); }

Status ImportWriter::flush() {
  // An earlier failure is not overwritten by a stop. The stop is tested before the empty queue, so
  // one asked for after the last write still makes finish() fail.
  if (m_status && m_stop.stop_requested()) m_status = Error(std::string(kImportCancelled));
  if (!m_status || m_pending.empty()) {
    m_pending.clear();
    m_pending_rows = 0;
    return m_status;
  }

  // The stored texts of the videos, written before the lock is taken, in the order the batch
  // below meets them.
  std::vector<std::string> texts;
  for (const Op& op : m_pending) {
    if (const auto* h = std::get_if<HistoryOp>(&op)) {
      texts.push_back(write_video_item_json(h->entry.video));
    } else if (const auto* p = std::get_if<PlaylistOp>(&op)) {
      for (const VideoItem& v : p->videos) texts.push_back(write_video_item_json(v));
    }
  }

  // A statement that fails ends the batch: it is rolled back whole and the import stops there.
  Status st = m_store.batch([&](StoreBatch& b) -> Status {
    // Index of the next unused text. A history entry takes one and a playlist part one per video,
    // so both walks must visit the operations alike: history, two videos, history use 0, 1 to 2,
    // and 3.
    size_t text = 0;
    for (const Op& op : m_pending) {
      KEL_TRY_STATUS(std::visit(
          Overloaded{
              [&](const SubscriptionOp& s) { return b.upsert_subscription(s.channel_id, s.name, s.avatar); },
              [&](const HistoryOp& h) {
                const HistoryImport& e = h.entry;
                return b.import_history_entry(e.video, texts[text++], e.watched_at, e.progress, e.duration);
              },
              [&](const PlaylistOp& p) -> Status {
                if (!*p.id) {
                  KEL_TRY(int64_t id, b.find_or_create_playlist(p.name));
                  *p.id = id;
                }
                const size_t from = text;
                text += p.videos.size();
                return b.append_to_playlist(**p.id, p.videos, std::span(texts).subspan(from, p.videos.size()));
              },
              [&](const ProfileOp& p) -> Status {
                KEL_TRY(int64_t id, b.create_profile(p.name, p.color));
                for (const SubscriptionRecord& s : p.follow) {
                  KEL_TRY_STATUS(b.upsert_subscription(s.channel_id, s.name, s.avatar));
                  KEL_TRY_STATUS(b.set_profile_channel(id, s.channel_id, true));
                }
                for (const std::string& c : p.channels) KEL_TRY_STATUS(b.set_profile_channel(id, c, true));
                return ok_status();
              },
          },
          op));
    }
    return ok_status();
  });
  m_pending.clear();
  m_pending_rows = 0;
  // A log that cannot be folded in for want of room ends the import too: the next batch would
  // only take more of it.
  if (st) {
    // The batch itself has succeeded here; a fold that fails for any other reason is ignored and
    // the import goes on.
    if (Status folded = m_store.fold_log(); !folded && folded.error().says(platform::kDiskFull)) st = std::move(folded);
  }
  // Tested again because the fold above may have turned a success into a failure.
  if (!st) {
    if (st.error().says(platform::kDiskFull)) (void)m_store.checkpoint();
    m_status = std::move(st).error().context("save the imported data");
  }
  return m_status;
}

}  // namespace kelvarin
