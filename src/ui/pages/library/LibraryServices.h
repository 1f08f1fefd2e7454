#pragma once
// What the library pages (History, Playlists, a playlist, the subscriptions feed, the followed
// channels) use of the program, in one struct each page takes in its constructor, so the pages'
// models run in tests over a real store file, fake jobs and virtual time.
//
// - Store reads and writes, and the account's network jobs, run on `worker`; their answers come back
//   on `ui` (the interface thread's executor and timer) while the page that asked lives.
// - Pages hear the store's and the settings' changes (watch_store, watch_settings) and read again
//   on their own, so a video watched, a playlist edited or a channel followed elsewhere shows on the
//   open page.
// - The shell's side (navigation, dialogs, toasts, the player's queue, downloads) is a set of calls
//   that the program binds to its interface context (ui/startup/Wiring.h, library_services).
//
// Thread safety: the struct is handed to pages on the interface thread; the jobs (the members that
// say so) run on worker threads and touch nothing but their arguments and the store.

#include "api/accounts/TvActions.h"
#include "api/accounts/TvTiles.h"
#include "api/innertube/Playlist.h"
#include "core/Clock.h"
#include "core/Observers.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "model/Items.h"
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/Store.h"
#include "ui/app/DialogHost.h"
#include "ui/app/Route.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/Worker.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui::library {

// What the library pages read of the settings, made from the snapshot each time they read it
// (library_settings_of, defined with the wiring in ui/startup/Wiring.cpp). The member initialisers
// are the defaults' values.
struct LibrarySettings {
  uint32_t grid_columns = 0;  // 0 = automatic
  bool history_enabled = true;
  FilterRules filters;  // hide_shorts and hide_watched_in_feed among them

  bool operator==(const LibrarySettings&) const = default;
};
LibrarySettings library_settings_of(const Settings& settings);

// The pages' two switches, each flipped in one update of the holder (its outcome returned).
Status toggle_history_enabled(SettingsHolder& settings);
Status toggle_hide_watched_in_feed(SettingsHolder& settings);

struct LibraryServices {
  Worker* worker = nullptr;
  Scheduler* ui = nullptr;
  Store* store = nullptr;
  SettingsHolder* settings = nullptr;
  const Clock* clock = &system_clock();

  // The device account is signed in (its refresh token is stored).
  std::function<bool()> signed_in;

  // The watch positions the cards show (interface thread): whether a video has one, forgetting one,
  // forgetting all.
  std::function<bool(const std::string& video_id)> watched;
  std::function<void(const std::string& video_id)> forget_progress;
  std::function<void()> forget_all_progress;
  // Merges the account's history into the local one, then reloads the watch positions.
  std::function<void()> reload_watch_progress;

  // Account jobs (worker threads).
  std::function<Result<auth::VideoPage>()> account_history;
  std::function<Result<auth::VideoPage>(std::string token)> account_history_more;
  std::function<Status(std::string video_id)> remove_from_account_history;
  std::function<Result<std::vector<PlaylistItem>>()> account_playlists;
  std::function<Result<PlaylistInfo>(std::string playlist_id)> playlist_page;
  std::function<Result<ItemPage>(std::string token, bool via_account)> playlist_more;
  std::function<auth::PlaylistRemoval(std::string playlist_id, std::vector<std::string> video_ids)>
      remove_from_account_playlist;
  // The subscriptions feed: the account's when `account`, else the followed channels refreshed.
  std::function<Result<FeedRefreshResult>(ProfileFilter channels, std::shared_ptr<FeedRefreshProgress> progress,
                                          bool account)>
      refresh_feed;
  // Mirrors a follow or unfollow on the signed-in account in the background (a toast on failure).
  std::function<void(std::string channel_id, bool follow)> mirror_subscription;
  // The cards' followed channels after the page changed one (interface thread).
  std::function<void(const std::string& channel_id, bool followed)> set_subscribed;

  // The shell (interface thread).
  // Opens the route; with Ctrl held (a Ctrl+click) in a background tab.
  std::function<void(const Route& route)> navigate;
  std::function<void(std::string message)> toast;
  std::function<void(AppDialog dialog)> open_dialog;
  // Opens a context menu at a point of the window.
  std::function<void(double x, double y, std::vector<ContextMenuItem> items)> open_menu;
  std::function<void()> request_device_sign_in;
  std::function<void(std::string link)> copy_link;
  // The one sentence shown for an error's text.
  std::function<std::string(std::string_view error_text)> friendly_error;
  // Hands the videos to the download list ("Download all").
  std::function<void(std::vector<VideoItem> videos)> download;
  // Makes the videos the player's queue, at `position`, and opens the Watch page of that video with
  // the list id ("local:<n>" for a local playlist; none for a shuffled one).
  std::function<void(std::vector<VideoItem> videos, size_t position, std::optional<std::string> list_id)> play;

  // Runs `job` on the worker and `apply` with its value on the interface thread while `life` lives;
  // `on_fault` instead when the job ended without a value ("worker thread panicked").
  template <typename Job, typename Apply>
  void run(const Lifetime& life, Job job, Apply apply, FaultHandler on_fault = {}) const {
    run_on_worker(*worker, *ui, life.weak(), std::move(job), std::move(apply), std::move(on_fault));
  }
  // A job whose answer matters after its page is gone too (a confirmed clear, a deletion).
  template <typename Job, typename Apply>
  void run_detached(Job job, Apply apply) const {
    static const Lifetime always;
    run(always, std::move(job), std::move(apply));
  }

  // Calls `on_change` on the interface thread, while `life` lives, after each store write that
  // changed one of `lists`.
  Observers<StoreChange>::Subscription watch_store(std::initializer_list<StoreList> lists, const Lifetime& life,
                                                   std::function<void()> on_change) const;
  // The same after each settings update that changed one of `fields`.
  Observers<SettingsChange>::Subscription watch_settings(std::vector<std::string_view> fields, const Lifetime& life,
                                                         std::function<void()> on_change) const;

  LibrarySettings current_settings() const { return library_settings_of(*settings->current()); }
};

}  // namespace kelvarin::ui::library
