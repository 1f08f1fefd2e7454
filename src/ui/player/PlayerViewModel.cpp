/*
 * Turns the Player's state and the pointer's input into a snapshot of what one view draws, then
 * signals the fields that differ from the snapshot before. classBegin() has to run first, since it
 * fetches the services that the other methods use unchecked. Changes of the Player are gathered
 * into one queued refresh, while input handlers update the gesture state and refresh at once
 * through notify(). Delayed work holds the view through a QPointer and checks it before going on.
 */
#include "ui/player/PlayerViewModel.h"

#include "api/innertube/SignedIn.h"
#include "core/Endpoints.h"
#include "core/Perf.h"
#include "model/Ids.h"
#include "settings/SettingsHolder.h"
#include "ui/app/Links.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/ShellActions.h"
#include "ui/app/WatchSession.h"
#include "ui/kit/Changes.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/QtText.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiContext.h"
#include "ui/player/PipWindow.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerMenu.h"

namespace kelvarin::ui {

using namespace std::chrono_literals;

PlayerViewModel::PlayerViewModel(QObject* parent) : QObject(parent) {}

PlayerViewModel::~PlayerViewModel() = default;

void PlayerViewModel::classBegin() {
  UiContext& ui = UiContext::of(this);
  // A view without a Player in its context (a test of other views) shows nothing.
  m_entity = ui.part_if_any<PlayerEntity>();
  m_session = &ui.part<WatchSession>();
  m_shell = &ui.part<ShellActions>();
  m_settings = &ui.settings();
  m_sign_ins = &ui.sign_ins();
  m_scheduler = &ui.scheduler();
  m_open_menu = &ui.menu();
  m_toasts = &ui.toasts();
  m_hooks = &ui.part<MenuHooks>();
  m_clock = &ui.clock();
  if (m_entity) connect(m_entity, &PlayerEntity::changed, this, &PlayerViewModel::on_player_changed);
  // The Next button follows the video the watch page chose to come next.
  connect(m_session, &WatchSession::nextVideoChanged, this, &PlayerViewModel::notify);
  connect(&m_shell->events(), &ShellEvents::layoutChanged, this, &PlayerViewModel::notify);
  m_pip = &ui.part<PipWindows>();
  connect(m_pip, &PipWindows::changed, this, &PlayerViewModel::notify);
  // The bar, the seek bar and the menu read the settings (the shade, chapters, jump ahead, ...).
  m_settings_watch = watch_settings(ui, this, [this](const SettingsChange&) { notify(); });
  // Has to be set before refresh(), which reads the deadline through controls_visible().
  m_hide_at = now() + 3s;
  // Dated back, so that a new view does not look as if its settings menu had closed this very
  // moment.
  m_g.menu_closed_at = now() - 5s;
  refresh();
  // The first three seconds end like any other deadline, also when nothing else redraws the view.
  schedule_hide_tick(m_hide_at, 3s);
}

view::Instant PlayerViewModel::now() const { return m_clock->steady_now(); }

QObject* PlayerViewModel::player_object() const { return m_entity; }

void PlayerViewModel::on_player_changed() {
  // The Player notifies several times a frame while playing; the view reads it once per turn of
  // the event loop.
  if (!m_shown) {
    m_stale = true;
    return;
  }
  if (m_refresh_queued || shows_nothing_new()) return;
  m_refresh_queued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the refresh, so that a change arriving from here on can queue another
        // one.
        m_refresh_queued = false;
        // Checked again because the view may have been hidden between the queueing and this call;
        // set_shown() then catches up.
        if (!m_shown) {
          m_stale = true;
          return;
        }
        if (m_panels.stats_wanted() && !m_stats_task) start_stats_task();
        refresh();
      },
      Qt::QueuedConnection);
}

// The stand-in of a video playing in picture-in-picture, its controls hidden, moves with nothing of
// the video: a new picture or position alone changes nothing it shows (but a highlight's prompt).
bool PlayerViewModel::shows_nothing_new() const {
  // m_last means something only after a first refresh. Visible controls show the time and the
  // statistics follow playback, so either one rules out skipping.
  if (!m_refreshed || !m_last.pip_placeholder || m_last.controls || m_panels.stats_wanted()) return false;
  const auto& p = m_entity->player();
  if (p.state_serial() != m_refreshed_state) return false;
  // With the state serial unchanged and the position serial gone from 40 to 41, the refresh is
  // skipped unless the segments hold a prompt that depends on the position.
  return p.position_serial() == m_refreshed_position || !view::sponsorblock_prompt_follows_position(p.segments());
}

