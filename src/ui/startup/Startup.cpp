#include "ui/startup/Startup.h"

#include "app/AppServices.h"
#include "core/Log.h"
#include "core/Perf.h"
#include "platform/Platform.h"
#include "platform/Termination.h"
#include "player/controller/WatchProgressMap.h"
#include "player/preview/Preview.h"
#include "settings/AccentPresets.h"
#include "settings/SettingsHolder.h"
#include "ui/app/ShellActions.h"
#include "ui/cards/CardServices.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/BrandAssets.h"
#include "ui/kit/CardJobs.h"
#include "ui/kit/Changes.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiKit.h"
#include "ui/kit/Worker.h"
#include "ui/pages/downloads/DownloadsUi.h"
#include "ui/pages/downloads/PopoverDownloads.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerSlot.h"
#include "ui/player/PreviewEntity.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/DownloadRows.h"
#include "ui/shell/WindowBoundsSaver.h"
#include "ui/startup/MainWindow.h"
#include "ui/startup/SceneRenderer.h"
#include "ui/startup/StartFailure.h"
#include "ui/startup/Theme.h"
#include "ui/startup/Wiring.h"
#include "ui/tasks/AppTaskContext.h"
#include "ui/widgets/SmoothScroll.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QWindow>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace kelvarin::ui {

namespace {

// Windows that count for the quit rule: the program's own, shown, not pop-ups or tool tips.
bool counts_as_open(const QWindow* window) {
  if (!window->isVisible()) return false;
  const auto type = window->type();
  return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

Result<std::unique_ptr<InterfaceSession>> InterfaceSession::start(QQmlEngine& engine, UiKit& kit,
                                                                  app::AppServices& services, InterfaceStart start,
                                                                  std::unique_ptr<app::Upkeep> upkeep) {
  std::unique_ptr<InterfaceSession> session(new InterfaceSession());
  session->m_quit = [] { QGuiApplication::quit(); };
  session->m_upkeep = std::move(upkeep);
  session->m_hand_off = std::move(start.hand_off);
  session->make_context(engine, kit, services);
  session->make_player(kit, services.settings());
  session->make_tasks_and_pages(kit, services);
  session->make_shell(services, start.link);
  KEL_TRY_STATUS(session->open_window(engine, kit, services.settings(), start.desktop_dark));
  session->follow_changes(kit, services.settings());
  return session;
}

void InterfaceSession::make_context(QQmlEngine& engine, UiKit& kit, app::AppServices& services) {
  // The context every part of the interface is made with.
  UiContext& ui = m_context;
  ui.set_store(&services.store());
  ui.set_settings(&services.settings());
  ui.set_streams(&services.streams());
  ui.set_stream_proxy(&services.stream_proxy());
  ui.set_tools(&services.tools());
  ui.set_account(&services.device_account());
  ui.set_sign_ins(&services.sign_ins());
  ui.set_kit(&kit);
  ui.set_part<WatchSession>(&m_watch);
  ui.set_part<MenuHooks>(&m_menu_hooks);
  ui.set_part<ScrollState>(&m_scroll_state);
  ui.set_part<PipWindows>(&m_pip_windows);
  ui.set_part<home::HomeRunState>(&m_home_state);
  m_shared_jobs = program_shared_jobs(services.store(), services.settings());
  ui.set_shared_jobs(&m_shared_jobs);
  m_player_slot = std::make_unique<PlayerSlot>(nullptr, &m_pip_windows);
  ui.set_part<PlayerSlot>(m_player_slot.get());
  m_cards = std::make_unique<CardServices>(services.store(), kit, thread_worker(), program_branding_jobs());
  kit.hover_prefetch().set_resolve(stream_cache_filler(services.streams()));
  ui.set_part<CardServices>(m_cards.get());
  ui.attach(engine);
  m_preview = std::make_unique<PreviewEntity>(preview_services(ui));
  ui.set_part<PreviewEntity>(m_preview.get());
  m_cards->set_preview(m_preview.get());
  perf_mark("preview init");
}

void InterfaceSession::make_player(UiKit& kit, SettingsHolder& settings) {
  // Views always find a palette: dark with the stored accent until the theme is applied.
  kit.pal()->set_palette(derive_pal(true, kit_settings_of(*settings.current()).accent));
  apply_theme(kit, settings.current(), std::nullopt);

  m_progress = std::make_shared<player::WatchProgressMap>();
  m_player = std::make_unique<PlayerEntity>(player_services(m_context, m_progress));
  m_context.set_part<PlayerEntity>(m_player.get());
  // The cards draw the watched part of every video from the positions the Player keeps.
  m_cards->attach_watch_progress(m_progress, m_player.get());
  perf_mark("player init");
}

void InterfaceSession::make_tasks_and_pages(UiKit& kit, app::AppServices& services) {
  // The root view's state, then the window with the root view inside.
  m_tasks = std::make_unique<AppTaskContext>(kit, thread_worker(), services.clock(), m_shared_jobs,
                                             AppTaskContext::Hooks{[this] { redraw_all_windows(); },
                                                                   [this](ProgressMap map) {
                                                                     m_progress->replace_all(std::move(map));
                                                                     progress_changed();
                                                                   },
                                                                   [this](ProgressMap map) {
                                                                     m_progress->add_missing(std::move(map));
                                                                     progress_changed();
                                                                   }});
  m_downloads = make_downloads_ui(m_context, services, [this] { return window(); });
  m_context.set_part<downloads::DownloadsUi>(m_downloads.get());
  install_download_menu_hooks(m_menu_hooks, *m_downloads);

  // The pages of the program's routes, before the shell builds its first page.
  register_pages(m_pages, m_context);
}

void InterfaceSession::make_shell(app::AppServices& services, const std::string& link) {
  UiContext& ui = m_context;
  AppShell::Deps deps;
  deps.tasks = m_tasks.get();
  deps.pages = &m_pages;
  deps.ui = &ui;
  deps.worker = &thread_worker();
  deps.services = shell_services(services);
  deps.hooks.end_hover_preview = [this] { m_preview->endHover(); };
  deps.hooks.clear_player_slot = [this] { m_player_slot->clear(); };
  deps.hooks.pip_open = [] {
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWindow* w) { return w->isVisible() && is_picture_in_picture(w); });
  };
  deps.downloads = std::make_shared<downloads::PopoverDownloads>(*m_downloads);
  deps.save_window_geometry = [this] { save_window_geometry(m_context.store(), window()); };
  // The update flow, before the shell whose dialogs show its state; its check (6 s from now when
  // the setting asks for it) opens its dialog in the shell.
  UpdateFlow::Hooks updates = program_update_hooks(services.data_dir());
  updates.open_dialog = [this] { m_shell->dialogs().open(UpdateDialog{}); };
  updates.quit = [this] { m_quit(); };
  updates.check_updates = check_updates_setting(ui.settings());
  m_update_status = std::make_unique<UpdateStatus>();
  m_updates = std::make_unique<UpdateFlow>(*m_tasks, *m_update_status, ui.store(), std::move(updates));
  ui.set_part<UpdateFlow>(m_updates.get());
  m_shell = std::make_unique<AppShell>(link, std::move(deps));
  m_updates->schedule_check();
  perf_mark("app shell");
}

