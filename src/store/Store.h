#pragma once
// The local store: one SQLite database holding the user's library (subscriptions, profiles, feed
// cache, channel speeds, search and watch history, playlists) and a key/value table.
//
// A Store is one connection behind one lock that is not re-entrant. Every operation takes the lock
// for its whole body and releases it on every path, so operations never interleave, whichever
// threads call them; none calls another while holding it (a debug build aborts when a thread calls
// into a store whose lock it already holds). Operations run on the calling thread, the UI thread
// included; each is one short query or a few.
//
// Every write returns its outcome: a Status, or the Result of the new row's id (or of whether a row
// was added), the error saying what was being written. A write with several statements runs in one
// savepoint, so it happens whole or not at all. Single-row readers give their empty answer (false,
// none) on a failure. List readers skip rows that cannot be read or
// parsed, and end early at a failing step with the rows read so far. A list statement that cannot
// even be prepared is a fault of the program: the Store members report it as an Error; a caller that
// cannot act on it (the UI thread) logs one error line (category "store") and takes the empty list
// (list_or_report below).
//
// Observers hear which lists a write changed (observe()), after the write, on the writer's thread.
//
// Thread safety: every member may be called from any thread.

#include "core/Clock.h"
#include "core/Observers.h"
#include "core/Result.h"
#include "store/HistoryList.h"
#include "store/Records.h"
#include "store/Salvage.h"
#include "store/Sqlite.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kelvarin {

struct StoreOptions {
  // How long a statement waits for a lock held by another connection before it fails.
  int busy_timeout_ms = 5000;
  // Where the history and search-history switches are read (the composition root reads its settings
  // holder); empty: both switches on.
  std::function<RecordingFlags()> recording_flags;
  // Receives the salvage's notices; empty: the log (warnings of category "store").
  std::function<void(std::string_view line)> report;
  // Renames a file during a salvage; empty: std::filesystem::rename. Tests make it fail.
  std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // Leaves the check of an existing database file to finish_check(), so opening waits for no read
  // of the whole file: until the check has passed, or found damage and the file is rebuilt, no write
  // reaches the file (each waits for the check, running it itself when it has not begun) while reads
  // go on. A file that cannot even be set up unchecked is checked at once as without it.
  bool check_later = false;
};

class Store;

// The parts of the library a write can change; each is one bit of StoreChange::lists.
enum class StoreList : uint32_t {
  KeyValue = 1u << 0,        // the key/value table (the settings row included)
  Subscriptions = 1u << 1,   // which channels are followed
  Profiles = 1u << 2,        // profiles and their channels
  ChannelSpeeds = 1u << 3,   // remembered speeds
  SearchHistory = 1u << 4,   // stored searches
  FeedCache = 1u << 5,       // cached channel videos
  History = 1u << 6,         // watch history with its progress
  Playlists = 1u << 7,       // local playlists and their videos
  SavedPlaylists = 1u << 8,  // saved YouTube playlists
  ChannelDetails = 1u << 9,  // a followed channel's stored name or avatar (the same channels are followed)
};

// What one store operation changed: the lists it wrote rows of.
struct StoreChange {
  uint32_t lists = 0;

  bool changed(StoreList list) const { return (lists & static_cast<uint32_t>(list)) != 0; }
};

// The store's statements on a connection whose lock the caller holds: the body of every Store
// operation, and what Store::batch hands its callback. Reaching a StoreBatch means holding the
// lock, so its members never lock; they must not call back into the Store.
//
// Most members are also Store operations of the same name that run the member alone under the lock
// (the list in Store), and are documented here. A member whose Store operation does more (reads a
// switch or builds the JSON before the lock, reads the rows in place) is documented there.
class StoreBatch {
 public:
  // Key/value table: values are texts, stored as JSON string literals. A missing or unreadable value
  // reads as none.
  std::optional<std::string> kv_get(std::string_view key);
  Status kv_set(std::string_view key, std::string_view value);