void PlayerViewModel::set_mini(bool mini) {
  if (m_mini == mini) return;
  m_mini = mini;
  Q_EMIT miniChanged();
  notify();
  // A mini player's refresh leaves out the parts it does not show: they are emptied once here.
  if (m_mini) {
    m_menu_part.refresh();
    m_panels.refresh();
  }
}

void PlayerViewModel::set_shown(bool shown) {
  if (m_shown == shown) return;
  m_shown = shown;
  // A refresh is made up for only if a change was missed while hidden. It runs before
  // shownChanged, so handlers of that signal find the snapshot up to date.
  if (m_shown && m_stale) {
    m_stale = false;
    if (m_panels.stats_wanted() && !m_stats_task) start_stats_task();
    refresh();
  }
  Q_EMIT shownChanged();
}

void PlayerViewModel::set_in_pip(bool in_pip) {
  if (m_in_pip == in_pip) return;
  m_in_pip = in_pip;
  Q_EMIT inPipChanged();
  notify();
}

// ---- what is drawn ----

bool PlayerViewModel::paused() const {
  const PlayerEntity* e = m_entity;
  // No Player counts as paused, which also keeps the hide tick from hiding the cursor.
  return !e || e->paused();
}

bool PlayerViewModel::controls_visible() const {
  // The answer depends on the clock, so it can turn false with no event at all; the tick from
  // schedule_hide_tick() supplies the refresh that makes QML notice.
  return view::controls_visible(paused(), m_g.menu_page, m_g.scrub.has_value() || m_controls.held(), now(), m_hide_at);
}

bool PlayerViewModel::frame_shown() const {
  const PlayerEntity* e = m_entity;
  return e && e->has_frame() && !e->audio_only() && !pip_placeholder_shown();
}

bool PlayerViewModel::audio_only_shown() const {
  const PlayerEntity* e = m_entity;
  return e && e->audio_only() && e->has_video() && !pip_placeholder_shown();
}

bool PlayerViewModel::pip_placeholder_shown() const {
  const PlayerEntity* e = m_entity;
  return !m_mini && !m_in_pip && e && e->has_video() && m_pip && m_pip->shown();
}

QString PlayerViewModel::thumbnail() const {
  const PlayerEntity* e = m_entity;
  if (!e || !e->has_video()) return {};
  return qs(e->player().video()->thumbnail);
}

bool PlayerViewModel::loading_shown() const {
  const PlayerEntity* e = m_entity;
  if (!e) return false;
  // A seek alone counts as loading only while playing with no picture to show. Seeking with a
  // frame still on screen gives false, so the indicator does not cover it, whereas buffering
  // counts even when paused.
  return e->loading() || e->buffering() || (e->seeking() && !e->paused() && !e->has_frame());
}

QString PlayerViewModel::error_message() const {
  const PlayerEntity* e = m_entity;
  if (!e) return {};
  const auto& p = e->player();
  // The Player's own error takes precedence; the engine's is read only when there is none.
  const std::optional<std::string>& text = p.error() ? p.error() : p.engine_error();
  if (!text) return {};
  return qs(view::playback_error_message(*text, m_sign_ins->session_connected()));
}

bool PlayerViewModel::has_current() const {
  const PlayerEntity* e = m_entity;
  return e && e->has_video();
}

bool PlayerViewModel::hold_badge() const {
  const PlayerEntity* e = m_entity;
  return e && e->player().speed_before_hold().has_value();
}

// Needs a Player: m_entity is used unchecked, so callers test it first. The scrub is a fraction of
// the duration, so 0.25 in a 600 second video shows as 150 seconds.
double PlayerViewModel::shown_position() const {
  const auto& p = m_entity->player();
  return m_g.scrub ? *m_g.scrub * p.duration() : p.position();
}

