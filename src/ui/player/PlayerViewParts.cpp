/*
 * Builds the values QML draws for the seek bar, settings menu and panels, and turns input on them
 * into player calls or changes of the view's shared gesture state. The refresh functions recompute
 * a value, keep it in a member through store() and emit its signal only when it differs. Handlers
 * mostly write the shared state first and end with the view's notify() or showControls(). Those
 * that take a row, a prompt or an annotation look it up again in the current state instead of
 * reading the map QML last received.
 */
#include "ui/player/PlayerViewParts.h"

#include "i18n/I18n.h"
#include "ui/app/Links.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerViewModel.h"

#include <QColor>

#include <cmath>

namespace kelvarin::ui {

namespace {

// Stores a fresh value and tells whether it differed.
template <typename T>
bool store(T& cached, T fresh) {
  // T is deduced from both arguments, so their types must match exactly; that is why the menu's
  // uint8_t page is cast to int. The signal must follow the store, because QML reads the cached
  // member through the getter.
  if (fresh == cached) return false;
  cached = std::move(fresh);
  return true;
}

// The OR makes the colour opaque, and name() then gives text without alpha: 0x00FF8000 becomes
// "#ff8000". Transparency travels in separate keys such as fillAlpha.
QString rgb_text(uint32_t rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)).name(); }

}  // namespace

// ---- seek bar ----

double PlayerSeekModel::progress() const {
  const PlayerEntity* e = m_view.m_entity;
  // Written as a negated comparison so that NaN is rejected along with zero and negative lengths,
  // before the division. A position of 30 in a length of 120 gives 0.25.
  if (!e || !(e->duration() > 0)) return 0;
  return std::clamp(m_view.shown_position() / e->duration(), 0.0, 1.0);
}

void PlayerSeekModel::setBounds(qreal x, qreal y, qreal w, qreal h) {
  view::Bounds b{float(x), float(y), float(w), float(h)};
  // The comparison comes after narrowing to float, so a repeated layout with the same numbers
  // stops here.
  if (b == m_view.m_seekbar) return;
  bool width_changed = b.w != m_view.m_seekbar.w;
  m_view.m_seekbar = b;
  // compute_seek() reads only the width, so a bar that merely moved needs no rebuild. Its new
  // place is still stored, since the next press is measured against it.
  if (width_changed) m_view.notify();
}

void PlayerSeekModel::pressed(qreal x) {
  // Scrub and hover start at the same fraction of the bar. No seek is requested here; that is left
  // to commit_scrub() at the release.
  m_view.m_g.scrub = m_view.m_g.seek_hover = view::pointer_fraction(float(x), m_view.m_seekbar);
  m_view.notify();
}

void PlayerSeekModel::released() {
  m_view.commit_scrub();
  m_view.notify();
}

void PlayerSeekModel::step(int direction) {
  PlayerEntity* e = m_view.m_entity;
  if (!e || !e->has_video() || direction == 0) return;
  // Only the sign of the direction counts: -1 and -3 both go back one step. From 100 with a
  // seek_step of 5, the target is 95.
  e->player().seek(e->position() + (direction < 0 ? -1 : 1) * m_view.m_settings.current()->seek_step);
  m_view.showControls();
}

void PlayerSeekModel::refresh(bool mini, bool bar_shown) {
  // The mini player's progress line moves a thousandth at a time; the page's view does not show the
  // line, so its bindings are not woken on every frame.
  if (double fraction = std::round(progress() * 1000) / 1000; mini && fraction != m_progress) {
    // The rounded value serves only to detect a change, while the getter returns the exact
    // fraction: 0.1234 and 0.1231 both round to 0.123 and signal once. Starting at -1 makes the
    // first mini refresh signal even at 0.
    m_progress = fraction;
    Q_EMIT progressChanged();
  }
  // The short circuit skips the whole computation while the bar is hidden, and m_seek keeps its
  // last map until then.
  if (bar_shown && store(m_seek, compute_seek())) Q_EMIT seekChanged();
}

