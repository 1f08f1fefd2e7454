#pragma once
// Hands what an import read to the store, in file order, a bounded batch at a time: each batch is
// one transaction under the store's lock, so a large import is fast and other threads still get
// the store between two batches (they may see a partly imported state). The videos' stored JSON
// texts are written before the lock is taken.
//
// Counts are taken when an item is handed over, as the import reports them. Once a batch fails
// (the transaction could not be opened or committed) nothing more is written and finish() returns
// that failure. A stop asked for through `stop` is heard before each batch: the batches written
// before it are kept, whole, and finish() fails with kImportCancelled.
//
// After each batch the store's log is folded into its file, so on a disk that fills up the log
// holds no more than about one batch, which the failed batch then gives back (Store::batch).
//
// The store's observers hear the whole import once, when the writer ends: its batches' notices are
// held back until then (Store::NoticeHold), so a page does not read the library again per batch.
//
// Thread safety: one writer belongs to one thread, which makes and ends it; the store may be shared.

#include "core/Result.h"
#include "import/ImportFormats.h"
#include "import/ImportSummary.h"
#include "store/Records.h"
#include "store/Store.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

// Store rows per transaction: large enough that a 50,000-entry import takes well under a second of
// commits, small enough that the lock is never held for long.
inline constexpr size_t kImportRowsPerBatch = 1000;

class ImportWriter {
 public:
  explicit ImportWriter(Store& store, size_t rows_per_batch = kImportRowsPerBatch, std::stop_token stop = {});
  ImportWriter(const ImportWriter&) = delete;
  ImportWriter& operator=(const ImportWriter&) = delete;

  // Follows (or refreshes) a channel; counted.
  void subscription(std::string channel_id, std::string name, std::optional<std::string> avatar);
  // Records a history entry: the file's watch time when it has one (the later of it and the stored
  // time wins), progress and duration only where the file has them. Counted, whether or not the
  // history switch lets it be written.
  void history(HistoryImport entry);
  // Finds the playlist by name or creates it, then appends the videos; counts one playlist and
  // each video. A long list is written over several batches.
  void playlist(std::string name, std::vector<VideoItem> videos);
  // Creates a new profile; follows each of `follow` first (not counted, but counted as profile
  // subscriptions), then adds `channels` and the ids of `follow` to it.
  void profile(std::string name, uint32_t color, std::vector<SubscriptionRecord> follow,
               std::vector<std::string> channels);

  // Writes what is still pending; the first failure of any batch.
  Status finish();

  const ImportSummary& summary() const { return m_summary; }
  // Subscriptions followed for profiles (not part of the summary).
  uint64_t profile_subscriptions() const { return m_profile_subscriptions; }

 private:
  struct SubscriptionOp {
    std::string channel_id, name;
    std::optional<std::string> avatar;
  };
  struct HistoryOp {
    HistoryImport entry;
  };
  // One batch's part of a playlist: the first part finds or creates it by name, the later ones add
  // to the playlist it gave.
  struct PlaylistOp {
    std::string name;
    std::vector<VideoItem> videos;
    std::shared_ptr<std::optional<int64_t>> id;
  };
  struct ProfileOp {
    std::string name;
    uint32_t color;
    std::vector<SubscriptionRecord> follow;
    std::vector<std::string> channels;
  };
  using Op = std::variant<SubscriptionOp, HistoryOp, PlaylistOp, ProfileOp>;

  void push(Op op, size_t rows);
  Status flush();

  Store& m_store;
  Store::NoticeHold m_notices{m_store};
  size_t m_rows_per_batch;
  std::stop_token m_stop;
  std::vector<Op> m_pending;
  size_t m_pending_rows = 0;
  Status m_status;
  ImportSummary m_summary;
  uint64_t m_profile_subscriptions = 0;
};

}  // namespace kelvarin
