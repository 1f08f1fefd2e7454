/*
 * Builds the tables of callbacks through which the player, the shell and the pages reach the
 * store, the settings, the accounts and the network jobs, and registers the page builders. Many
 * callbacks capture the interface context, the store or the settings by reference, so these must
 * outlive the tables and the page factory that hold them.
 */
#include "ui/app/startup/Wiring.h"

#include "api/accounts/TokenStore.h"
#include "api/accounts/TvActions.h"
#include "api/innertube/Jobs.h"
#include "api/services/ServiceJobs.h"
#include "api/streams/StreamResolver.h"
#include "api/web/WebSession.h"
#include "app/AppServices.h"
#include "core/Perf.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/PageObject.h"
#include "ui/app/ShellActions.h"
#include "ui/mod/Toasts.h"
#include "ui/mod/UiContext.h"
#include "ui/mod/UiKit.h"
#include "ui/mod/Worker.h"
#include "ui/pages/home/HomeCache.h"
#include "ui/pages/home/HomeFeed.h"
#include "ui/pages/home/HomePage.h"
#include "ui/player/PlayerEntity.h"

namespace kelvarin::ui {

player::PlayerServices player_services(UiContext& ui, std::shared_ptr<player::WatchProgressMap> progress) {
  player::PlayerServices s = player::default_player_services(ui.executor(), &ui.toasts(), std::move(progress));
  // The shell is looked up when the callback runs, not while the table is built.
  s.replace_watch_video = [&ui](const std::string& id) { ui.shell().replace_watch_video(id); };
  return s;
}

player::PreviewServices preview_services(UiContext& ui) {
  // Reads the player anew at each call: true only while it has a video that is neither paused nor
  // ended.
  return player::default_preview_services(ui.executor(), ui.scheduler(), [&ui] {
    const PlayerEntity& p = ui.player();
    return p.has_video() && !p.paused() && !p.ended();
  });
}

ShellServices shell_services(app::AppServices& services) {
  ShellServices s;
  Store& store = services.store();
  SettingsHolder& settings = services.settings();
  s.match_search_history = [&store](std::string_view prefix, int64_t limit) {
    // A failed lookup looks the same as no match: an empty list.
    return store.match_search_history(prefix, limit).value_or(std::vector<std::string>{});
  };
  // The store logs a failed write; the box has nothing to show for it.
  s.add_search_history = [&store](std::string_view q) { (void)store.add_search_history(q); };
  s.remove_search_history = [&store](std::string_view q) { (void)store.remove_search_history(q); };
  s.settings = [&settings] { return settings.current(); };
  // The flip happens inside the update, on the value being changed, rather than on a copy read
  // earlier.
  s.toggle_theater_mode = [&settings] { (void)settings.update([](Settings& v) { v.theater_mode = !v.theater_mode; }); };
  // Only the top is capped: 130 is stored as 100, while 40 is stored as it is.
  s.save_volume = [&settings](double volume) {
    (void)settings.update([volume](Settings& v) { v.volume = std::min(volume, 100.0); });
  };
  s.clear_device_sign_in = [] { auth::clear_auth_tokens(); };
  s.disconnect_browser_session = [] { web::disconnect_web_session(); };
  s.show_in_file_manager = [](const std::filesystem::path& file) { return platform::show_in_file_manager(file); };
  return s;
}

watch::WatchJobs watch_jobs(UiContext& ui) {
  watch::WatchJobs j;
  j.watch_next = watch_next_job;
  j.related_page = next_continuation_job;
  j.comments = comments_job;
  j.live_chat = live_chat_job;
  j.votes = dislike_votes_job;
  j.rate = auth::job_tv_rate_video;
  j.send_chat = auth::job_send_live_chat;
  j.prefetch_streams = [](std::string id) { kelvarin::prefetch_streams(id); };
  Store& store = ui.store();
  j.record_history = [&store](const VideoItem& v) { (void)store.record_history(v); };  // a failure is logged
  // Goes through the shell, so a Ctrl+click on the page opens a background tab here too.
  j.navigate = [&ui](const Route& r) { ui.shell().navigate_to(r); };
  // Asked at each call, so a sign-in or sign-out after the page was made counts.
  j.signed_in = [] { return auth::device_signed_in(); };
  return j;
}

home::HomeServices home_services(UiContext& ui) {
  home::HomeServices s;
  // The worker and the executor are handed over by address, so both must outlive the page that
  // uses them.
  s.worker = &thread_worker();
  s.executor = &ui.executor();
  s.build_feed = [](int64_t category) { return home::build_home_feed(category); };
  s.next_page = [](std::string token) { return browse_feed_job(0, std::move(token)).result; };
  s.cache = home::home_cache_store();
  s.mark = [](std::string_view label) { perf_mark(label); };
  return s;
}

void register_pages(PageFactory& pages, UiContext& ui) {
  // Home and Explore share this builder; the route handed to the page is what tells them apart.
  // Each page gets a service table of its own.
  const PageBuilder home = [&ui](const Route& r) { return std::make_unique<HomePage>(r, ui, home_services(ui)); };
  pages.add(RouteKind::Home, home);
  pages.add(RouteKind::Explore, home);
  pages.add(RouteKind::Watch, [&ui](const Route& r) {
    // std::get throws when the route holds another alternative, so this builder fits the Watch
    // kind alone.
    return std::make_unique<watch::WatchPage>(std::get<route::Watch>(r), ui, watch_jobs(ui));
  });
}

}  // namespace kelvarin::ui