void PlayerViewModel::refresh() {
  if (perf_enabled()) perf_add(PerfCounter::PlayerRenders);
  if (m_entity) {
    // Noted together with the values read below, so that shows_nothing_new() compares later
    // changes with exactly what this refresh saw.
    m_refreshed_state = m_entity->player().state_serial();
    m_refreshed_position = m_entity->player().position_serial();
  }
  const bool controls = controls_visible();
  const bool audio_only = audio_only_shown(), pip_placeholder = pip_placeholder_shown();
  const Shown was = m_last;
  // A reference to m_last, with the old values copied to `was` beforehand. The whole snapshot is
  // stored before the first signal goes out, so a handler reading the shade through m_last gets
  // the new value.
  Shown& fresh = m_last;
  fresh = Shown{.controls = controls,
                .overlay = controls || m_hovered,
                .cursor_hidden = m_cursor_hidden,
                .hovered = m_hovered,
                .paused = paused(),
                .frame = frame_shown(),
                .audio_only = audio_only,
                .pip_placeholder = pip_placeholder,
                .loading = loading_shown(),
                .current = has_current(),
                .hold = hold_badge(),
                // Only the stand-ins show it; they read it anew as they appear.
                .thumbnail = audio_only || pip_placeholder ? thumbnail() : QString(),
                .error = error_message(),
                .player = player_object()};
  // Computed last because it depends on fields of the snapshot just filled in. Outside the mini
  // player the shade keeps its default.
  if (m_mini)
    fresh.shade =
        view::mini_overlay_shade(fresh.overlay, fresh.frame, fresh.loading, !fresh.error.isEmpty(), fresh.hold);
  m_refreshed = true;
  if (fresh.player != was.player) Q_EMIT playerChanged();
  if (fresh.overlay != was.overlay) Q_EMIT overlayVisibleChanged();
  if (fresh.shade.picture != was.shade.picture) Q_EMIT pictureShadeChanged();
  if (fresh.shade.layer != was.shade.layer) Q_EMIT layerShadeChanged();
  if (fresh.cursor_hidden != was.cursor_hidden) Q_EMIT cursorHiddenChanged();
  if (fresh.hovered != was.hovered) Q_EMIT hoveredChanged();
  if (fresh.paused != was.paused) Q_EMIT pausedChanged();
  if (fresh.frame != was.frame) Q_EMIT frameShownChanged();
  if (fresh.audio_only != was.audio_only) Q_EMIT audioOnlyShownChanged();
  if (fresh.pip_placeholder != was.pip_placeholder) Q_EMIT pipPlaceholderShownChanged();
  if (fresh.thumbnail != was.thumbnail) Q_EMIT thumbnailChanged();
  if (fresh.loading != was.loading) Q_EMIT loadingShownChanged();
  if (fresh.error != was.error) Q_EMIT errorMessageChanged();
  if (fresh.current != was.current) Q_EMIT hasCurrentChanged();
  if (fresh.hold != was.hold) Q_EMIT holdBadgeChanged();
  // The control bar and the seek bar are built only while they show.
  const bool bar_shown = !m_mini && controls;
  m_controls.refresh(controls, bar_shown);
  m_seek_part.refresh(m_mini, bar_shown);
  // The mini player shows no settings menu, statistics, annotations or prompt.
  if (m_mini) return;
  m_menu_part.refresh();
  m_panels.refresh();
}

// ---- timers ----

void PlayerViewModel::showControls() {
  auto delay = view::controls_hide_delay(m_settings.current()->controls_hide_ms);
  view::Instant deadline = now() + delay;
  // Moved before notify(), so that this refresh already finds the controls within their time.
  m_hide_at = deadline;
  notify();
  schedule_hide_tick(deadline, delay);
}

void PlayerViewModel::schedule_hide_tick(view::Instant deadline, std::chrono::milliseconds delay) {
  QPointer<PlayerViewModel> self(this);
  // The extra 100 ms puts the tick past the deadline, so that controls_visible() no longer finds
  // it ahead when the tick refreshes.
  m_scheduler->post_after(delay + 100ms, [self, deadline] {
    // Only the tick of the latest deadline acts. With a 3 s delay and calls at 0 s and 1 s, the
    // tick at 3.1 s finds the deadline moved to 4 s and returns; the one at 4.1 s goes on.
    if (!self || self->m_hide_at != deadline) return;
    // The cursor hides only over a full-size view that is playing, with no menu open, no seek drag
    // and the pointer off the controls. The refresh below runs regardless, as the controls may
    // have to go.
    if (self->m_hovered && !self->m_mini && !self->paused() && self->m_g.menu_page == view::kMenuClosed &&
        !self->m_g.scrub && !self->m_controls.pointer_inside() && self->now() >= deadline) {
      self->m_cursor_hidden = true;
    }
    self->notify();
  });
}

