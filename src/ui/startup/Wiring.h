#pragma once
// The interface's parts bound to the running program: what the interface session builds its context
// from, and the pages of the program's routes. Every function here joins one part of the interface
// to the program's real services; the parts themselves take what they need in their constructors,
// and tests give them fakes instead.
//
// Adding a page: its folder under ui/pages/, and one line in register_pages() (Wiring.cpp):
//
//   pages.add(RouteKind::Search, [&ui](const Route& r) {
//     return std::make_unique<SearchPage>(std::get<route::Search>(r), ui.part<CardServices>(), search_jobs(ui));
//   });
//
// with the page's outside work (the jobs a test replaces) bound beside it in this file.
//
// Thread safety: UI thread only.

#include "player/controller/Player.h"
#include "player/preview/Preview.h"
#include "ui/cards/CardServices.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/pages/channel/ChannelModel.h"
#include "ui/pages/downloads/DownloadsPage.h"
#include "ui/pages/downloads/DownloadsUi.h"
#include "ui/pages/home/HomeFeed.h"
#include "ui/pages/home/HomeModel.h"
#include "ui/pages/home/HomePage.h"
#include "ui/pages/library/LibraryServices.h"
#include "ui/pages/search/SearchModel.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/pages/shorts/ShortsModel.h"
#include "ui/pages/shorts/ShortsPage.h"
#include "ui/pages/watch/WatchPage.h"
#include "ui/shell/AppShell.h"

#include <functional>
#include <memory>

class QQuickWindow;

namespace kelvarin::app {
class AppServices;
}

namespace kelvarin::player {
class WatchProgressMap;
}

namespace kelvarin::ui {

struct MenuHooks;
struct SharedJobs;
class PageFactory;
class UiContext;
class UiKit;

// The Player's services: the program's engine, streams, history and reports, results on the kit's
// executor, toasts in the kit's list; a queue that moves on takes the watch page along (the shell
// of `ui`, reached when it happens).
player::PlayerServices player_services(UiContext& ui, std::shared_ptr<player::WatchProgressMap> progress);

// The hover preview's services; `ui`'s Player decides whether a video plays meanwhile, and a hover
// prefetches the video's streams through the kit's hover prefetch.
player::PreviewServices preview_services(UiContext& ui);

// The outside work several rooms share, over the program's sign-ins, token store and InnerTube
// client: what the account brings goes into `store`, and the look-ups speak the language and region
// of `settings` at each call.
SharedJobs program_shared_jobs(Store& store, const SettingsHolder& settings);

// The update flow's hooks over the data folder: the release list of the program's repository, the
// installer's download into the folder's "update", the platform's start of a program; open_dialog,
// quit and check_updates stay the caller's.
UpdateFlow::Hooks program_update_hooks(const std::filesystem::path& data_dir);
// The flow's check_updates over the holder: its current "check_updates" key.
std::function<bool()> check_updates_setting(const SettingsHolder& settings);

// The cards' DeArrow calls: the DeArrow client's lookup and its process-wide cache.
BrandingJobs program_branding_jobs();
// Fills the cache of `streams` for a video unless a fresh set is there (the cards' prefetch).
std::function<void(const std::string&)> stream_cache_filler(StreamResolver& streams);

// The store, settings and account calls of the shell.
ShellServices shell_services(app::AppServices& services);

// The Home feed's sources in the program: the sign-ins, the web and TV feeds, the recommendations,
// the followed channels of `store` with their cached feed and its refresh (by the feed settings of
// `settings`), the anonymous browse, a plain sleep and the system clock. All three must outlive the
// sources. The caller sets `shown`.
home::HomeFeedSources home_feed_sources(Store& store, const SettingsHolder& settings, const SignedInServices& sign_ins);

// The parts of `ui` the Home page reaches (the shell's and the scale's while they exist).
HomeParts home_parts(UiContext& ui);
// The parts of `ui` the watch and Shorts pages reach (the program's worker for their comments).
watch::WatchParts watch_parts(UiContext& ui);
shorts::ShortsParts shorts_parts(UiContext& ui);

// The pages' outside work.
watch::WatchJobs watch_jobs(UiContext& ui);
home::HomeServices home_services(UiContext& ui);
// The library pages' (History, Playlists, a playlist, Subscriptions, Channels).
library::LibraryServices library_services(UiContext& ui);
search::SearchJobs search_jobs(UiContext& ui);
channel::ChannelJobs channel_jobs(UiContext& ui);
// The parts of `ui` the settings page reaches, and its outside work (the tool and player detections,
// the accounts it shows).
prefs::SettingsParts settings_parts(UiContext& ui);
prefs::SettingsJobs settings_jobs(UiContext& ui);
// The first list from the store's history and cached feed, the InnerTube sequence and "#shorts"
// search; later batches, details, comments, Return YouTube Dislike votes and the stream resolver's
// prefetch; a thread per job, the system clock, the settings of `ui`.
shorts::ShortsServices shorts_services(UiContext& ui);

// The downloads' parts of `ui` (its shell reached when a file is shown in its folder) and the
// downloads page's.
downloads::DownloadsUi::Parts downloads_ui_parts(UiContext& ui);
downloads::DownloadsPage::Parts downloads_page_parts(UiContext& ui);
// The interface's downloads over the program's download queue: the folder picker over the main
// window (`window` gives it when a picker opens), the tool fetches and their progress cells, the
// external players through the stream resolver, the format choice and the local stream proxy.
std::unique_ptr<downloads::DownloadsUi> make_downloads_ui(UiContext& ui, app::AppServices& services,
                                                          std::function<QQuickWindow*()> window);
// The menus' download, "Download all" and "Open in external player" entries reach `downloads`.
void install_download_menu_hooks(MenuHooks& hooks, downloads::DownloadsUi& downloads);

// Every page of the program's routes, one line each. A route kind left without a line ends the start
// with a message naming it (PageFactory::require_every_kind).
void register_pages(PageFactory& pages, UiContext& ui);

}  // namespace kelvarin::ui
