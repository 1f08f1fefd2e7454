#include "ui/player/PlayerViewModel.h"

#include "api/innertube/SignedIn.h"
#include "core/Endpoints.h"
#include "core/Perf.h"
#include "i18n/I18n.h"
#include "model/Ids.h"
#include "settings/Setters.h"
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

#include <fmt/format.h>

#include <QColor>
#include <QQmlEngine>

#include <cmath>

namespace kelvarin::ui {

using namespace std::chrono_literals;

namespace {

QString rgb_text(uint32_t rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)).name(); }

}  // namespace

PlayerViewModel::PlayerViewModel(QObject* parent) : QObject(parent) {}

PlayerViewModel::~PlayerViewModel() = default;

void PlayerViewModel::classBegin() {
  UiContext& ui = UiContext::of(this);
  // A view without a Player in its context (a test of other views) shows nothing.
  m_entity = ui.player_if_any();
  m_session = &ui.watch();
  m_shell = &ui.shell();
  m_settings = &ui.settings();
  m_sign_ins = &ui.sign_ins();
  m_scheduler = &ui.scheduler();
  m_open_menu = &ui.menu();
  m_toasts = &ui.toasts();
  m_hooks = &ui.menu_hooks();
  m_clock = &ui.clock();
  if (m_entity) connect(m_entity, &PlayerEntity::changed, this, &PlayerViewModel::on_player_changed);
  // The Next button follows the video the watch page chose to come next.
  connect(m_session, &WatchSession::nextVideoChanged, this, &PlayerViewModel::notify);
  connect(&m_shell->events(), &ShellEvents::layoutChanged, this, &PlayerViewModel::notify);
  m_pip = &ui.pip_windows();
  connect(m_pip, &PipWindows::changed, this, &PlayerViewModel::notify);
  // The bar, the seek bar and the menu read the settings (the shade, chapters, jump ahead, ...).
  m_settings_watch = watch_settings(ui, this, [this](const SettingsChange&) { notify(); });
  m_hide_at = now() + 3s;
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
        m_refresh_queued = false;
        if (!m_shown) {
          m_stale = true;
          return;
        }
        if (stats_shown() && !m_stats_task) start_stats_task();
        refresh();
      },
      Qt::QueuedConnection);
}

// The stand-in of a video playing in picture-in-picture, its controls hidden, moves with nothing of
// the video: a new picture or position alone changes nothing it shows (but a highlight's prompt).
bool PlayerViewModel::shows_nothing_new() const {
  if (!m_scalars || !m_scalars->pip_placeholder || m_scalars->controls || stats_shown()) return false;
  const auto& p = m_entity->player();
  if (p.state_serial() != m_refreshed_state) return false;
  return p.position_serial() == m_refreshed_position || !view::sponsorblock_prompt_follows_position(p.segments());
}

void PlayerViewModel::set_mini(bool mini) {
  if (m_mini == mini) return;
  m_mini = mini;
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
  if (m_shown && m_stale) {
    m_stale = false;
    if (stats_shown() && !m_stats_task) start_stats_task();
    refresh();
  }
  Q_EMIT changed();
}

void PlayerViewModel::set_in_pip(bool in_pip) {
  if (m_in_pip == in_pip) return;
  m_in_pip = in_pip;
  notify();
}

// ---- what is drawn ----

bool PlayerViewModel::paused() const {
  const PlayerEntity* e = m_entity;
  return !e || e->paused();
}

bool PlayerViewModel::controls_visible() const {
  return view::controls_visible(paused(), m_g.menu_page, m_g.scrub.has_value() || m_keyboard_inside || m_pointer_inside,
                                now(), m_hide_at);
}

// From what the last change signal covered, which these properties follow.
view::OverlayShade PlayerViewModel::overlay_shade() const {
  if (!m_scalars || !m_scalars->mini) return {};
  const Scalars& s = *m_scalars;
  return view::mini_overlay_shade(s.overlay, s.frame, s.loading, !s.error.isEmpty(), s.hold);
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
  return e->loading() || e->buffering() || (e->seeking() && !e->paused() && !e->has_frame());
}