  // Followed channels by name (ASCII letters compared without case).
  Result<std::vector<SubscriptionRecord>> list_subscriptions();
  // The first `limit` of them in the same order.
  Result<std::vector<SubscriptionRecord>> list_subscriptions(uint64_t limit);
  // How many channels are followed.
  Result<uint64_t> count_subscriptions();
  // The followed channels among `channel_ids`, in the order given, each once: one look-up by id
  // each, so its cost follows the ids asked, not the channels followed.
  Result<std::vector<SubscriptionRecord>> subscriptions_among(const std::vector<std::string>& channel_ids);
  bool is_subscribed(std::string_view channel_id);
  // Whether any channel is followed (one row looked at; false when the table cannot be read).
  bool has_subscriptions();
  // Follows a channel or refreshes it: the name is replaced, the avatar only when given, the first
  // follow time kept. A refresh that changes neither writes nothing (and so is not heard).
  Status upsert_subscription(std::string_view channel_id, std::string_view name,
                             const std::optional<std::string>& avatar);
  // Unfollows: also drops the channel from every profile and drops its cached feed. Its remembered
  // speed stays.
  Status unsubscribe_channel(std::string_view channel_id);
  // Profiles by id, each with its channel ids.
  Result<std::vector<Profile>> list_profiles();
  // The new profile's id, or the error when it could not be stored (callers then add nothing under
  // it).
  Result<int64_t> create_profile(std::string_view name, uint32_t color);
  // Deletes the profile and its memberships; its channels stay followed.
  Status delete_profile(int64_t profile_id);
  // Adds (member true) or removes a membership; neither checks the profile or the channel.
  Status set_profile_channel(int64_t profile_id, std::string_view channel_id, bool member);
  // A channel's remembered speed, its replacement and its removal.
  std::optional<double> get_channel_speed(std::string_view channel_id);
  Status set_channel_speed(std::string_view channel_id, double speed);
  Status clear_channel_speed(std::string_view channel_id);

  // Stored searches beginning with `prefix` (ASCII letters without case; "%" removed, "_" matches
  // any one character), most recent first, at most `limit`.
  Result<std::vector<std::string>> match_search_history(std::string_view prefix, int64_t limit);
  // The add operations obey the search-history switch read before the lock.
  Status add_search_history(std::string_view query);
  Result<bool> add_search_history_if_absent(std::string_view query, int64_t at);
  // Removes the search equal to `query` exactly (not trimmed).
  Status remove_search_history(std::string_view query);
  Status clear_search_history();

  // Feed cache.
  // The channel's cached videos added to `videos`, and its fetch time; none, adding nothing, when
  // nothing is cached or the stored list does not read.
  std::optional<int64_t> append_feed_cache(std::string_view channel_id, std::vector<VideoItem>& videos);
  Status put_feed_cache(std::string_view channel_id, const std::vector<VideoItem>& videos);

  // Watch history. The writes obey the history switch read before the lock.
  Result<std::vector<HistoryEntry>> list_history(std::string_view query, uint64_t limit);
  Status record_history(const VideoItem& video);
  // The same with the video's JSON text written beforehand (write_video_item_jsons).
  Status record_history(const VideoItem& video, std::string_view json);
  Status remove_history_entry(std::string_view video_id);
  Status clear_history();
  // Every history row's progress and duration, rows whose video does not read included.
  Result<ProgressMap> load_progress_map();
  Status update_history_progress(std::string_view video_id, double progress, double duration);
  Result<bool> merge_history_entry(const VideoItem& video, double progress, double duration, int64_t watched_at);
  // An entry restored from an import file, `json` being the video's stored text: the video's JSON
  // is replaced, the watch time becomes the later of the stored one and `watched_at` (now when
  // absent), and progress and duration change only where given. Obeys the history switch.
  Status import_history_entry(const VideoItem& video, std::string_view json, std::optional<int64_t> watched_at,
                              std::optional<double> progress, std::optional<double> duration);