QVariantMap PlayerSeekModel::compute_seek() const {
  const PlayerEntity* e = m_view.m_entity;
  if (!e) return {};
  const view::Gestures& g = m_view.m_g;
  const auto& p = e->player();
  auto settings = m_view.m_settings.current();
  // Copies, so nothing points into the Player or the settings while the bar is built.
  std::vector<Chapter> chapters = p.chapters();
  std::vector<SkipSegment> segments = p.segments();
  std::vector<HeatmapPoint> heatmap = p.heatmap();
  // Declared outside the if because the inputs take a pointer to it, which must stay valid through
  // seek_bar().
  std::optional<view::SheetLayout> sheet;
  if (const auto& sb = p.storyboard()) {
    sheet = view::SheetLayout{sb->url_template, sb->frame_width, sb->frame_height, sb->frame_count,
                              sb->columns,      sb->rows,        sb->interval_ms};
  }
  SbActionMap actions = settings->sb_actions;
  view::SeekInputs in;
  in.duration = p.duration();
  in.shown_position = m_view.shown_position();
  in.cached_until = p.cache_time();
  in.seek_hover = g.seek_hover;
  in.scrub = g.scrub;
  in.hovered = m_view.m_hovered;
  in.bar_width = m_view.m_seekbar.w;
  // These pointers refer to locals of this function, so the inputs must not be kept beyond it.
  // Empty lists are passed as pointers to empty vectors, never as null.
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
  // The preview keys exist only when "preview" is true, and the sheet and frame keys only when
  // "storyboard" is true as well, so a reader has to test the flags first.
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

// ---- settings menu ----

void PlayerMenuModel::pressedOutside() {
  if (m_view.m_g.press_outside_menu(m_view.now())) m_view.notify();
}

void PlayerMenuModel::back() {
  // Sets the main page whatever the current value is, closed included, so this belongs to a menu
  // that is already open.
  m_view.m_g.menu_page = view::kMenuMain;
  m_view.notify();
}

void PlayerMenuModel::escape() {
  if (m_view.m_g.escape_menu()) m_view.notify();
}

void PlayerMenuModel::refresh() {
  // The page is signalled before the content is rebuilt, so a handler of pageChanged still sees
  // the former page's rows.
  if (store(m_page, int(m_view.m_g.menu_page))) Q_EMIT pageChanged();
  if (store(m_content, compute_menu())) Q_EMIT contentChanged();
}

view::MenuInputs PlayerMenuModel::menu_inputs() const {
  view::MenuInputs in;
  const PlayerEntity* e = m_view.m_entity;
  // Without an entity the default inputs are returned, so callers need no check of their own.
  if (!e) return in;
  const auto& p = e->player();
  auto settings = m_view.m_settings.current();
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

QVariantMap PlayerMenuModel::compute_menu() const {
  // A closed menu gives an empty map, so its rows are dropped once and later refreshes compare
  // equal without building a page.
  if (m_view.m_g.menu_page == view::kMenuClosed) return {};
  view::MenuPage page = view::menu_page(menu_inputs(), m_view.m_g.menu_page);
  QVariantList rows;
  for (const auto& r : page.rows) {
    rows.push_back(QVariantMap{{"id", qs(r.id)},
                               {"icon", qs(r.icon)},
                               {"label", qs(r.label)},
                               {"value", qs(r.value)},
                               {"checked", r.checked}});
  }
  // A missing footer and an empty one both become empty text; hasFooter tells them apart.
  return QVariantMap{{"header", page.header ? qs(*page.header) : QString()},
                     {"rows", rows},
                     {"speedSteps", page.speed_steps},
                     {"speedText", qs(page.speed_text)},
                     {"footer", page.footer ? qs(*page.footer) : QString()},
                     {"hasFooter", page.footer.has_value()}};
}

void PlayerMenuModel::rowClicked(int index) {
  PlayerEntity* e = m_view.m_entity;
  // A reference into the view's gestures: assigning to it below opens another page or closes the
  // menu.
  uint8_t& menu_page = m_view.m_g.menu_page;
  if (!e || menu_page == view::kMenuClosed) return;
  // Built from the same inputs as compute_menu(), so the index follows the same row order.
  view::MenuPage page = view::menu_page(menu_inputs(), menu_page);
  // The sign is tested before the cast, as a negative index would wrap to a huge size_t.
  if (index < 0 || size_t(index) >= page.rows.size()) {
    // The speed steps follow the rows.
    if (page.speed_steps && (index == -1 || index == -2)) {
      auto& p = e->player();
      // -1 slows down and -2 speeds up: from 1.0 they give 0.95 and 1.05. The menu stays open for
      // further steps.
      p.set_speed(p.speed() + (index == -2 ? 0.05 : -0.05));
      m_view.notify();
    }
    return;
  }
  // Refers into the local page, so it stays valid when menu_page changes below.
  const view::MenuRow& row = page.rows[size_t(index)];
  auto& p = e->player();
  const PlaybackSettingsPort& settings = m_view.m_settings;
  using A = view::MenuAction;
  // The toggles write the opposite of row.flag and leave the menu open, apart from the statistics.
  // Picking a quality, speed, caption or audio track closes it.
  switch (row.action) {
    case A::None: break;
    case A::OpenPage: menu_page = static_cast<uint8_t>(row.number); break;
    case A::AudioOnly:
      // The setting is written first, so that apply_settings() finds the new value.
      settings.write({.audio_only = !row.flag});
      p.apply_settings();
      break;
    case A::Ambient:
      settings.write({.ambient_mode = !row.flag});
      // A set flag means the mode was on and has just been switched off, so the colour left from
      // it is cleared.
      if (row.flag) p.clear_ambient_color();
      break;
    case A::Annotations: settings.write({.annotations = !row.flag}); break;
    case A::Loop: p.set_loop_video(!row.flag); break;
    case A::Stats:
      menu_page = view::kMenuClosed;
      // Flips the player's own state instead of using row.flag.
      p.set_show_stats(!p.show_stats());
      break;
    case A::Screenshot:
      menu_page = view::kMenuClosed;
      p.save_screenshot();
      break;
    case A::ExternalPlayer:
      menu_page = view::kMenuClosed;
      if (p.video()) {
        // The id and position are taken before the pause and passed by the values held then. The
        // hook may be unset, hence the test before the call.
        std::string id = p.video()->id;
        double at = p.position();
        m_view.pause_playback();
        if (m_view.m_hooks->open_in_external_player) m_view.m_hooks->open_in_external_player(id, at);
      }
      break;
    case A::Quality:
      menu_page = view::kMenuClosed;
      p.set_quality(row.number);
      break;
    case A::Speed:
      menu_page = view::kMenuClosed;
      p.set_speed(row.speed);
      break;
    // Nothing to do for a row: the speed steps arrive as the indices -1 and -2, handled above.
    case A::SpeedDown:
    case A::SpeedUp: break;
    case A::CaptionsOff:
      menu_page = view::kMenuClosed;
      p.select_caption(false, 0);
      break;
    case A::Caption:
      menu_page = view::kMenuClosed;
      p.select_caption(true, row.number);
      break;
    case A::AudioTrack:
      menu_page = view::kMenuClosed;
      p.select_audio_track(row.text);
      break;
  }
  m_view.notify();
}

// ---- panels ----

bool PlayerPanelsModel::stats_wanted() const {
  const PlayerEntity* e = m_view.m_entity;
  return !m_view.m_mini && e && e->show_stats();
}

bool PlayerPanelsModel::annotations_wanted() const {
  const PlayerEntity* e = m_view.m_entity;
  // The entity is tested before it is used by the later conditions, so this order matters.
  if (m_view.m_mini || !e || e->audio_only() || m_view.pip_placeholder_shown()) return false;
  const auto& list = e->player().annotations();
  // A true result also guarantees a list that exists and is not empty, which compute_annotations()
  // relies on.
  return m_view.m_settings.current()->annotations && list && !list->empty();
}

void PlayerPanelsModel::setAnnotationBounds(qreal w, qreal h) {
  // Both dimensions count here, unlike the seek bar's bounds, because the boxes are laid out from
  // width and height.
  if (w == m_layer_w && h == m_layer_h) return;
  m_layer_w = w;
  m_layer_h = h;
  m_view.notify();
}

void PlayerPanelsModel::refresh() {
  // For a panel that is not wanted the compute functions return an empty list or the hidden
  // prompt, so old content is cleared and signalled once.
  if (store(m_stats_shown, stats_wanted())) Q_EMIT statsShownChanged();
  if (store(m_stats, compute_stats_rows())) Q_EMIT statsRowsChanged();
  if (store(m_annotations_shown, annotations_wanted())) Q_EMIT annotationsShownChanged();
  if (store(m_annotations, compute_annotations())) Q_EMIT annotationsChanged();
  if (store(m_prompt, compute_prompt())) Q_EMIT promptChanged();
}

QVariantList PlayerPanelsModel::compute_stats_rows() const {
  QVariantList out;
  PlayerEntity* e = m_view.m_entity;
  if (!e || !stats_wanted()) return out;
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
  // Both lookups capture the raw engine pointer and are used only during stats_rows() below.
  // Without an engine they answer nullopt, so no caller has to test for one.
  in.number = [engine](std::string_view name) { return engine ? engine->get_double(name) : std::nullopt; };
  in.text = [engine](std::string_view name) { return engine ? engine->get_string(name) : std::nullopt; };
  for (const auto& row : view::stats_rows(in)) {
    out.push_back(QVariantMap{{"label", qs(row.label)}, {"value", qs(row.value)}});
  }
  return out;
}

QVariantList PlayerPanelsModel::compute_annotations() const {
  QVariantList out;
  // This check also covers the null tests for the entity and the annotation list dereferenced
  // below.
  if (!annotations_wanted()) return out;
  const auto& p = m_view.m_entity->player();
  for (const auto& b : view::annotation_boxes(*p.annotations(), p.video_width(), p.video_height(), m_layer_w, m_layer_h,
                                              m_view.shown_position(), m_hovered_annotation)) {
    // The index is carried from the box instead of counted here, since annotationHover() and
    // annotationClicked() use it to look up the player's list.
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

QVariantMap PlayerPanelsModel::compute_prompt() const {
  // Asked on every refresh of a playing view: the usual answer is built once.
  static const QVariantMap none{{"shown", false}};
  // The hidden answer equals the initial m_prompt, so nothing is signalled before a first prompt
  // appears.
  const PlayerEntity* e = m_view.m_entity;
  if (m_view.m_mini || !e) return none;
  const auto& p = e->player();
  auto prompt = view::sponsorblock_prompt(p.segments(), p.sb_prompt(), p.position());
  if (!prompt) return none;
  QString label = prompt->skip
                      ? qs(tr_fmt("Skip {0}", kelvarin::tr(player::sponsor_category_label(prompt->segment.category))))
                      : qs(kelvarin::tr("Jump to highlight"));
  // Skipping leads to the segment's end, a highlight to its start: for a segment from 30 to 45 the
  // target is 45 or 30.
  return {{"shown", true},
          {"skip", prompt->skip},
          {"label", label},
          {"color", rgb_text(view::sponsor_category_color(prompt->segment.category))},
          {"target", prompt->skip ? prompt->segment.end : prompt->segment.start}};
}

void PlayerPanelsModel::buttonClicked(const QString& id) {
  PlayerEntity* e = m_view.m_entity;
  if (!e) return;
  auto& p = e->player();
  if (id == "sb-skip" || id == "sb-hl") {
    // Computed again for the position at the click. If playback has left the prompt's range by
    // then, "shown" is false and no seek happens. Both ids share this path, as the prompt itself
    // holds the right target.
    QVariantMap prompt = compute_prompt();
    if (prompt.value("shown").toBool()) p.seek(prompt.value("target").toDouble());
  } else if (id == "stats-close") {
    p.set_show_stats(false);
  }
}

void PlayerPanelsModel::annotationHover(int index, bool entered) {
  PlayerEntity* e = m_view.m_entity;
  // The index comes from QML and may be older than the current list, so the list and the range are
  // both checked.
  if (!e || !e->player().annotations() || index < 0 || size_t(index) >= e->player().annotations()->size()) return;
  const std::string& id = (*e->player().annotations())[size_t(index)].id;
  if (entered) {
    // Remembered by id, so the hover does not shift to another annotation if the indices change.
    m_hovered_annotation = id;
  } else if (m_hovered_annotation == id) {
    // Cleared only if this annotation is still the hovered one: when the pointer enters B before
    // the leave of A arrives, B stays hovered.
    m_hovered_annotation.reset();
  }
  m_view.notify();
}

void PlayerPanelsModel::annotationClicked(int index) {
  PlayerEntity* e = m_view.m_entity;
  if (!e || !e->player().annotations() || index < 0 || size_t(index) >= e->player().annotations()->size()) return;
  // A copy, so handling the click does not depend on the player's list staying unchanged.
  Annotation a = (*e->player().annotations())[size_t(index)];
  // The callback only answers whether a text parses as a link, which lets annotation_click()
  // choose the kind without navigating itself.
  auto click = view::annotation_click(a, [](std::string_view text) { return parse_link(text).has_value(); });
  using K = view::AnnotationClick::Kind;
  switch (click.kind) {
    case K::Seek: e->player().seek(click.seconds); break;
    case K::Navigate:
      // Parsed again to get the link itself; an address that does not parse is ignored.
      if (auto r = parse_link(click.address)) m_view.m_shell->navigate_to(*r);
      break;
    case K::OpenExternal: open_external_url(click.address); break;
    case K::PauseAndOpenExternal:
      m_view.pause_playback();
      open_external_url(click.address);
      break;
    case K::Nothing: break;
  }
  // Reached for every kind of click, including one that does nothing.
  m_view.showControls();
}

}  // namespace kelvarin::ui
