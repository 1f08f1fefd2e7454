/*
 * Fills the structs of callbacks and references through which the pages, the Player, the downloads
 * and the shell reach the program's services. Filling them starts no request; the work happens
 * when a callback is called. The callbacks hold the services by reference, so the services and the
 * UiContext must outlive whoever keeps them, and they read the settings at the call, so a changed
 * language counts from the next request. A part fetched while a struct is filled must already be
 * in the context, whereas one fetched inside a callback may be added later. register_pages()
 * brings the page structs together, one fresh set for each page built.
 */
#include "ui/startup/Wiring.h"

#include "api/accounts/AccountSync.h"
#include "api/accounts/DeviceCode.h"
#include "api/accounts/TokenStore.h"
#include "api/accounts/TvActions.h"
#include "api/accounts/TvFeeds.h"
#include "api/innertube/Browse.h"
#include "api/innertube/ChannelFeed.h"
#include "api/innertube/Jobs.h"
#include "api/innertube/SignedIn.h"
#include "api/services/DeArrow.h"
#include "api/services/ServiceJobs.h"
#include "api/streams/StreamResolver.h"
#include "api/web/SessionCheck.h"
#include "api/web/SignedRequests.h"
#include "api/web/WebSession.h"
#include "app/AppServices.h"
#include "app/DownloadsWiring.h"
#include "core/Perf.h"
#include "downloads/ExternalPlayer.h"
#include "downloads/ToolFetch.h"
#include "downloads/ToolLocation.h"
#include "downloads/UpdateCheck.h"
#include "platform/Platform.h"
#include "player/mpv/MpvLibrary.h"
#include "recommend/Recommend.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "store/Feed.h"
#include "store/Store.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/PageObject.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardServices.h"
#include "ui/cards/Subscribe.h"
#include "ui/dialogs/UpdateDialog.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/kit/CardJobs.h"
#include "ui/kit/ContentFilter.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/SharedJobs.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/kit/Worker.h"
#include "ui/pages/channel/ChannelPage.h"
#include "ui/pages/channels/ChannelsPage.h"
#include "ui/pages/downloads/DownloadsPage.h"
#include "ui/pages/downloads/DownloadsUi.h"
#include "ui/pages/downloads/FolderPicker.h"
#include "ui/pages/history/HistoryPage.h"
#include "ui/pages/home/HomeCache.h"
#include "ui/pages/home/HomeFeed.h"
#include "ui/pages/home/HomePage.h"
#include "ui/pages/library/LibraryPage.h"
#include "ui/pages/playlist/PlaylistPage.h"
#include "ui/pages/search/SearchPage.h"
#include "ui/pages/shorts/ShortsFeed.h"
#include "ui/pages/shorts/ShortsPage.h"
#include "ui/pages/subscriptions/FeedPage.h"
#include "ui/pages/watch/WatchSettings.h"
#include "ui/player/PlayerEntity.h"
#include "ui/startup/Startup.h"
#include "ui/startup/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QWindow>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