  // Local playlists: the protected ones first, then oldest first.
  Result<std::vector<PlaylistSummary>> list_playlists();
  // The new playlist's id, or the error when it could not be stored (callers then add nothing under
  // it).
  Result<int64_t> create_playlist(std::string_view name);
  // Deletes a playlist that is not protected, with its items, in one transaction. A protected
  // playlist keeps its row and its items.
  Status delete_playlist(int64_t playlist_id);
  Status rename_playlist(int64_t playlist_id, std::string_view name);
  Status add_to_playlist(int64_t playlist_id, const VideoItem& video);
  // The same with the video's JSON text written beforehand (write_video_item_jsons).
  Status add_to_playlist(int64_t playlist_id, const VideoItem& video, std::string_view json);
  // The videos added in their order after the playlist's last one, `json` holding their JSON texts
  // (write_video_item_jsons); a video the playlist holds already keeps its place and takes none.
  // As add_to_playlist of each in turn, but the last place is looked up once for the whole list.
  Status append_to_playlist(int64_t playlist_id, std::span<const VideoItem> videos, std::span<const std::string> json);
  // Removes one item; the others keep their positions.
  Status remove_playlist_item(int64_t playlist_id, std::string_view video_id);
  // Swaps the video with the one `offset` places away among the listed videos and renumbers every
  // item of the playlist from 0 in its new order, in one transaction. Nothing happens when either
  // place is outside the list.
  Status move_playlist_item(int64_t playlist_id, std::string_view video_id, int64_t offset);
  // The playlist's videos in position order; items that do not read are left out.
  Result<std::vector<VideoItem>> list_playlist_items(int64_t playlist_id);
  bool playlist_contains(int64_t playlist_id, std::string_view video_id);
  // The first playlist (in list order) named exactly `name`, else a new one; the error when it could
  // not be read or created.
  Result<int64_t> find_or_create_playlist(std::string_view name);
  // Saved YouTube playlists, most recently saved first.
  Result<std::vector<PlaylistItem>> list_saved_playlists();
  Status set_playlist_saved(const PlaylistItem& playlist, bool saved);
  bool is_playlist_saved(std::string_view playlist_id);

  sqlite::Connection& connection() { return m_db; }
  const Clock& clock() const { return m_clock; }
  const RecordingFlags& flags() const { return m_flags; }

  // Runs `body` inside a savepoint: all of its statements take effect, or none (the error).
  Status in_savepoint(const std::function<Status()>& body);

 private:
  friend class Store;
  StoreBatch(sqlite::Connection& db, const Clock& clock, RecordingFlags flags)
      : m_db(db), m_clock(clock), m_flags(flags) {}

  sqlite::Connection& m_db;
  const Clock& m_clock;
  RecordingFlags m_flags;
};

class Store {
 public:
  // Opens the database at `path` (made absolute; never read as a URI), checks it and, when the check
  // finds damage, rebuilds it from what can still be read (the damaged file is kept beside it as
  // "<name>.damaged-<local %Y%m%d-%H%M%S>"). Then switches it to write-ahead logging, creates the
  // missing tables and seeds the protected playlists "Watch later" and "Favorites". The file and
  // its companions are made owner-only. Fails with "open db: ..." when the file cannot be opened
  // and "init db: ..." when the tables cannot be set up. Times come from `clock`, which must
  // outlive the store.
  static Result<std::unique_ptr<Store>> open(const std::filesystem::path& path, const Clock& clock,
                                             StoreOptions options = {});

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  const std::filesystem::path& path() const { return m_path; }
  const Clock& clock() const { return m_clock; }

  // The check left by StoreOptions::check_later: runs it (the store's operations go on meanwhile,
  // but for writes, which wait for it) and, when it finds damage, rebuilds the file as opening does,
  // with the lock held, and tells the observers that every list changed. Returns once the check and
  // any rebuild are done; nothing when there is no check left. Any thread; meant for a worker.
  void finish_check();

  // Folds the write-ahead log into the database file and empties it, so the file alone holds the
  // whole library (a copy of it is a full backup). Done after opening and by the program as it
  // ends; the store stays usable. A reader on another connection may hold part of the log back.
  Status checkpoint();
  // Folds the log into the database file as far as readers elsewhere let it, without emptying it:
  // the next write begins the log again from its start. Bulk work does this after each batch, so
  // the log holds about one batch and a disk that fills up keeps the rest in the database file.
  Status fold_log();