Status InterfaceSession::open_window(QQmlEngine& engine, UiKit& kit, SettingsHolder& settings, bool desktop_dark) {
  KEL_TRY(m_window, open_main_window(engine, restore_window_geometry(m_context.store())));
  QQuickWindow* window = m_window.get();
  perf_mark("start page");
  m_shell->attach_window(window);
  m_bounds_saver = std::make_unique<shell::WindowBoundsSaver>(
      window, kit.scheduler(), system_clock(), [this] { save_window_geometry(m_context.store(), this->window()); });
  // The first frame the window shows, once, marked where it is swapped (the render thread may be
  // another than this one); every frame while the diagnostics count.
  auto first_frame = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window,
      [first_frame] {
        if (!first_frame->exchange(true)) perf_mark("first frame");
      },
      Qt::DirectConnection);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, window, [] { perf_add(PerfCounter::AppRenders); }, Qt::DirectConnection);
  // Once the first frame is out, the player's engine is made on a worker, so a video opened later
  // finds it ready.
  // The store's check of its file, left at start-up, runs on a worker then too; a write made
  // before it is done waits for it.
  QObject::connect(
      window, &QQuickWindow::frameSwapped, this,
      [this] {
        if (m_player) m_player->player().prepare_engine();
        thread_worker().run([store = &m_context.store()] { store->finish_check(); });
      },
      static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  m_appearance = std::make_unique<DesktopAppearance>(kit, settings, desktop_dark, window);
  m_appearance->apply();
  perf_mark("window open");
  return ok_status();
}

void InterfaceSession::follow_changes(UiKit& kit, SettingsHolder& settings) {
  sync_shortcut_icon();
  // Every change of the settings, whoever made it, reaches what the interface shows: the published
  // snapshot (AppSettings, the rem, the palette) and the texts with the language through the kit,
  // the toolkit's palette and the icons with the theme or accent here.
  kit.follow_settings(settings);
  m_settings_watch =
      watch_settings(m_context, this, [this](const SettingsChange& change) { settings_changed(change); });
  if (m_upkeep) m_upkeep->register_scheme(platform::executable_path());
  perf_mark("icon");

  if (m_hand_off) {
    m_hand_off->attach(kit.executor(), [this](std::string link) { activate(link); });
  }

  QGuiApplication::setQuitOnLastWindowClosed(false);
  qApp->installEventFilter(this);
}