QString PlayerViewModel::error_message() const {
  const PlayerEntity* e = m_entity;
  if (!e) return {};
  const auto& p = e->player();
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

double PlayerViewModel::progress_fraction() const {
  const PlayerEntity* e = m_entity;
  if (!e || !(e->duration() > 0)) return 0;
  double shown = m_g.scrub ? *m_g.scrub * e->duration() : e->position();
  return std::clamp(shown / e->duration(), 0.0, 1.0);
}

bool PlayerViewModel::stats_shown() const {
  const PlayerEntity* e = m_entity;
  return !m_mini && e && e->show_stats();
}

QVariantList PlayerViewModel::compute_stats_rows() const {
  QVariantList out;
  PlayerEntity* e = m_entity;
  if (!e || !stats_shown()) return out;
  auto& p = e->player();
  view::StatsInputs in;
  in.has_engine = p.has_engine();
  if (p.video()) in.video_id = p.video()->id;
  if (p.stream()) in.source = std::string(p.stream()->source ? p.stream()->source : "");
  in.audio_only = p.audio_only();
  in.muted = p.muted();
  in.volume = p.volume();
  in.speed = p.speed();
  in.position = p.position();
  in.duration = p.duration();
  player::Engine* engine = p.engine();
  in.number = [engine](std::string_view name) { return engine ? engine->get_double(name) : std::nullopt; };
  in.text = [engine](std::string_view name) { return engine ? engine->get_string(name) : std::nullopt; };
  for (const auto& row : view::stats_rows(in)) {
    out.push_back(QVariantMap{{"label", qs(row.label)}, {"value", qs(row.value)}});
  }
  return out;
}

QVariantMap PlayerViewModel::compute_bar() const {
  const PlayerEntity* e = m_entity;
  if (!e) return {};
  const auto& p = e->player();
  auto settings = m_settings->current();
  view::ControlInputs in;
  in.bar_width = m_seekbar.w;
  in.mini = m_mini;
  in.in_pip = m_in_pip;
  in.fullscreen = m_shell->fullscreen();
  in.window_fill = m_shell->window_fill();
  in.volume_hover = m_volume_hover;
  in.volume_drag = m_g.volume_drag;
  in.paused = p.paused();
  in.muted = p.muted();
  in.audio_only = p.audio_only();
  in.volume = p.volume();
  auto qpos = p.queue_position();
  in.has_next = (qpos && *qpos + 1 < p.queue().size()) || (m_session && m_session->next_video());
  in.captions_available = p.stream() && !p.stream()->caption_tracks.empty();
  in.captions_on = p.caption_track().has_value();
  in.live = p.stream() && p.stream()->is_live;
  in.duration = p.duration();
  in.shown_position = m_g.scrub ? *m_g.scrub * p.duration() : p.position();
  if (settings->jump_ahead && !m_mini) in.jump_target = view::jump_ahead_target(p.heatmap(), p.position());
  in.chapter = view::chapter_title_at(p.chapters(), p.position() + 0.01);
  in.hide_chapters = settings->hide_chapters;
  view::ControlBar b = view::control_bar(in);
  return QVariantMap{
      {"narrow", b.width.narrow},
      {"compact", b.width.compact},
      {"buttonSize", b.button_size},
      {"iconSize", b.icon_size},
      {"sliderWidth", b.slider_width},
      {"playIcon", qs(b.play_icon)},
      {"next", b.next},
      {"volumeIcon", qs(b.volume.icon)},
      {"volumeLevel", b.volume.level},
      {"slider", b.slider},
      {"time", b.time},
      {"timeShrinks", b.time_shrinks},
      {"timeText", b.live ? qs(kelvarin::tr("LIVE")) : qs(b.time_text)},
      {"chapter", b.chapter},
      {"chapterTitle", in.chapter ? qs(*in.chapter) : QString()},
      {"jump", b.jump},
      {"jumpLabel", b.jump_label},
      {"jumpTarget", in.jump_target.value_or(0)},
      {"cc", b.cc},
      {"ccIcon", qs(b.cc_icon)},
      {"shot", b.shot},
      {"mini", b.mini},
      {"pip", b.pip},
      {"theater", b.theater},
      {"wfs", b.wfs},
      {"wfsIcon", qs(b.wfs_icon)},
      {"fs", b.fs},
      {"fsIcon", qs(b.fs_icon)},
      {"playLabel", qs(kelvarin::tr(b.play_label))},
      {"volumeLabel", qs(kelvarin::tr(b.volume_label))},
      {"wfsLabel", qs(kelvarin::tr(b.wfs_label))},
      {"fsLabel", qs(kelvarin::tr(b.fs_label))},
      {"shadeAlpha", view::shade_alpha(settings->controls_shade)},
  };
}

QVariantMap PlayerViewModel::compute_seek() const {
  const PlayerEntity* e = m_entity;
  if (!e) return {};
  const auto& p = e->player();
  auto settings = m_settings->current();
  // Copies, so nothing points into the Player or the settings while the bar is built.
  std::vector<Chapter> chapters = p.chapters();
  std::vector<SkipSegment> segments = p.segments();
  std::vector<HeatmapPoint> heatmap = p.heatmap();
  std::optional<view::SheetLayout> sheet;
  if (const auto& sb = p.storyboard()) {
    sheet = view::SheetLayout{sb->url_template, sb->frame_width, sb->frame_height, sb->frame_count,
                              sb->columns,      sb->rows,        sb->interval_ms};
  }
  SbActionMap actions = settings->sb_actions;
  view::SeekInputs in;
  in.duration = p.duration();
  in.shown_position = m_g.scrub ? *m_g.scrub * p.duration() : p.position();
  in.cached_until = p.cache_time();
  in.seek_hover = m_g.seek_hover;
  in.scrub = m_g.scrub;
  in.hovered = m_hovered;
  in.bar_width = m_seekbar.w;
  in.chapters = &chapters;
  in.segments = &segments;
  in.heatmap = &heatmap;
  in.storyboard = sheet ? &*sheet : nullptr;
  in.hide_chapters = settings->hide_chapters;
  in.show_heatmap = settings->show_heatmap;
  in.sponsorblock = settings->sponsorblock;
  in.show_storyboard = settings->show_storyboard;
  in.sb_actions = &actions;
  view::SeekBar bar = view::seek_bar(in);

  QVariantList segs, heat, marks;
  for (const auto& s : bar.segments) {
    segs.push_back(QVariantMap{{"start", s.start},
                               {"end", s.end},
                               {"height", s.height},
                               {"gap", s.gap},
                               {"buffered", s.buffered},
                               {"hover", s.hover},
                               {"progress", s.progress}});
  }
  for (const auto& h : bar.heat)
    heat.push_back(QVariantMap{{"left", h.left}, {"width", h.width}, {"height", h.height}});
  for (const auto& m : bar.marks) {
    marks.push_back(QVariantMap{{"left", m.left}, {"width", m.width}, {"color", rgb_text(m.color)}});
  }
  QVariantMap out{{"expanded", bar.expanded},
                  {"hoverActive", bar.hover_active},
                  {"thickness", bar.thickness},
                  {"progress", bar.progress},
                  {"segments", segs},
                  {"heat", heat},
                  {"marks", marks},
                  {"preview", bar.preview.has_value()}};
  if (bar.preview) {
    const auto& pv = *bar.preview;
    out["previewLeft"] = pv.left;
    out["previewWidth"] = pv.width;
    out["previewTime"] = qs(pv.time_text);
    out["previewChapter"] = pv.chapter_title ? qs(*pv.chapter_title) : QString();
    out["storyboard"] = pv.storyboard.has_value();
    if (pv.storyboard) {
      const auto& sb = *pv.storyboard;
      out["sheetUrl"] = qs(sb.url);
      out["frameW"] = sb.frame_w;
      out["frameH"] = sb.frame_h;
      out["sheetW"] = sb.sheet_w;
      out["sheetH"] = sb.sheet_h;
      out["offsetX"] = sb.offset_x;
      out["offsetY"] = sb.offset_y;
    }
  }
  return out;
}

view::MenuInputs PlayerViewModel::menu_inputs() const {
  view::MenuInputs in;
  const PlayerEntity* e = m_entity;
  if (!e) return in;
  const auto& p = e->player();
  auto settings = m_settings->current();
  in.max_height = p.max_height();
  in.speed = p.speed();
  in.caption_track = p.caption_track();
  in.audio_track = p.audio_track();
  in.video_width = p.video_width();
  in.video_height = p.video_height();
  in.audio_only = p.audio_only();
  in.loop_video = p.loop_video();
  in.annotation_count = p.annotations() ? p.annotations()->size() : 0;
  if (const auto& stream = p.stream()) {
    in.has_stream = true;
    for (const auto& c : stream->caption_tracks) in.captions.push_back({c.name, c.is_auto});
    in.source = stream->source ? stream->source : "";
  }
  in.quality_heights = p.quality_heights();
  in.audio_track_labels = p.audio_track_labels();
  in.ambient_mode = settings->ambient_mode;
  in.annotations = settings->annotations;
  return in;
}

QVariantMap PlayerViewModel::compute_menu() const {
  if (m_g.menu_page == view::kMenuClosed) return {};
  view::MenuPage page = view::menu_page(menu_inputs(), m_g.menu_page);
  QVariantList rows;
  for (const auto& r : page.rows) {
    rows.push_back(QVariantMap{{"id", qs(r.id)},
                               {"icon", qs(r.icon)},
                               {"label", qs(r.label)},
                               {"value", qs(r.value)},
                               {"checked", r.checked}});
  }
  return QVariantMap{{"header", page.header ? qs(*page.header) : QString()},
                     {"rows", rows},
                     {"speedSteps", page.speed_steps},
                     {"speedText", qs(page.speed_text)},
                     {"footer", page.footer ? qs(*page.footer) : QString()},
                     {"hasFooter", page.footer.has_value()}};
}

bool PlayerViewModel::annotations_shown() const {
  const PlayerEntity* e = m_entity;
  if (m_mini || !e || e->audio_only() || pip_placeholder_shown()) return false;
  const auto& list = e->player().annotations();
  return m_settings->current()->annotations && list && !list->empty();
}

QVariantList PlayerViewModel::compute_annotations() const {
  QVariantList out;
  if (!annotations_shown()) return out;
  const auto& p = m_entity->player();
  double shown = m_g.scrub ? *m_g.scrub * p.duration() : p.position();
  for (const auto& b : view::annotation_boxes(*p.annotations(), p.video_width(), p.video_height(), m_layer_w, m_layer_h,
                                              shown, m_hovered_annotation)) {
    out.push_back(QVariantMap{{"index", int(b.index)},
                              {"x", b.x},
                              {"y", b.y},
                              {"w", b.w},
                              {"h", b.h},
                              {"padX", b.pad_x},
                              {"padY", b.pad_y},
                              {"fontPx", b.font_px},
                              {"radius", b.radius},
                              {"fg", rgb_text(b.fg)},
                              {"fill", rgb_text(b.fill)},
                              {"fillAlpha", b.fill_alpha},
                              {"highlight", b.highlight},
                              {"border", rgb_text(b.border)},
                              {"borderAlpha", b.border_alpha},
                              {"text", qs(b.text)},
                              {"listens", b.listens},
                              {"clickable", b.clickable}});
  }
  return out;
}

QVariantMap PlayerViewModel::sb_prompt() const {
  // Asked on every refresh of a playing view: the usual answer is built once.
  static const QVariantMap none{{"shown", false}};
  const PlayerEntity* e = m_entity;
  if (m_mini || !e) return none;
  const auto& p = e->player();
  auto prompt = view::sponsorblock_prompt(p.segments(), p.sb_prompt(), p.position());
  if (!prompt) return none;
  QString label = prompt->skip
                      ? qs(tr_fmt("Skip {0}", kelvarin::tr(player::sponsor_category_label(prompt->segment.category))))
                      : qs(kelvarin::tr("Jump to highlight"));
  return {{"shown", true},
          {"skip", prompt->skip},
          {"label", label},
          {"color", rgb_text(view::sponsor_category_color(prompt->segment.category))},
          {"target", prompt->skip ? prompt->segment.end : prompt->segment.start}};
}

void PlayerViewModel::refresh() {
  if (perf_enabled()) perf_add(PerfCounter::PlayerRenders);
  if (m_entity) {
    m_refreshed_state = m_entity->player().state_serial();
    m_refreshed_position = m_entity->player().position_serial();
  }
  // The volume slider of a narrow bar is closed the next time the controls appear.
  const bool controls = controls_visible();
  if (!controls) m_volume_hover = false;
  const bool audio_only = audio_only_shown(), pip_placeholder = pip_placeholder_shown();
  Scalars scalars{.controls = controls,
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
                  .mini = m_mini,
                  .in_pip = m_in_pip,
                  // Only the stand-ins show it; they read it anew as they appear.
                  .thumbnail = audio_only || pip_placeholder ? thumbnail() : QString(),
                  .error = error_message(),
                  .player = player_object()};
  if (scalars != m_scalars) {
    m_scalars = scalars;
    Q_EMIT changed();
  }
  // The control bar and the seek bar are built only while they show.
  const bool bar_shown = !m_mini && controls;
  if (bar_shown) {
    if (QVariantMap fresh = compute_bar(); fresh != m_bar) {
      m_bar = std::move(fresh);
      Q_EMIT barChanged();
    }
  }
  m_seek_part.refresh(m_mini, bar_shown);
  // The mini player shows no settings menu, statistics, annotations or prompt.
  if (m_mini) return;
  m_menu_part.refresh();
  m_panels.refresh();
}

// ---- timers ----

void PlayerViewModel::showControls() {
  auto delay = view::controls_hide_delay(m_settings->current()->controls_hide_ms);
  view::Instant deadline = now() + delay;
  m_hide_at = deadline;
  notify();
  schedule_hide_tick(deadline, delay);
}

void PlayerViewModel::schedule_hide_tick(view::Instant deadline, std::chrono::milliseconds delay) {
  QPointer<PlayerViewModel> self(this);
  m_scheduler->post_after(delay + 100ms, [self, deadline] {
    if (!self || self->m_hide_at != deadline) return;
    if (self->m_hovered && !self->m_mini && !self->paused() && self->m_g.menu_page == view::kMenuClosed &&
        !self->m_g.scrub && !self->m_pointer_inside && self->now() >= deadline) {
      self->m_cursor_hidden = true;
    }
    self->notify();
  });
}

void PlayerViewModel::start_stats_task() {
  m_stats_task = true;
  QPointer<PlayerViewModel> self(this);
  auto tick = std::make_shared<std::function<void()>>();
  *tick = [self, weak_tick = std::weak_ptr<std::function<void()>>(tick)] {
    if (!self) return;
    if (!self->stats_shown()) {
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
    if (!self || !self->m_g.pressed_at || *self->m_g.pressed_at != pressed || self->m_g.scrub) return;
    PlayerEntity* e = self->m_entity;
    if (!e || !e->has_video()) return;
    self->m_g.hold_active = true;
    e->player().begin_speed_hold();
    self->notify();
  });
}

// ---- measurement ----

void PlayerViewModel::set_seekbar_bounds(qreal x, qreal y, qreal w, qreal h) {
  view::Bounds b{float(x), float(y), float(w), float(h)};
  if (b == m_seekbar) return;
  bool width_changed = b.w != m_seekbar.w;
  m_seekbar = b;
  if (width_changed) notify();
}

void PlayerViewModel::setVolumeBounds(qreal x, qreal y, qreal w, qreal h) {
  m_volume = {float(x), float(y), float(w), float(h)};
}

void PlayerViewModel::set_annotation_bounds(qreal w, qreal h) {
  if (w == m_layer_w && h == m_layer_h) return;
  m_layer_w = w;
  m_layer_h = h;
  notify();
}

// ---- pointer ----

void PlayerViewModel::hoverChanged(bool hovered) {
  m_hovered = hovered;
  m_last_pointer.reset();
  if (!hovered) {
    m_g.seek_hover.reset();
    end_hold();
  }
  notify();
}

void PlayerViewModel::end_hold() {
  if (m_g.take_press_ending_hold()) {
    if (PlayerEntity* e = m_entity) e->player().end_speed_hold();
    notify();
  }
}

void PlayerViewModel::commit_scrub() {
  auto scrub = m_g.scrub;
  m_g.scrub.reset();
  if (scrub) {
    if (PlayerEntity* e = m_entity) e->player().seek(*scrub * e->duration());
  }
  m_g.volume_drag = false;
}

void PlayerViewModel::mouseMoved(qreal x, qreal y, bool left_held) {
  // The toolkit repeats the hover of a pointer at rest on every frame; only real moves count.
  if (m_last_pointer && m_last_pointer->x == x && m_last_pointer->y == y && m_last_pointer->left == left_held) return;
  m_last_pointer = Pointer{x, y, left_held};
  m_cursor_hidden = false;
  float fx = float(x), fy = float(y);
  if (left_held) {
    if (m_g.scrub) {
      m_g.scrub = m_g.seek_hover = view::pointer_fraction(fx, m_seekbar);
    } else if (m_g.volume_drag) {
      set_volume_from_fraction(view::pointer_fraction(fx, m_volume));
    } else {
      m_g.seek_hover = view::seek_hover_at(fx, fy, m_seekbar);
    }
  } else {
    end_hold();
    if (m_g.scrub || m_g.volume_drag) {
      commit_scrub();
      notify();
    }
    m_g.seek_hover = view::seek_hover_at(fx, fy, m_seekbar);
  }
  showControls();
}

void PlayerViewModel::leftPressed(qreal, qreal) {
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

void PlayerViewModel::set_volume_from_fraction(float fraction) { set_volume_level(double(fraction) * 100); }

void PlayerViewModel::set_volume_level(double volume) {
  PlayerEntity* e = m_entity;
  if (!e) return;
  double v = std::min(150.0, std::max(0.0, volume));
  auto& p = e->player();
  p.set_volume(v);
  if (v > 0 && p.muted()) p.toggle_mute();
  set_volume_setting(*m_settings, std::min(v, 100.0));
}

void PlayerViewModel::clickLayerPressed() {
  if (m_mini || m_in_pip) return;
  view::Instant t = now();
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
  view::VideoClick click = m_g.video_clicked(now(), m_mini, m_settings->current()->double_click_fullscreen);
  switch (click) {
    case view::VideoClick::Ignore:
    case view::VideoClick::CloseMenu: notify(); return;
    case view::VideoClick::OpenPage: open_now_playing_page(); return;
    case view::VideoClick::TogglePauseAndFullscreen: m_shell->toggle_fullscreen(); [[fallthrough]];
    case view::VideoClick::TogglePause:
      if (PlayerEntity* e = m_entity) e->player().toggle_pause();
      showControls();
      return;
  }
}

void PlayerViewModel::seekbar_pressed(qreal x) {
  m_g.scrub = m_g.seek_hover = view::pointer_fraction(float(x), m_seekbar);
  notify();
}

void PlayerViewModel::seek_wrap_released() {
  commit_scrub();
  notify();
}

void PlayerViewModel::volumeSliderPressed(qreal x) {
  m_g.volume_drag = true;
  set_volume_from_fraction(view::pointer_fraction(float(x), m_volume));
  notify();
}

void PlayerViewModel::volumeGroupHover(bool hovered) {
  if (hovered == m_volume_hover) return;
  m_volume_hover = hovered;
  notify();
}

void PlayerViewModel::pause_playback() {
  PlayerEntity* e = m_entity;
  if (e && !e->paused()) e->player().toggle_pause();
}

void PlayerViewModel::buttonClicked(const QString& id_text) {
  PlayerEntity* e = m_entity;
  if (!e) return;
  auto& p = e->player();
  const std::string id = id_text.toStdString();
  if (id == "c-play" || id == "mini-play") {
    p.toggle_pause();
  } else if (id == "c-mute") {
    p.toggle_mute();
  } else if (id == "c-next") {
    player::play_next(p, m_session->next_video(), [this](const player::WatchRoute& r) {
      m_shell->navigate_to(route::Watch{r.video_id, r.playlist_id, r.start});
    });
  } else if (id == "mini-next") {
    auto pos = p.queue_position();
    if (pos && *pos + 1 < p.queue().size()) p.play_queue_index(*pos + 1);
  } else if (id == "mini-prev") {
    auto pos = p.queue_position();
    if (pos && *pos > 0) {
      p.play_queue_index(*pos - 1);
    } else {
      p.seek(0);
    }
  } else if (id == "mini-expand") {
    open_now_playing_page();
  } else if (id == "mini-close") {
    p.stop();
  } else if (id == "c-chapter") {
    m_session->toggle_chapters_panel();
  } else if (id == "c-jump") {
    if (auto target = view::jump_ahead_target(p.heatmap(), p.position())) p.seek(*target);
    showControls();
  } else if (id == "c-cc") {
    if (p.caption_track()) {
      p.select_caption(false, 0);
    } else {
      m_g.menu_page = view::kMenuCaptions;
      notify();
    }
  } else if (id == "c-shot") {
    p.save_screenshot();
    showControls();
  } else if (id == "c-settings") {
    m_g.settings_clicked(now());
    notify();
  } else if (id == "c-mini") {
    m_shell->enter_mini_player();
  } else if (id == "c-pip") {
    if (QQmlEngine* engine = qmlEngine(this); engine && m_pip) m_pip->open(*engine, *m_toasts);
  } else if (id == "c-theater") {
    toggle_theater_mode(*m_settings);
  } else if (id == "c-wfs") {
    m_shell->toggle_window_fill();
  } else if (id == "c-fs") {
    m_shell->toggle_fullscreen();
  } else if (id == "retry") {
    if (p.video()) p.play_video(*p.video(), p.position());
  } else if (id == "playback-open-youtube") {
    if (p.video()) open_external_url(watch_url(endpoints()->web_origin, p.video()->id));
  } else if (id == "sb-skip" || id == "sb-hl") {
    QVariantMap prompt = sb_prompt();
    if (prompt.value("shown").toBool()) p.seek(prompt.value("target").toDouble());
  } else if (id == "stats-close") {
    p.set_show_stats(false);
  }
}

// ---- keyboard ----

void PlayerViewModel::seek_step(int direction) {
  PlayerEntity* e = m_entity;
  if (!e || !e->has_video() || direction == 0) return;
  e->player().seek(e->position() + (direction < 0 ? -1 : 1) * m_settings->current()->seek_step);
  showControls();
}

void PlayerViewModel::volumeStep(int direction) {
  PlayerEntity* e = m_entity;
  if (!e || direction == 0) return;
  set_volume_level(e->volume() + (direction < 0 ? -5 : 5));
  showControls();
}

void PlayerViewModel::setKeyboardInside(bool inside) {
  if (inside == m_keyboard_inside) return;
  m_keyboard_inside = inside;
  // Leaving it, the bar hides after the usual delay.
  if (!inside) showControls();
  notify();
}

void PlayerViewModel::setPointerInside(bool inside) {
  if (inside == m_pointer_inside) return;
  m_pointer_inside = inside;
  if (!inside) showControls();
  notify();
}

// ---- settings menu ----

void PlayerViewModel::menu_pressed_outside() {
  if (m_g.press_outside_menu(now())) notify();
}

void PlayerViewModel::menu_back() {
  m_g.menu_page = view::kMenuMain;
  notify();
}

void PlayerViewModel::menu_escape() {
  if (m_g.escape_menu()) notify();
}

void PlayerViewModel::menu_row_clicked(int index) {
  PlayerEntity* e = m_entity;
  if (!e || m_g.menu_page == view::kMenuClosed) return;
  view::MenuPage page = view::menu_page(menu_inputs(), m_g.menu_page);
  if (index < 0 || size_t(index) >= page.rows.size()) {
    // The speed steps follow the rows.
    if (page.speed_steps && (index == -1 || index == -2)) {
      auto& p = e->player();
      p.set_speed(p.speed() + (index == -2 ? 0.05 : -0.05));
      notify();
    }
    return;
  }
  const view::MenuRow& row = page.rows[size_t(index)];
  auto& p = e->player();
  using A = view::MenuAction;
  switch (row.action) {
    case A::None: break;
    case A::OpenPage: m_g.menu_page = static_cast<uint8_t>(row.number); break;
    case A::AudioOnly:
      set_audio_only_setting(*m_settings, !row.flag);
      p.apply_settings();
      break;
    case A::Ambient:
      toggle_ambient_mode_setting(*m_settings, row.flag);
      if (row.flag) p.clear_ambient_color();
      break;
    case A::Annotations: toggle_annotations_setting(*m_settings, row.flag); break;
    case A::Loop: p.set_loop_video(!row.flag); break;
    case A::Stats:
      m_g.menu_page = view::kMenuClosed;
      p.set_show_stats(!p.show_stats());
      break;
    case A::Screenshot:
      m_g.menu_page = view::kMenuClosed;
      p.save_screenshot();
      break;
    case A::ExternalPlayer:
      m_g.menu_page = view::kMenuClosed;
      if (p.video()) {
        std::string id = p.video()->id;
        double at = p.position();
        pause_playback();
        if (m_hooks->open_in_external_player) m_hooks->open_in_external_player(id, at);
      }
      break;
    case A::Quality:
      m_g.menu_page = view::kMenuClosed;
      p.set_quality(row.number);
      break;
    case A::Speed:
      m_g.menu_page = view::kMenuClosed;
      p.set_speed(row.speed);
      break;
    case A::SpeedDown:
    case A::SpeedUp: break;
    case A::CaptionsOff:
      m_g.menu_page = view::kMenuClosed;
      p.select_caption(false, 0);
      break;
    case A::Caption:
      m_g.menu_page = view::kMenuClosed;
      p.select_caption(true, row.number);
      break;
    case A::AudioTrack:
      m_g.menu_page = view::kMenuClosed;
      p.select_audio_track(row.text);
      break;
  }
  notify();
}

// ---- annotations ----

void PlayerViewModel::annotation_hover(int index, bool entered) {
  PlayerEntity* e = m_entity;
  if (!e || !e->player().annotations() || index < 0 || size_t(index) >= e->player().annotations()->size()) return;
  const std::string& id = (*e->player().annotations())[size_t(index)].id;
  if (entered) {
    m_hovered_annotation = id;
  } else if (m_hovered_annotation == id) {
    m_hovered_annotation.reset();
  }
  notify();
}

void PlayerViewModel::annotation_clicked(int index) {
  PlayerEntity* e = m_entity;
  if (!e || !e->player().annotations() || index < 0 || size_t(index) >= e->player().annotations()->size()) return;
  Annotation a = (*e->player().annotations())[size_t(index)];
  auto click = view::annotation_click(a, [](std::string_view text) { return parse_link(text).has_value(); });
  using K = view::AnnotationClick::Kind;
  switch (click.kind) {
    case K::Seek: e->player().seek(click.seconds); break;
    case K::Navigate:
      if (auto r = parse_link(click.address)) m_shell->navigate_to(*r);
      break;
    case K::OpenExternal: open_external_url(click.address); break;
    case K::PauseAndOpenExternal:
      pause_playback();
      open_external_url(click.address);
      break;
    case K::Nothing: break;
  }
  showControls();
}

}  // namespace kelvarin::ui