  // Runs `body` with the lock held, inside one transaction: committed when it returns success,
  // rolled back when it returns an error or the commit fails; one that failed for want of room on
  // the disk also empties the log (checkpoint). For bulk work (imports); the switches
  // are read once before the lock. `body` must not call into this Store. Observers hear a committed
  // batch once.
  Status batch(const std::function<Status(StoreBatch&)>& body);

  // Calls `observer` after every operation (or batch) that wrote rows, with the lists it changed, on
  // the writing thread once the store's lock is released (an observer may read the store). A write
  // that failed part-way may still be reported (the lists it touched stay as they were); an
  // operation that wrote nothing is not. A Qt view model posts the change to its own thread.
  Observers<StoreChange>::Subscription observe(Observers<StoreChange>::Callback observer);

  // Holds back what this thread's writes to this store would tell the observers until the hold
  // ends, then tells them once, with every list written meanwhile (nothing when nothing was). For
  // bulk work made of many batches, such as an import, whose observers would otherwise read the
  // library again after each one. Other threads' writes are heard as usual. Holds nest.
  class [[nodiscard]] NoticeHold {
   public:
    explicit NoticeHold(Store& store);
    ~NoticeHold();
    NoticeHold(const NoticeHold&) = delete;
    NoticeHold& operator=(const NoticeHold&) = delete;

   private:
    friend class Store;
    const Store& m_store;
    NoticeHold* m_outer;  // the hold this thread made before this one, of any store
    uint32_t m_lists = 0;
  };

  // The operations that run one StoreBatch member alone under the lock, with the same arguments and
  // result: documented at the member. Each is a template forwarding its arguments as given, so an
  // argument that needs a type named ({} or a braced list) is written out.
#define KELVARIN_STORE_OPERATION(name)                                                  \
  template <typename... Args>                                                           \
  auto name(const Args&... args)->decltype(std::declval<StoreBatch&>().name(args...)) { \
    return locked([&](StoreBatch& b) { return b.name(args...); });                      \
  }
  KELVARIN_STORE_OPERATION(kv_set)
  KELVARIN_STORE_OPERATION(list_subscriptions)
  KELVARIN_STORE_OPERATION(count_subscriptions)
  KELVARIN_STORE_OPERATION(subscriptions_among)
  KELVARIN_STORE_OPERATION(is_subscribed)
  KELVARIN_STORE_OPERATION(has_subscriptions)
  KELVARIN_STORE_OPERATION(upsert_subscription)
  KELVARIN_STORE_OPERATION(unsubscribe_channel)
  KELVARIN_STORE_OPERATION(list_profiles)
  KELVARIN_STORE_OPERATION(create_profile)
  KELVARIN_STORE_OPERATION(delete_profile)
  KELVARIN_STORE_OPERATION(set_profile_channel)
  KELVARIN_STORE_OPERATION(get_channel_speed)
  KELVARIN_STORE_OPERATION(set_channel_speed)
  KELVARIN_STORE_OPERATION(clear_channel_speed)
  KELVARIN_STORE_OPERATION(match_search_history)
  KELVARIN_STORE_OPERATION(remove_search_history)
  KELVARIN_STORE_OPERATION(clear_search_history)
  KELVARIN_STORE_OPERATION(remove_history_entry)
  KELVARIN_STORE_OPERATION(clear_history)
  KELVARIN_STORE_OPERATION(load_progress_map)
  KELVARIN_STORE_OPERATION(list_playlists)
  KELVARIN_STORE_OPERATION(create_playlist)
  KELVARIN_STORE_OPERATION(delete_playlist)
  KELVARIN_STORE_OPERATION(rename_playlist)
  KELVARIN_STORE_OPERATION(remove_playlist_item)
  KELVARIN_STORE_OPERATION(move_playlist_item)
  KELVARIN_STORE_OPERATION(list_playlist_items)
  KELVARIN_STORE_OPERATION(playlist_contains)
  KELVARIN_STORE_OPERATION(find_or_create_playlist)
  KELVARIN_STORE_OPERATION(list_saved_playlists)
  KELVARIN_STORE_OPERATION(is_playlist_saved)
#undef KELVARIN_STORE_OPERATION

  // The operations below do more than run one member under the lock (they read a switch, build the
  // JSON or decode what they read outside it), and are documented here.