InterfaceSession::~InterfaceSession() {
  if (m_hand_off) m_hand_off->close();
  m_bounds_saver.reset();
  m_window.reset();
  m_context.set_part<UpdateFlow>(nullptr);
  m_updates.reset();
  m_shell.reset();
  // The menus' download and external-player entries reach the downloads only while they live.
  m_menu_hooks.start_download = {};
  m_menu_hooks.start_batch_download = {};
  m_menu_hooks.open_in_external_player = {};
  if (m_cards) m_cards->attach_watch_progress(nullptr);
  // What the cards started (stream prefetches, branding lookups) reaches the program's services,
  // which may go right after the session: nothing of it may start or still run then.
  m_context.kit().hover_prefetch().cancel();
  card_lane().cancel_and_wait();
}

void InterfaceSession::settings_changed(const SettingsChange& change) {
  // The kit publishes the snapshot and follows the language itself; the theme also reaches the
  // toolkit's palette, the accent the icons.
  if (change.changed("theme") || change.changed("accent")) m_appearance->apply();
  if (change.changed("accent")) sync_shortcut_icon();
  // The Player re-reads what it applies to the playing video (the rest it reads at the next load).
  static constexpr std::string_view kPlayerKeys[] = {
      "hwdec",         "audio_only",      "captions_enabled",   "captions_lang",
      "loop_video",    "caption_size",    "caption_background", "caption_font",
      "caption_color", "caption_opacity", "caption_bg_color",   "caption_bg_opacity",
      "caption_edge"};
  if (std::any_of(std::begin(kPlayerKeys), std::end(kPlayerKeys),
                  [&](std::string_view key) { return change.changed(key); }))
    m_player->player().apply_settings();
}

void InterfaceSession::progress_changed() {
  m_cards->watch_progress_changed();
  redraw_all_windows();
}

void InterfaceSession::redraw_all_windows() {
  if (m_shell) m_shell->actions().refresh_pages();
  for (QWindow* w : QGuiApplication::topLevelWindows()) w->requestUpdate();
}

void InterfaceSession::sync_shortcut_icon() {
  const uint32_t preset = nearest_accent_preset(kit_settings_of(*m_context.current_settings()).accent).rgb;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->type() == Qt::Window) set_window_icon_for_accent(w, preset);
  if (!m_upkeep) return;
  const auto exe = platform::executable_path();
  if (exe.empty()) return;
  m_upkeep->update_shortcuts(
      {exe, preset, {accent_icon_id(preset), fmt::format("kelvarin-{:06x}", preset), brand_logo_svg(preset)}});
}

void InterfaceSession::activate(const std::string& link) {
  QWindow* target = m_window && m_window->isVisible() ? m_window.get() : nullptr;
  if (!target) {
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (counts_as_open(w) && !is_picture_in_picture(w)) {
        target = w;
        break;
      }
  }
  if (!target) return;  // only the picture-in-picture window: the link is dropped
  restore_and_focus_window(target);
  perf_mark(fmt::format("hand-off {}", link));
  if (m_shell) m_shell->open_link(link);  // an empty or unknown link only brings the window forward
}

bool InterfaceSession::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close && qobject_cast<QWindow*>(watched))
    // Decided once the close is done, when the window no longer counts as open.
    QTimer::singleShot(0, this, [this] { quit_if_only_pip_left(); });
  return QObject::eventFilter(watched, event);
}

void InterfaceSession::quit_if_only_pip_left() {
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (counts_as_open(w) && !is_picture_in_picture(w)) return;
  // The position of a video that plays is saved (waiting for the writer) and reported first.
  if (m_player) m_player->player().save_on_quit();
  m_quit();
}

int run_interface(int& argc, char** argv, const PendingServices& services, InterfaceStart start) {
  // What needs none of the services first, while they are being built: the application and its
  // engine, the scene renderer (before the first window), the main window's components.
  UiApp ui(argc, argv);
  services.begin();
  apply_scene_renderer();
  // The application's identifier: the desktop matches the window to the kelvarin.desktop launcher.
  QGuiApplication::setDesktopFileName(QStringLiteral("kelvarin"));
  perf_mark("qt running");
  ui.preload({QStringLiteral("MainWindow"), QString::fromLatin1(kRootViewComponent), QStringLiteral("HomePage")});
  perf_mark("components");

  Result<app::AppServices*> ready = services.ready();
  if (!ready) {
    show_start_failure(ui.engine(), ready.error());
    return 1;
  }
  app::AppServices* built = *ready;
  ui.start_kit(built->settings());  // the kit over the settings, and the interface language
  perf_mark("kit init");
  auto session = InterfaceSession::start(ui.engine(), ui.kit(), *built, std::move(start),
                                         std::make_unique<app::Upkeep>(app::platform_upkeep_actions(built->store())));
  if (!session) {
    write_log(LogLevel::Error, "startup", "failed to open window: {}", session.error().to_string());
    return 1;
  }
  // SIGTERM (what logging out sends) and Ctrl+C leave as closing the windows does: the playing
  // video's place is saved and the store folds its log into kelvarin.db afterwards.
  platform::TerminationWatch termination([] {
    QMetaObject::invokeMethod(
        qApp,
        [] {
          for (QWindow* window : QGuiApplication::topLevelWindows()) window->close();
        },
        Qt::QueuedConnection);
  });
  return ui.exec();
}

}  // namespace kelvarin::ui