void PlayerViewModel::start_stats_task() {
  m_stats_task = true;
  QPointer<PlayerViewModel> self(this);
  // The function reposts itself, so it captures itself weakly: a strong capture would be a cycle
  // that is never freed. The pending scheduler call holds the strong reference, and once nothing
  // is reposted the function goes away.
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [self, weak_tick = std::weak_ptr<std::function<void()>>(tick)] {
    if (!self) return;
    if (!self->m_panels.stats_wanted()) {
      // Lets a later request start a new chain; while the flag is set, the callers start no second
      // one.
      self->m_stats_task = false;
      return;
    }
    self->notify();
    if (auto t = weak_tick.lock()) self->m_scheduler->post_after(1s, [t] { (*t)(); });
  };
  m_scheduler->post_after(1s, [tick] { (*tick)(); });
}

void PlayerViewModel::start_hold_timer(view::Instant pressed) {
  QPointer<PlayerViewModel> self(this);
  m_scheduler->post_after(450ms, [self, pressed] {
    // The press time identifies the press: a timer left from an earlier press does not match a
    // newer one. A seek drag begun in the meantime also rules out the hold.
    if (!self || !self->m_g.pressed_at || *self->m_g.pressed_at != pressed || self->m_g.scrub) return;
    PlayerEntity* e = self->m_entity;
    if (!e || !e->has_video()) return;
    self->m_g.hold_active = true;
    e->player().begin_speed_hold();
    self->notify();
  });
}

// ---- pointer ----

void PlayerViewModel::hoverChanged(bool hovered) {
  m_hovered = hovered;
  // Forgotten on entering and leaving, so the first move afterwards counts even at the same
  // coordinates. A seek drag is not touched here and goes on when the pointer leaves.
  m_last_pointer.reset();
  if (!hovered) {
    m_g.seek_hover.reset();
    end_hold();
  }
  notify();
}

void PlayerViewModel::end_hold() {
  // The speed is given back only when the gesture state reports a hold to end, so the several
  // callers need not check first.
  if (m_g.take_press_ending_hold()) {
    if (PlayerEntity* e = m_entity) e->player().end_speed_hold();
    notify();
  }
}

void PlayerViewModel::commit_scrub() {
  auto scrub = m_g.scrub;
  // Cleared before seeking, so a refresh caused by the seek shows the real position, and a second
  // release seeks nothing. A scrub of 0.5 in a 240 second video seeks to 120.
  m_g.scrub.reset();
  if (scrub) {
    if (PlayerEntity* e = m_entity) e->player().seek(*scrub * e->duration());
  }
  // The volume was already applied during the drag, so only the flag is left to drop.
  m_g.volume_drag = false;
}

void PlayerViewModel::mouseMoved(qreal x, qreal y, bool left_held) {
  // The toolkit repeats the hover of a pointer at rest on every frame; only real moves count.
  if (m_last_pointer && m_last_pointer->x == x && m_last_pointer->y == y && m_last_pointer->left == left_held) return;
  m_last_pointer = Pointer{x, y, left_held};
  // Comes after the test for repeats, otherwise a pointer at rest would bring the hidden cursor
  // back.
  m_cursor_hidden = false;
  float fx = float(x), fy = float(y);
  if (left_held) {
    if (m_g.scrub) {
      // The hover follows the drag, so both mark the same point even when the pointer strays off
      // the bar.
      m_g.scrub = m_g.seek_hover = view::pointer_fraction(fx, m_seekbar);
    } else if (m_g.volume_drag) {
      m_controls.set_volume_from_fraction(view::pointer_fraction(fx, m_controls.volume_bounds()));
    } else {
      m_g.seek_hover = view::seek_hover_at(fx, fy, m_seekbar);
    }
  } else {
    // A move without the button means that the press is over, even if its release never reached
    // this view: the hold ends and a pending drag is committed.
    end_hold();
    if (m_g.scrub || m_g.volume_drag) {
      commit_scrub();
      notify();
    }
    m_g.seek_hover = view::seek_hover_at(fx, fy, m_seekbar);
  }
  // Also does the refresh for the branches above that only changed the gesture state.
  showControls();
}