  // As StoreBatch::kv_get, the stored literal decoded after the lock is released.
  std::optional<std::string> kv_get(std::string_view key);

  // The row "settings" holds the settings object itself, not a string literal, so the settings read
  // and write it through these: its text as stored (none when absent, not text, or on a failure),
  // and its replacement, with the failure returned. Neither reads the settings.
  std::optional<std::string> read_settings_row();
  Status write_settings_row(std::string_view text);

  // Records a search, trimmed of Unicode white space, with now as its time; nothing when the
  // search-history switch is off or nothing is left after trimming.
  Status add_search_history(std::string_view query);
  // Records a search with the given time when it is not stored yet; true when a row was added.
  Result<bool> add_search_history_if_absent(std::string_view query, int64_t at);

  // The channel's cached videos; none when nothing is cached or the stored list does not read.
  std::optional<FeedCacheEntry> get_feed_cache(std::string_view channel_id);
  // The cached videos of each channel (as get_feed_cache() gives them) added to `videos`, channel
  // after channel in the channels' order, each channel's list read in place under a short hold of
  // the lock; returns each channel's fetch time, none for a channel whose list is missing or does
  // not read (which adds nothing).
  std::vector<std::optional<int64_t>> append_feed_caches(const std::vector<SubscriptionRecord>& channels,
                                                         std::vector<VideoItem>& videos);
  // Replaces the channel's cached videos, fetched now. The JSON is built before the lock is taken.
  Status put_feed_cache(std::string_view channel_id, const std::vector<VideoItem>& videos);
  // A number that changes whenever an operation has changed the feed cache or which channels are
  // followed, taken anew from one process-wide count (so never the same for two stores): what a
  // merged feed read began under one number is still what the store holds while the number stays.
  uint64_t feed_generation() const { return m_feed_generation.load(std::memory_order_acquire); }

  // History entries newest first, at most `limit` (UINT64_MAX: all). A non-empty query keeps the
  // entries whose title or else channel name contains it, both lower-cased by full Unicode rules.
  Result<std::vector<HistoryEntry>> list_history(std::string_view query, uint64_t limit);
  // The same entries in one compact list, for long lists: every entry is read whole, but its video
  // is made only when asked for.
  Result<HistoryList> history_list(std::string_view query, uint64_t limit);
  // The `limit` entries after `after` (from the newest when none), newest first, equal times in row
  // order, as list_history() orders them; a non-empty query keeps the same entries it does. Reads
  // through the history's time index only the rows up to the page's end, so a page costs the same
  // at any depth of a long history (a search reads on until it has `limit` matches).
  Result<HistoryPage> history_page(std::string_view query, const std::optional<HistoryCursor>& after, uint64_t limit);
  // Records that the video was opened now, keeping an existing entry's progress and duration.
  Status record_history(const VideoItem& video);
  // One video's progress and duration; none without a row (or when the read fails).
  std::optional<WatchProgress> history_progress(std::string_view video_id);
  // Sets an existing entry's progress and duration; creates nothing.
  Status update_history_progress(std::string_view video_id, double progress, double duration);
  // Merges an entry from elsewhere: a new video gets every given value; a known one keeps its JSON
  // and time, takes the progress only when larger and the duration only when it has none. True when
  // the video had no entry before.
  Result<bool> merge_history_entry(const VideoItem& video, double progress, double duration, int64_t watched_at);

  // Appends the video after the playlist's last position; a video already in it stays as it is.
  Status add_to_playlist(int64_t playlist_id, const VideoItem& video);
  // Saves (again, moving it to the top) or unsaves a YouTube playlist.
  Status set_playlist_saved(const PlaylistItem& playlist, bool saved);

 private:
  class Guard;
  Store(std::filesystem::path path, const Clock& clock, StoreOptions options, sqlite::Connection db);

  RecordingFlags read_flags() const;