namespace kelvarin::ui {

namespace {

// The language and region of the holder's current snapshot, as the InnerTube requests send them.
ContentLocale locale_of(const SettingsHolder& settings) { return content_locale_of(*settings.current()); }

}  // namespace

// Takes the default services and replaces two entries: the timer, and the step that changes the
// video of the watch page. ShellActions is looked up inside the callback because the Player is
// made before the shell; fetching it here would ask for a part that is not there yet.
player::PlayerServices player_services(UiContext& ui, std::shared_ptr<player::WatchProgressMap> progress) {
  player::PlayerServices s = player::default_player_services(ui.executor(), ui.streams(), ui.stream_proxy(), ui.store(),
                                                             ui.settings(), &ui.toasts(), std::move(progress));
  s.timer = &ui.scheduler();
  s.replace_watch_video = [&ui](const std::string& id) { ui.part<ShellActions>().replace_watch_video(id); };
  return s;
}

player::PreviewServices preview_services(UiContext& ui) {
  player::PreviewServices s =
      player::default_preview_services(ui.executor(), ui.scheduler(), ui.streams(), ui.stream_proxy(), [&ui] {
        // Looked up at each call, since the preview is made before the Player. The answer is true
        // only for a video that is really running: one that is loaded but paused, or that has
        // ended, gives false.
        const PlayerEntity& p = ui.part<PlayerEntity>();
        return p.has_video() && !p.paused() && !p.ended();
      });
  s.settings = &ui.settings();
  // Captures the kit's prefetch object itself and not the context, so the kit has to outlive the
  // preview that calls this.
  s.prefetch = [&prefetch = ui.kit().hover_prefetch()](const std::string& id) { prefetch.hovered(id); };
  return s;
}

// The jobs shared by several parts of the interface. Each entry makes a new job when called; the
// arguments are taken by value and moved on, so a job does not depend on the caller's strings. The
// store and the settings are held by reference and must outlive the returned struct.
SharedJobs program_shared_jobs(Store& store, const SettingsHolder& settings) {
  SharedJobs j;
  j.request_device_code = [] { return auth::job_request_device_code(); };
  j.poll_device_token = [](auth::DeviceCode code) { return auth::job_poll_device_token(std::move(code)); };
  j.sync_subscriptions = [&store] { return auth::job_tv_sync_subscriptions(store); };
  j.sync_history = [&store, &settings] { return auth::job_tv_sync_history(store, locale_of(settings)); };
  j.set_subscription = [](std::string id, bool follow) { return auth::job_tv_set_subscription(std::move(id), follow); };
  j.add_to_playlist = [](std::string playlist_id, std::string video_id) {
    return auth::job_tv_add_to_playlist(std::move(playlist_id), std::move(video_id));
  };
  j.account_playlists = [] { return auth::job_tv_account_playlists(); };
  j.browser_sign_in.find_browser = [] { return web::find_browser(); };
  // The proxy is read when the job is made: one changed afterwards counts from the next sign-in.
  // The cancel flag is shared with the caller, who can set it while the job runs.
  j.browser_sign_in.sign_in = [&settings](std::shared_ptr<std::atomic<bool>> cancel) {
    return web::job_browser_sign_in(std::move(cancel), settings.current()->proxy);
  };
  j.browser_sign_in.import_cookies = [](std::filesystem::path file) {
    return web::job_import_cookies(std::move(file));
  };
  j.resolve_url = [&settings](std::string address) { return resolve_url_job(locale_of(settings), std::move(address)); };
  j.suggestions = [&settings](std::string text) { return suggestions_job(std::move(text), *settings.current()); };
  return j;
}

// Returns a function and not the value, so that whoever keeps it sees the setting as it is at each
// check, without being told of changes.
std::function<bool()> check_updates_setting(const SettingsHolder& settings) {
  return [&settings] { return settings.current()->check_updates; };
}

UpdateFlow::Hooks program_update_hooks(const std::filesystem::path& data_dir) {
  UpdateFlow::Hooks hooks;
  hooks.fetch = [] { return fetch_latest_release(); };
  hooks.download = [](const SetupAsset& asset, const std::filesystem::path& folder, InstallerProgress& progress) {
    return download_installer(asset, folder, progress);
  };
  // An error means that the process could not be started. How the started installer ends is not
  // seen here, so a success says nothing about the installation.
  hooks.launch = [](const platform::SpawnOptions& options) -> Status {
    auto started = platform::spawn_process(options);
    if (!started.ok()) return std::move(started).error();
    return {};  // detached: it runs on without us
  };
  // Only the path is put together here: a data folder D gives D/update. Nothing is created until
  // the flow uses it.
  hooks.installer_folder = data_dir / "update";
  return hooks;
}

BrandingJobs program_branding_jobs() {
  BrandingJobs j;
  // The id is passed by value because the job may outlive the caller's string; the cache look-up
  // below ends within the call, so a view is enough there.
  j.lookup = [](std::string id) { return branding_job(std::move(id)); };
  j.cached = [](std::string_view id) { return branding_cache_get(id); };
  return j;
}

// Returns a function that leaves an already cached video alone and resolves any other. What
// resolve() returns is dropped, a failure included, so the caller cannot tell whether the cache
// was filled.
std::function<void(const std::string&)> stream_cache_filler(StreamResolver& streams) {
  return [&streams](const std::string& video_id) {
    if (!streams.cache_get(video_id)) (void)streams.resolve(video_id);
  };
}

ShellServices shell_services(app::AppServices& services) {
  ShellServices s;
  Store& store = services.store();
  SettingsHolder& settings = services.settings();
  // A failed read becomes an empty list: the search box then offers no earlier searches instead of
  // showing an error.
  s.match_search_history = [&store](std::string_view prefix, int64_t limit) {
    return store.match_search_history(prefix, limit).value_or(std::vector<std::string>{});
  };
  // The store logs a failed write; the box has nothing to show for it.
  s.add_search_history = [&store](std::string_view q) { (void)store.add_search_history(q); };
  s.remove_search_history = [&store](std::string_view q) { (void)store.remove_search_history(q); };
  s.settings = [&settings] { return shell_settings_of(*settings.current()); };
  // The value is flipped inside the update, on the record being written, and not computed from a
  // snapshot taken earlier. Two toggles in a row therefore bring back the first state. The inner
  // `s` is the settings record and hides the ShellServices of the same name.
  s.toggle_theater_mode = [&settings] {
    update_settings(settings, [](Settings& s) { s.theater_mode = !s.theater_mode; });
  };
  // Capped at 100, no lower bound; fmin also turns a NaN into 100 rather than storing it.
  s.save_volume = [&settings](double volume) {
    update_settings(settings, [volume](Settings& s) { s.volume = std::fmin(volume, 100.0); });
  };
  s.clear_device_sign_in = [] { auth::clear_auth_tokens(); };
  s.disconnect_browser_session = [] { web::disconnect_web_session(); };
  s.show_in_file_manager = [](const std::filesystem::path& file) { return platform::show_in_file_manager(file); };
  return s;
}

// Fetches the Player and the watch session at once, so both must be in the context before a watch
// page is built. The values are matched to the fields of WatchParts by position, so a change of
// the order there has to be repeated here.
watch::WatchParts watch_parts(UiContext& ui) {
  return {card_context(ui), ui.part<PlayerEntity>(), ui.part<WatchSession>(), ui.scheduler(), thread_worker()};
}

shorts::ShortsParts shorts_parts(UiContext& ui) {
  return {ui.part<ShellActions>(), ui.settings(),  ui.toasts(),    ui.part<PlayerEntity>(),
          ui.executor(),           ui.scheduler(), thread_worker()};
}

// What a watch page asks of the network, the store and the shell. The requests that depend on the
// language look it up when they are made, so a page that stays open follows a change of language
// with its next comments or related videos.
watch::WatchJobs watch_jobs(UiContext& ui) {
  watch::WatchJobs j;
  const SettingsHolder& settings = ui.settings();
  j.watch_next = [&settings](std::string id, std::optional<std::string> playlist_id) {
    return watch_next_job(locale_of(settings), std::move(id), std::move(playlist_id));
  };
  j.related_page = [&settings](std::string token) {
    return next_continuation_job(locale_of(settings), std::move(token));
  };
  j.comments = [&settings](std::string token) { return comments_job(locale_of(settings), std::move(token)); };
  j.live_chat = [&settings](std::string continuation) {
    return live_chat_job(locale_of(settings), std::move(continuation));
  };
  // These three need neither the language nor any other setting, so the functions are assigned as
  // they are, without a lambda around them.
  j.votes = dislike_votes_job;
  j.rate = auth::job_tv_rate_video;
  j.send_chat = auth::job_send_live_chat;
  j.prefetch_streams = [&streams = ui.streams()](std::string id) { streams.prefetch(id); };
  Store& store = ui.store();
  j.record_history = [&store](const VideoItem& v) { (void)store.record_history(v); };  // a failure is logged
  j.navigate = [&ui](const Route& r) { ui.part<ShellActions>().navigate_to(r); };
  // Asks the account at each call, so signing in or out while the page is open shows in the next
  // answer.
  j.signed_in = [&account = ui.account()] { return account.signed_in(); };
  return j;
}

namespace {

// Wraps each video as a general feed item, in the same order, and carries the continuation over.
// The page is taken by value and emptied, which avoids copying the videos; an empty page gives no
// items but keeps its continuation.
ItemPage video_page(auth::VideoPage page) {
  ItemPage out;
  out.items.reserve(page.videos.size());
  for (auto& v : page.videos) out.items.emplace_back(std::move(v));
  out.continuation = std::move(page.continuation);
  return out;
}

// Lets the account's feeds stand beside the browser session's in HomeFeedSources: an error goes
// through unchanged, and a page is converted by video_page().
Result<ItemPage> item_page(Result<auth::VideoPage> page) {
  if (!page) return page.error();
  return video_page(std::move(page).value());
}

}  // namespace

// The sources a home feed is built from: the browser session, the signed-in account, and the local
// store with its channel feeds. The choice between them is left to build_home_feed(); this
// function only connects them. The three references are kept by the callbacks and must stay valid
// for as long as a build may run.
home::HomeFeedSources home_feed_sources(Store& store, const SettingsHolder& settings,
                                        const SignedInServices& sign_ins) {
  home::HomeFeedSources s;
  s.has_web_session = [&sign_ins] { return sign_ins.session_connected(); };
  s.is_signed_in = [&sign_ins] { return sign_ins.account_signed_in(); };
  s.web_home_feed = [] { return web::web_home_feed(); };
  s.web_home_feed_continuation = [](std::string_view token) { return web::web_home_feed_continuation(token); };
  s.tv_home_feed = [] { return item_page(auth::tv_home_feed()); };
  s.tv_subscriptions_feed = [] { return item_page(auth::tv_subscriptions_feed()); };
  s.tv_browse_continuation = [](std::string_view token) { return item_page(auth::tv_browse_continuation(token)); };
  s.recommendations_ready = [&store, &settings] { return recommendations_ready(store, *settings.current()); };
  s.build_recommendations = [&store, &settings] { return kelvarin::build_recommendations(store, locale_of(settings)); };
  s.has_subscriptions = [&store] { return store.has_subscriptions(); };
  s.load_cached_feed = [&store] {
    return list_or_report("load_cached_feed", kelvarin::load_cached_feed(store, std::nullopt));
  };
  s.refresh_channel_feeds = [&store, &settings] {
    // The refresh wants a progress object, but no one else holds this one, so the home page shows
    // no progress for it.
    auto progress = std::make_shared<FeedRefreshProgress>();
    Result<FeedRefreshResult> result =
        refresh_subscription_feed(store, std::nullopt, progress, channel_uploads_fetch(store, locale_of(settings)),
                                  feed_flags_of(*settings.current()));
    // A failed refresh gives an empty list, the same as a refresh that found no videos, so that
    // the feed can still be built from the other sources.
    return result ? std::move(result->items) : FeedVideos{};
  };
  s.browse_items = [&settings](std::string_view id) { return kelvarin::browse_items(locale_of(settings), id); };
  // Blocks the thread that builds the feed. The build therefore belongs on a worker; on the UI
  // thread it would freeze the windows for the whole wait.
  s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return s;
}

// ShellActions is asked for with part_if_any(), so a home page can also be built in a context that
// has no shell. The card services are required and must be there.
HomeParts home_parts(UiContext& ui) {
  return {ui.part<CardServices>(),        ui.store(),      ui.settings(), ui.sign_ins(), ui.executor(),
          ui.part_if_any<ShellActions>(), ui.kit().scale()};
}

home::HomeServices home_services(UiContext& ui) {
  home::HomeServices s;
  s.worker = &thread_worker();
  s.executor = &ui.executor();
  // The run state belongs to the session and not to the page, so a home page built later goes on
  // with the same state as the one before it.
  home::HomeRunState& run = ui.part<home::HomeRunState>();
  // The sources are put together anew for each build. `shown` is captured by value, so the
  // callback does not reach back into the run state when it is called, possibly on another thread.
  s.build_feed = [&store = ui.store(), &settings = ui.settings(), &sign_ins = ui.sign_ins(),
                  shown = run.shown](int64_t category) {
    home::HomeFeedSources sources = home_feed_sources(store, settings, sign_ins);
    sources.shown = shown;
    return home::build_home_feed(category, sources);
  };
  s.next_page = [&settings = ui.settings()](std::string token) {
    return browse_feed_job(locale_of(settings), 0, std::move(token)).result;
  };
  s.cache = home::home_cache_store(ui.store(), run.cache_read, ui.sign_ins());
  s.mark = [](std::string_view label) { perf_mark(label); };
  return s;
}

namespace {

// Every watch position the cards show is forgotten (the watch history was cleared).
void forget_all_watch_progress(CardServices& cards) {
  // Without a progress map there is nothing to forget and no change is announced. Otherwise the
  // map is emptied before the notification, so that cards drawn because of it no longer find a
  // position.
  if (!cards.watch_progress()) return;
  cards.watch_progress()->replace_all({});
  cards.watch_progress_changed();
}

}  // namespace

// One set of services for six routes: the history, the playlists, both kinds of single playlist,
// the subscriptions and the channels. A change to an entry here can affect each of these pages.
// The struct is filled anew for every page built.
library::LibraryServices library_services(UiContext& ui) {
  library::LibraryServices s;
  s.worker = &thread_worker();
  s.ui = &ui.scheduler();
  s.store = &ui.store();
  s.settings = &ui.settings();
  s.signed_in = [&account = ui.account()] { return account.signed_in(); };

  // Fetched once and captured by reference in the callbacks below, so the card services must exist
  // before such a page is built and must outlive it. ShellActions, in contrast, is looked up at
  // each call.
  CardServices& cards = ui.part<CardServices>();
  // A video counts as watched as soon as the cards have a position for it. How far it was played
  // is not looked at, so one that was only begun counts as well.
  s.watched = [&cards](const std::string& id) { return cards.progress(id).has_value(); };
  // Removes the position from the map the cards draw from and then tells them; in the other order
  // they could draw the old position again. No store call is made here, so deleting the history
  // entry itself is up to the caller.
  s.forget_progress = [&cards](const std::string& id) {
    if (!cards.watch_progress()) return;
    cards.watch_progress()->remove(id);
    cards.watch_progress_changed();
  };
  s.forget_all_progress = [&cards] { forget_all_watch_progress(cards); };
  s.set_subscribed = [&cards](const std::string& id, bool followed) { cards.set_subscribed(id, followed); };
  s.reload_watch_progress = [&ui] { ui.part<ShellActions>().reload_watch_progress(); };

  s.account_history = [] { return auth::job_tv_history_feed(); };
  s.account_history_more = [](std::string token) { return auth::job_tv_browse_continuation(std::move(token)); };
  s.remove_from_account_history = [](std::string id) { return auth::job_remove_from_watch_history(std::move(id)); };
  s.account_playlists = [] { return auth::job_tv_account_playlists(); };
  const SettingsHolder& settings = ui.settings();
  s.playlist_page = [&settings](std::string id) { return playlist_page_job(locale_of(settings), std::move(id)); };
  s.playlist_more = [&settings](std::string token, bool via_account) {
    return auth::job_playlist_continuation(locale_of(settings), std::move(token), via_account);
  };
  s.remove_from_account_playlist = [](std::string id, std::vector<std::string> videos) {
    return auth::job_tv_remove_from_playlist(std::move(id), std::move(videos));
  };
  // The language and the feed flags are read when the job is made, so a setting changed during a
  // refresh counts from the next one. The progress object comes from the caller, who can read it
  // while the refresh runs.
  s.refresh_feed = [&store = ui.store(), &settings = ui.settings()](
                       ProfileFilter channels, std::shared_ptr<FeedRefreshProgress> progress, bool account) {
    return auth::job_tv_subscriptions_feed(store, locale_of(settings), feed_flags_of(*settings.current()),
                                           std::move(channels), std::move(progress), account);
  };
  s.mirror_subscription = [&ui](std::string id, bool follow) {
    toggle_subscription(card_context(ui), std::move(id), follow);
  };

  s.navigate = [&ui](const Route& r) { ui.part<ShellActions>().navigate_to(r); };
  s.toast = [&ui](std::string message) { ui.toasts().show_toast(std::move(message), {}); };
  s.open_dialog = [&ui](AppDialog dialog) { ui.part<ShellActions>().open_dialog(std::move(dialog)); };
  s.open_menu = [&ui](double x, double y, std::vector<ContextMenuItem> items) {
    ui.menu().open(x, y, std::move(items));
  };
  s.request_device_sign_in = [&ui] { ui.part<ShellActions>().request_device_sign_in(); };
  s.copy_link = [&ui](std::string link) { copy_link_to_clipboard(ui.toasts(), link); };
  s.friendly_error = [](std::string_view text) { return friendly_error_text(text); };
  // Goes through the menu hooks, as the cards' menus do. They lead to DownloadsUi once
  // install_download_menu_hooks() has filled them, so that has to come before the first download
  // is asked for.
  s.download = [&ui](std::vector<VideoItem> videos) { request_downloads(ui.part<MenuHooks>(), videos); };
  s.play = [&ui](std::vector<VideoItem> videos, size_t position, std::optional<std::string> list_id) {
    // A position outside the list does nothing: with three videos, 0 to 2 play and 3 is ignored.
    // An empty list is refused by the same test, before the element is read below.
    if (position >= videos.size()) return;
    // The id is copied before the list is moved into the queue, because the list may not be read
    // after that. The queue is replaced before the navigation, so the watch page opens over a
    // Player that already has it.
    const std::string id = videos[position].id;
    ui.part<PlayerEntity>().player().replace_queue(std::move(videos), position);
    ui.part<ShellActions>().navigate_to(route::Watch{id, std::move(list_id), std::nullopt});
  };
  return s;
}

// The callbacks pass on only the `result` of what the search functions return. The language is
// read for each request, so a further page loaded after a change of language is asked for in the
// new one.
search::SearchJobs search_jobs(UiContext& ui) {
  search::SearchJobs j;
  j.worker = &thread_worker();
  j.executor = &ui.executor();
  const SettingsHolder& settings = ui.settings();
  j.search = [&settings](std::string query, SearchFilters filters) {
    return search_job(locale_of(settings), 0, std::move(query), filters).result;
  };
  j.next_page = [&settings](std::string token) {
    return search_continuation_job(locale_of(settings), 0, std::move(token)).result;
  };
  return j;
}

channel::ChannelJobs channel_jobs(UiContext& ui) {
  channel::ChannelJobs j;
  j.worker = &thread_worker();
  j.executor = &ui.executor();
  // The same holder as `settings` further down, here as a read-only view for the language of the
  // requests.
  const SettingsHolder& locale_settings = ui.settings();
  j.first_page = [&locale_settings](std::string id) {
    return channel_videos_job(locale_of(locale_settings), 0, std::move(id)).result;
  };
  j.tab = [&locale_settings](std::string id, std::optional<std::string> params) {
    return channel_page_job(locale_of(locale_settings), 0, std::move(id), std::move(params)).result;
  };
  j.search = [&locale_settings](std::string id, std::string query) {
    return channel_search_job(locale_of(locale_settings), 0, std::move(id), std::move(query)).result;
  };
  j.next_page = [&locale_settings](std::string token) {
    return browse_continuation_job(locale_of(locale_settings), 0, std::move(token)).result;
  };
  Store& store = ui.store();
  j.is_subscribed = [&store](const std::string& id) { return store.is_subscribed(id); };
  // A failed write is logged; the page shows the channel all the same.
  j.update_subscription = [&store](const ChannelItem& c) { (void)store.upsert_subscription(c.id, c.name, c.avatar); };
  SettingsHolder& settings = ui.settings();
  // Hands out the whole current snapshot. It stays as it is while the page holds it, even when the
  // settings change meanwhile; the page has to call again to see new values.
  j.settings = [&settings] { return settings.current(); };
  return j;
}

prefs::SettingsParts settings_parts(UiContext& ui) {
  return {ui.settings(), ui.toasts(), ui.part<ShellActions>(), ui.executor()};
}

// Everything the settings page can start or ask. The card services and the update flow are fetched
// while the struct is filled, so both must be in the context before the page is built; the shell
// and the downloads are looked up only when a button needs them.
prefs::SettingsJobs settings_jobs(UiContext& ui) {
  prefs::SettingsJobs j;
  j.worker = &thread_worker();
  // The configured path is read at the call, so a path entered a moment ago is already used in the
  // next detection.
  j.detect_tools = [&ui] { return kelvarin::detect_tools(ui.tools(), ui.settings().current()->ytdlp_path); };
  j.detect_player = []() -> std::optional<std::string> {
    auto player = detect_players();
    return player ? std::optional<std::string>(player->name) : std::nullopt;
  };
  j.device_account = [&device = ui.account()]() -> std::optional<std::string> {
    auto account = device.account();
    // Both conditions are needed: an account that is still known but no longer signed in gives no
    // name, and the page then shows it as not connected.
    return account && device.signed_in() ? std::optional<std::string>(account->name) : std::nullopt;
  };
  j.browser_account = [] { return web::web_session_account(); };

  prefs::DataJobs& d = j.data;
  d.store = &ui.store();
  d.data_dir = ui.store().path().parent_path();  // the library file lies in the data folder
  d.reload_watch_progress = [&ui] { ui.part<ShellActions>().reload_watch_progress(); };
  d.forget_all_progress = [&cards = ui.part<CardServices>()] { forget_all_watch_progress(cards); };
  // An imported backup's settings reach the look, the language, the Player and the pages through the
  // settings' change notifications, as every other change does: nothing to add here.
  d.fetch_ytdlp = [&ui] { ui.part<downloads::DownloadsUi>().starter().start_fetch(DownloadTool::Ytdlp); };
  d.fetch_ffmpeg = [&ui] { ui.part<downloads::DownloadsUi>().starter().start_fetch(DownloadTool::Ffmpeg); };
  // Reads the counter that the downloads' set_fetch_progress port writes, so the page shows the
  // progress of a fetch no matter where it was started.
  d.ytdlp_fetch_progress = [] { return ytdlp_fetch_progress().load(); };
  d.ffmpeg_fetch_progress = [] { return ffmpeg_fetch_progress().load(); };
  // A fetch that ended, whatever its outcome, sends the page to look for the tools again.
  j.watch_tool_fetches = [&ui](std::function<void()> ended) {
    return ui.part<downloads::DownloadsUi>().starter().observe(
        [ended = std::move(ended)](const ToolFetchChange& change) {
          if (!change.running) ended();
        });
  };
  d.export_folder = [] {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QByteArray utf8 = documents.toUtf8();
    std::error_code error;
    const auto folder = platform::path_from_utf8(std::string_view(utf8.constData(), utf8.size()));
    // The error-code form of is_directory() returns false for a missing or unreadable folder
    // instead of throwing. Qt gives an empty string when it knows no documents folder. In each of
    // these cases the export falls back to the temporary folder.
    return !documents.isEmpty() && std::filesystem::is_directory(folder, error)
               ? folder
               : std::filesystem::temp_directory_path();
  };
  j.sponsorblock_stats = [](std::string server, std::string user_id) {
    return sponsorblock_user_job(std::move(server), std::move(user_id));
  };
  j.update_ytdlp = [&ui] { return run_ytdlp_update(ui.tools(), ui.settings().current()->ytdlp_path); };
  j.clear_stream_cache = [&streams = ui.streams()] { streams.clear(); };
  j.player_engine = [] { return static_cast<bool>(player::mpv_library()); };
  j.copy_text = [](const std::string& text) {
    // The text is passed with its length, so the conversion does not depend on a terminating zero.
    // Without a clipboard the call does nothing.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
      clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  // The status is captured by reference in the callbacks below, and the end of a subscription
  // reaches back to it, so it must outlive the page and every handle the page holds.
  UpdateStatus& updates = ui.part<UpdateFlow>().status();
  j.update_state = [&updates] { return updates.state(); };
  j.check_updates = [&ui] { ui.part<UpdateFlow>().check(true); };
  // What a changed setting changes (the look, the language, the Player, the pages) follows the
  // settings' change notifications, whoever wrote it: the page adds nothing.
  j.watch_updates = [&updates](std::function<void()> changed) -> std::shared_ptr<void> {
    const uint64_t id = updates.subscribe(std::move(changed));
    // A handle whose only content is its deleter: the deleter runs when the last copy is dropped,
    // although the pointer is null, and ends the subscription. The caller must keep the handle for
    // as long as it wants the calls, and must not test it, because it compares equal to null even
    // while it is active.
    return {nullptr, [&updates, id](void*) { updates.unsubscribe(id); }};
  };
  return j;
}

downloads::DownloadsUi::Parts downloads_ui_parts(UiContext& ui) {
  // The shell is looked up when a file is to be shown, because the downloads are made before it.
  return {ui.settings(), ui.executor(), thread_worker(), ui.toasts(),
          [&ui](const std::filesystem::path& file) { ui.part<ShellActions>().show_in_folder(file); }};
}

downloads::DownloadsPage::Parts downloads_page_parts(UiContext& ui) {
  return {ui.part<downloads::DownloadsUi>(), ui.executor(), ui.scheduler(), ui.part<ShellActions>()};
}

std::unique_ptr<downloads::DownloadsUi> make_downloads_ui(UiContext& ui, app::AppServices& services,
                                                          std::function<QQuickWindow*()> window) {
  // The window comes as a function because the downloads are made before the main window is
  // opened; it is asked for each time the folder picker opens, so the picker gets the window of
  // that moment.
  downloads::DownloadsUi::Ports ports;
  ports.pick_folder = [window = std::move(window)](const std::optional<std::filesystem::path>& start,
                                                   downloads::FolderChosen chosen) {
    downloads::pick_download_folder(window(), start, std::move(chosen));
  };
  // Anything other than Ytdlp is treated as ffmpeg, here and in the progress port below. A third
  // tool would need its own case in both, or it would fetch ffmpeg and move its counter.
  ports.fetch_tool = [&settings = services.settings(), &tools = services.tools()](DownloadTool tool) {
    return tool == DownloadTool::Ytdlp ? fetch_ytdlp(tools, settings.current()->ytdlp_path) : fetch_ffmpeg(tools);
  };
  ports.set_fetch_progress = [](DownloadTool tool, int32_t value) {
    (tool == DownloadTool::Ytdlp ? ytdlp_fetch_progress() : ffmpeg_fetch_progress()).store(value);
  };
  ports.players = app::program_external_player_services(services.data_dir(), services.streams(),
                                                        services.stream_proxy(), services.settings());
  return std::make_unique<downloads::DownloadsUi>(downloads_ui_parts(ui), services.downloads(), std::move(ports));
}

// Connects the menus to the downloads. The hooks keep a reference to `d`, so they may be called
// only while it lives.
void install_download_menu_hooks(MenuHooks& hooks, downloads::DownloadsUi& d) {
  hooks.start_download = [&d](const VideoItem& video, const std::optional<std::string>& format) {
    d.start_download(video, format);
  };
  hooks.start_batch_download = [&d](std::vector<VideoItem> videos) { d.start_batch_download(std::move(videos)); };
  hooks.open_in_external_player = [&d](const std::string& id, double start) { d.open_in_external_player(id, start); };
}

// The services of the Shorts page in two layers: `sources` says where the videos come from, and
// the `feed` callback hands all of them to load_shorts_feed(), which does the choosing.
shorts::ShortsServices shorts_services(UiContext& ui) {
  shorts::ShortsFeedSources sources;
  Store& store = ui.store();
  sources.recent_history = [&store](uint64_t limit) {
    std::vector<VideoItem> videos;
    // value_or() returns the list by value, so it lives for the whole loop and the videos can be
    // moved out of it. A failed read gives no videos, just as an empty history does.
    for (HistoryEntry& e : store.list_history("", limit).value_or(std::vector<HistoryEntry>{}))
      videos.push_back(std::move(e.video));
    return videos;
  };
  SettingsHolder& settings = ui.settings();
  sources.start_sequence = [&settings](std::optional<std::string> seed) {
    // The view points into `seed`, which lives until the call below has returned. Without a seed
    // it stays empty, and the sequence is asked for without a starting video.
    std::optional<std::string_view> from;
    if (seed) from = *seed;
    return fetch_shorts_sequence(locale_of(settings), std::nullopt, from);
  };
  sources.cached_feed = [&store] { return load_cached_feed(store, std::nullopt).value_or(CachedFeed{}).items; };
  sources.search_shorts = [&settings] {
    SearchFilters filters;
    filters.kind = 1;      // videos
    filters.duration = 1;  // under 4 minutes
    return innertube_search(locale_of(settings), "#shorts", filters);
  };

  shorts::ShortsServices s;
  s.worker = &thread_worker();
  s.executor = &ui.executor();
  s.clock = &system_clock();
  s.settings = [&settings] { return shorts::shorts_settings_of(*settings.current()); };
  // Copies the sources into the callback, because the local variable ends with this function. The
  // store and the settings inside them are still held by reference.
  s.feed = [sources](std::optional<std::string> seed) { return shorts::load_shorts_feed(std::move(seed), sources); };
  s.more = [&settings](std::string token, bool from_sequence) {
    return shorts_more_job(locale_of(settings), std::move(token), from_sequence);
  };
  s.details = [&settings](std::string id) { return shorts_watch_next_job(locale_of(settings), std::move(id)); };
  s.votes = [](std::string id) { return dislike_votes_job(std::move(id)); };
  s.comments = [&settings](std::string token) { return comments_job(locale_of(settings), std::move(token)); };
  s.record_history = [&store](const VideoItem& v) { (void)store.record_history(v); };  // a failure is logged
  s.prefetch_streams = [&streams = ui.streams()](std::string id) { streams.prefetch(id); };
  return s;
}

// Registers a builder for each route; the pages themselves are made later, when a route is opened.
// Each builder takes its own alternative out of the route with std::get, which throws on a
// mismatch, so a kind must be paired with the route type that belongs to it.
void register_pages(PageFactory& pages, UiContext& ui) {
  // Home and Explore share this builder. The route is handed to the page, which is how it can tell
  // the two apart.
  const PageBuilder home = [&ui](const Route& r) {
    return std::make_unique<HomePage>(r, home_parts(ui), home_services(ui));
  };
  pages.add(RouteKind::Home, home);
  pages.add(RouteKind::Explore, home);
  pages.add(RouteKind::Watch, [&ui](const Route& r) {
    return std::make_unique<watch::WatchPage>(std::get<route::Watch>(r), watch_parts(ui), watch_jobs(ui));
  });
  pages.add(RouteKind::History,
            [&ui](const Route&) { return std::make_unique<history::HistoryPage>(library_services(ui)); });
  pages.add(RouteKind::Playlists,
            [&ui](const Route&) { return std::make_unique<library::LibraryPage>(library_services(ui)); });
  // A local playlist and one from YouTube open the same page; only the source differs, and with it
  // the way the page reads and changes the list.
  pages.add(RouteKind::LocalPlaylist, [&ui](const Route& r) {
    return std::make_unique<playlist::PlaylistPage>(playlist::LocalSource{std::get<route::LocalPlaylist>(r).id},
                                                    library_services(ui));
  });
  pages.add(RouteKind::Playlist, [&ui](const Route& r) {
    return std::make_unique<playlist::PlaylistPage>(playlist::YouTubeSource{std::get<route::Playlist>(r).id},
                                                    library_services(ui));
  });
  pages.add(RouteKind::Subscriptions,
            [&ui](const Route&) { return std::make_unique<feed::FeedPage>(library_services(ui)); });
  pages.add(RouteKind::Channels,
            [&ui](const Route&) { return std::make_unique<channels::ChannelsPage>(library_services(ui)); });
  pages.add(RouteKind::Search, [&ui](const Route& r) {
    return std::make_unique<SearchPage>(std::get<route::Search>(r), ui.part<CardServices>(), search_jobs(ui));
  });
  pages.add(RouteKind::Channel, [&ui](const Route& r) {
    return std::make_unique<ChannelPage>(std::get<route::Channel>(r), card_context(ui), channel_jobs(ui));
  });
  pages.add(RouteKind::Settings, [&ui](const Route&) {
    return std::make_unique<prefs::SettingsPage>(settings_parts(ui), settings_jobs(ui));
  });
  pages.add(RouteKind::Downloads,
            [&ui](const Route&) { return std::make_unique<downloads::DownloadsPage>(downloads_page_parts(ui)); });
  pages.add(RouteKind::Shorts, [&ui](const Route& r) {
    return std::make_unique<shorts::ShortsPage>(std::get<route::Shorts>(r).video_id, shorts_parts(ui),
                                                shorts_services(ui));
  });
  // Has to stay after the last add(): a route kind without a builder is then noticed at start-up
  // and not when someone first opens it.
  pages.require_every_kind();
}

// ---------------------------------------------------------------------------------------------
// What the pages read of the settings: the one place below the settings page that knows the record's
// fields, so that the pages' own files need only their small structs.

ShellSettings shell_settings_of(const Settings& s) {
  // Matched to the fields by position. Swapping two values of the same type would still compile
  // and exchange the settings silently, so a new field must be added at the same place here and in
  // the struct.
  return {s.start_page, s.seek_step, s.shorts_in_player, s.background_play, s.hide_shorts, s.hide_explore};
}

// Returns a copy, because the snapshot it is read from may be released as soon as this function
// returns.
std::string download_dir_setting(const SettingsHolder& settings) { return settings.current()->download_dir; }

library::LibrarySettings library::library_settings_of(const Settings& s) {
  return {s.grid_columns, s.history_enabled, filter_rules_of(s)};
}

// Hands the status of the write back, so the caller can report a failure. The switch is flipped
// inside the update, on the record that is being written.
Status library::toggle_history_enabled(SettingsHolder& settings) {
  return settings.update([](Settings& s) { s.history_enabled = !s.history_enabled; });
}

Status library::toggle_hide_watched_in_feed(SettingsHolder& settings) {
  return settings.update([](Settings& s) { s.hide_watched_in_feed = !s.hide_watched_in_feed; });
}

// Filled by position as well: the seventh value, `ryd`, must stay last, in step with the struct.
watch::WatchSettings watch::watch_settings_of(const Settings& s) {
  return {s.autoplay_next,
          s.exit_fullscreen_at_end,
          s.dearrow_titles,
          s.hide_view_counts,
          s.hide_chapters,
          s.hide_comments,
          s.ryd};
}

// Returns nothing, unlike the toggles of the library above: a caller that needs the new value has
// to read the settings again.
void watch::toggle_autoplay_next(SettingsHolder& settings) {
  update_settings(settings, [](Settings& s) { s.autoplay_next = !s.autoplay_next; });
}

// Filled by name, so the order of the fields does not matter here. `ryd` is the same setting the
// watch page reads, so one switch acts on both pages, while the values with `shorts_` in their
// name are read for this page alone.
shorts::ShortsSettings shorts::shorts_settings_of(const Settings& s) {
  ShortsSettings out;
  out.autoadvance = s.shorts_autoadvance;
  out.ryd = s.ryd;
  out.loop_video = s.loop_video;
  out.youtube_layout = s.shorts_yt_layout;
  out.edge_navigation = s.shorts_edge_nav;
  out.show_subscribe = s.shorts_show_subscribe;
  out.show_dislike = s.shorts_show_dislike;
  out.filters = filter_rules_of(s);
  return out;
}

}  // namespace kelvarin::ui