void PlayerViewModel::leftPressed(qreal, qreal) {
  // The press's own coordinates are ignored: the drag starts at the hover point left by the last
  // mouseMoved(), so without a hover on the seek bar nothing starts.
  if (m_mini || m_g.scrub || !m_g.seek_hover) return;
  m_g.scrub = m_g.seek_hover;
  m_g.scrub_started_at = now();
  notify();
}

void PlayerViewModel::leftReleased() {
  commit_scrub();
  notify();
}

void PlayerViewModel::windowLeftReleased() { end_hold(); }

void PlayerViewModel::clickLayerPressed() {
  if (m_mini || m_in_pip) return;
  view::Instant t = now();
  // Stored and handed to the timer as the same value, which is how the timer recognises its press.
  m_g.pressed_at = t;
  m_g.hold_active = false;
  start_hold_timer(t);
}

void PlayerViewModel::clickLayerRightPressed(qreal x, qreal y) {
  if (m_mini) return;
  m_g.menu_page = view::kMenuClosed;
  show_player_menu(x, y);
  notify();
}

void PlayerViewModel::show_player_menu(qreal x, qreal y) {
  if (m_entity) m_open_menu->open(x, y, player_menu_items(*m_entity, *m_toasts));
}

void PlayerViewModel::open_now_playing_page() {
  PlayerEntity* e = m_entity;
  if (!e) return;
  auto r = e->player().now_playing_route();
  if (!r) return;
  if (r->shorts) {
    m_shell->navigate_to(route::Shorts{r->video_id});
  } else {
    m_shell->navigate_to(route::Watch{r->video_id, r->playlist_id, r->start});
  }
}

void PlayerViewModel::videoClicked() {
  view::VideoClick click = m_g.video_clicked(now(), m_mini, m_settings.current()->double_click_fullscreen);
  switch (click) {
    case view::VideoClick::Ignore:
    case view::VideoClick::CloseMenu: notify(); return;
    case view::VideoClick::OpenPage: open_now_playing_page(); return;
    // Falls through on purpose, so this click toggles pause as well: if the first click of a
    // double click paused the video, the second resumes it.
    case view::VideoClick::TogglePauseAndFullscreen: m_shell->toggle_fullscreen(); [[fallthrough]];
    case view::VideoClick::TogglePause:
      if (PlayerEntity* e = m_entity) e->player().toggle_pause();
      showControls();
      return;
  }
}

void PlayerViewModel::pause_playback() {
  PlayerEntity* e = m_entity;
  // The Player is paused through a toggle, so without this test a paused video would start
  // playing.
  if (e && !e->paused()) e->player().toggle_pause();
}

void PlayerViewModel::buttonClicked(const QString& id_text) {
  PlayerEntity* e = m_entity;
  if (!e) return;
  auto& p = e->player();
  const std::string id = id_text.toStdString();
  if (id == "mini-play") {
    p.toggle_pause();
  } else if (id == "mini-next") {
    auto pos = p.queue_position();
    // The last entry has no next: at position 4 in a queue of 5, 5 < 5 fails and the click does
    // nothing.
    if (pos && *pos + 1 < p.queue().size()) p.play_queue_index(*pos + 1);
  } else if (id == "mini-prev") {
    auto pos = p.queue_position();
    // At the first entry, or with no queue position, there is nothing to go back to, so the
    // current video restarts instead.
    if (pos && *pos > 0) {
      p.play_queue_index(*pos - 1);
    } else {
      p.seek(0);
    }
  } else if (id == "mini-expand") {
    open_now_playing_page();
  } else if (id == "mini-close") {
    p.stop();
  } else if (id == "retry") {
    // Passes the current position along, so a retry resumes where playback failed.
    if (p.video()) p.play_video(*p.video(), p.position());
  } else if (id == "playback-open-youtube") {
    if (p.video()) open_external_url(watch_url(endpoints()->web_origin, p.video()->id));
  }
}

}  // namespace kelvarin::ui