  template <typename F>
  decltype(auto) locked(F&& body, RecordingFlags flags = {}) {
    // Once the writes are let through they stay so.
    if (!m_writes_held.load(std::memory_order_acquire)) {
      Notice notice(*this);  // made first and so ended last: after the guard has released the lock
      Guard guard(*this, notice.change);
      StoreBatch batch(m_db, m_clock, flags);
      return body(batch);
    }
    {
      Notice notice(*this);
      Guard guard(*this, notice.change);
      StoreBatch batch(m_db, m_clock, flags);
      const uint64_t refused = m_db.busy_failures();
      auto first = body(batch);
      if (m_db.busy_failures() == refused) return first;
    }
    // A write of `body` met the write lock of the check left for later and changed nothing. The
    // check runs outside the lock, so that other operations' reads go on, and `body` runs again once
    // it is done and a damaged file rebuilt.
    run_check();
    Notice notice(*this);
    Guard guard(*this, notice.change);
    settle_check();
    StoreBatch batch(m_db, m_clock, flags);
    return body(batch);
  }

  // What is left of the check (StoreOptions::check_later).
  enum class CheckState { None, Pending, Running, Checked };
  // Opens an existing file without its check, writes held; none when it cannot be set up so.
  static std::unique_ptr<Store> open_unchecked(const std::filesystem::path& path, const Clock& clock,
                                               const StoreOptions& options);
  // Runs the pending check on the checker's connection (not under the lock); nothing unless pending.
  void run_check();
  // With the lock held: waits for the check (running it when pending), rebuilds a damaged file and
  // lets writes through again.
  void settle_check();

  // Takes the lock; on leaving hands the lists changed under it to `change` and releases it.
  class Guard {
   public:
    Guard(Store& store, StoreChange& change);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Store& m_store;
    StoreChange& m_change;
  };

  // Tells the observers what the operation changed, once it has left the lock.
  class Notice {
   public:
    explicit Notice(const Store& store) : m_store(store) {}
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
    StoreChange change;

   private:
    const Store& m_store;
  };

  friend void note_store_row_changed(void* store, int, const char*, const char* table, long long);

  std::filesystem::path m_path;
  const Clock& m_clock;
  StoreOptions m_options;
  std::mutex m_mutex;
  std::atomic<std::thread::id> m_holder{};  // the thread inside an operation, for the debug check
  sqlite::Connection m_db;
  uint32_t m_changed = 0;  // the lists written under the lock so far (the connection's change hook)
  // The check left for later: its own connection, which holds the file's write lock until the check
  // has passed (or, on damage, until the rebuild), and its state. Under m_check_mutex.
  std::mutex m_check_mutex;
  std::condition_variable m_check_done;
  CheckState m_check_state = CheckState::None;
  CheckOutcome m_check_outcome = CheckOutcome::Passed;
  std::optional<sqlite::Connection> m_checker;
  // Whether writes meet the checker's lock (the connection then waits for no lock); changed under m_mutex.
  std::atomic<bool> m_writes_held{false};
  std::atomic<uint64_t> m_feed_generation;  // feed_generation(), renewed under the lock
  Observers<StoreChange> m_observers;
};

// ---------------------------------------------------------------------------------------------
// Failures met by callers that cannot act on them

// Logs "kelvarin: <operation>: <error>" as an error (category "store"): a list statement that could
// not be prepared, or a failed write.
void report_store_fault(std::string_view operation, const Error& error);

// A write's outcome for a caller that only shows it: a failure is logged once (report_store_fault)
// and handed back.
template <typename T>
Result<T> report_if_failed(std::string_view operation, Result<T> result) {
  if (!result) report_store_fault(operation, result.error());
  return result;
}

// The list of a Store member's result for a caller that takes a fault as an empty list: the empty
// list, after one line in the log.
template <typename T>
T list_or_report(std::string_view operation, Result<T> result) {
  if (result) return std::move(result).value();
  report_store_fault(operation, result.error());
  return T{};
}

// Each video's stored JSON text (write_video_item_json), in order; a long list is written on a few
// threads. For bulk work: write the texts before Store::batch takes the lock, then hand each text
// to the batch with its video. Any thread.
std::vector<std::string> write_video_item_jsons(const std::vector<VideoItem>& videos);

// A text as a JSON string literal, the stored form of every key/value value.
std::string json_string_literal(std::string_view text);

}  // namespace kelvarin
