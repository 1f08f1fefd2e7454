#pragma once
// The subscriptions feed page's state and work in plain C++: the followed channels' cached uploads
// (all of them, or a profile's), the kind tab, the refresh with its progress, and the rows the view
// draws: day groups of card rows, drawn 60 uploads at a time as the list nears its end.
//
// Opening reads the cache and refreshes at once when signed in or when the cache is older than
// 30 minutes. A refresh fetches every chosen channel (or reads the account's feed) on a worker; its
// progress is shown every 250 ms; its result replaces the rows, unless another profile was chosen
// meanwhile, whose cached rows are then read instead. Store changes (a channel followed or
// unfollowed, a profile edited, a cache written elsewhere) are read again on their own, one read at a
// time however many changes come; a channel's new name or avatar alone reads nothing (the rows carry
// their own).
//
// Threads: the interface thread only; reads, refreshes and writes run on the services' worker.

#include "store/Records.h"
#include "ui/kit/ReadGate.h"
#include "ui/pages/common/ListGeometry.h"
#include "ui/pages/library/LibraryRows.h"
#include "ui/pages/library/LibraryServices.h"
#include "ui/pages/subscriptions/FeedRules.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::feed {

// The rows of the list: a day group's title (text: its English label), a row of video cards, a row
// of Short cards (items), the spinner after the drawn rows while more are kept.
enum RowKind { kGroupRow = 0, kCardsRow = 1, kShortsRow = 2, kSpinnerRow = 3 };

class FeedModel {
 public:
  // `changed`: what the view shows changed. Starts the first read.
  FeedModel(library::LibraryServices services, std::function<void()> changed);
  ~FeedModel();
  FeedModel(const FeedModel&) = delete;
  FeedModel& operator=(const FeedModel&) = delete;

  bool ready() const { return m_ready; }
  // No followed channel and no account: only "No subscriptions yet" with its two buttons.
  bool empty_state() const;
  const std::vector<SubscriptionRecord>& channels() const { return m_channels; }
  const std::vector<Profile>& profiles() const { return m_profiles; }
  const std::optional<int64_t>& selected_profile() const { return m_selected; }
  FeedKind kind() const { return m_kind; }
  const std::vector<VideoItem>& feed() const { return m_rows.list(); }
  std::optional<int64_t> fetched_at() const { return m_fetched_at; }
  bool refreshing() const { return m_refreshing; }
  size_t visible_limit() const { return m_visible_limit; }
  const std::shared_ptr<FeedRefreshProgress>& progress() const { return m_progress; }
  std::string status() const;

  void select_profile(std::optional<int64_t> profile_id);
  void set_kind(FeedKind kind);
  void toggle_hide_watched();
  // Does nothing while a refresh runs.
  void start_refresh();
  void list_moved(const ListGeometry& geometry);
  // "Manage", "Sign in" and "Import subscriptions".
  void open_channels() { m_s.navigate(route::Channels{}); }
  void sign_in() { m_s.request_device_sign_in(); }
  void open_settings() { m_s.navigate(route::Settings{}); }
  bool hide_watched() const;
  bool hide_shorts() const;
  uint32_t grid_columns_setting() const;
  // Cards per row of the video grid and of the Shorts grid.
  void set_columns(size_t columns, size_t short_columns);

  // What the list shows: its rows, and how many uploads the filters keep; with none kept, a spinner
  // while a refresh runs, else "No videos". One pass over the feed.
  struct FeedView {
    std::vector<library::LibraryRow> rows;
    size_t kept = 0;
    bool content_spinner = false;
    bool no_videos = false;
  };
  FeedView view() const;
  std::vector<library::LibraryRow> rows() const { return view().rows; }
  bool content_spinner() const { return view().content_spinner; }
  bool no_videos() const { return view().no_videos; }

 private:
  void read_lists();
  void start_list_read();
  void read_rows(bool keep_time);
  void start_rows_read();
  ProfileFilter chosen_channels() const;
  void tick();

  library::LibraryServices m_s;
  std::function<void()> m_changed;
  bool m_ready = false;
  std::vector<SubscriptionRecord> m_channels;
  std::vector<Profile> m_profiles;
  std::optional<int64_t> m_selected;
  FeedKind m_kind = FeedKind::All;
  FeedVideos m_rows;
  std::optional<int64_t> m_fetched_at;
  std::shared_ptr<FeedRefreshProgress> m_progress = std::make_shared<FeedRefreshProgress>();
  size_t m_visible_limit = kFeedStep;
  mutable size_t m_kept = 0;  // uploads the filters kept at the last drawing
  bool m_refreshing = false;
  size_t m_columns = 1;
  size_t m_short_columns = 1;
  RequestCounter m_list_reads;
  RequestCounter m_row_reads;
  ReadGate m_list_gate;
  ReadGate m_row_gate;
  bool m_rows_keep_time = false;  // the next rows read keeps the refresh's time

  Lifetime m_life;
  Observers<StoreChange>::Subscription m_list_changes;
  Observers<StoreChange>::Subscription m_cache_changes;
  Observers<SettingsChange>::Subscription m_settings_changes;
};

}  // namespace kelvarin::ui::feed
