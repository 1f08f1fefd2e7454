// The player view's control bar (PlayerControlsModel).
#include "ui/player/PlayerViewParts.h"

#include "i18n/I18n.h"
#include "ui/app/ShellActions.h"
#include "ui/app/WatchSession.h"
#include "ui/kit/QtText.h"
#include "ui/player/PipWindow.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerViewModel.h"

#include <QQmlEngine>

#include <algorithm>

namespace kelvarin::ui {

// Each signal is sent only when its value really differs, and after the member is set, so a
// handler that reads the property back gets the new value.
void PlayerControlsModel::refresh(bool visible, bool bar_shown) {
  // The volume slider of a narrow bar is closed the next time the controls appear.
  if (!visible) m_volume_hover = false;
  if (visible != m_visible) {
    m_visible = visible;
    Q_EMIT visibleChanged();
  }
  // While the bar is hidden its last values stay as they are and the work of computing them is
  // saved. The first refresh with the bar shown brings them up to date.
  if (!bar_shown) return;
  if (QVariantMap fresh = compute_bar(); fresh != m_bar) {
    m_bar = std::move(fresh);
    Q_EMIT barChanged();
  }
}

// Gathers state from the player, the shell, the settings and the gestures, lets view::control_bar
// decide what fits, and flattens the answer for QML. Without a player the map is empty.
QVariantMap PlayerControlsModel::compute_bar() const {
  const PlayerEntity* e = m_view.m_entity;
  if (!e) return {};
  const auto& p = e->player();
  const view::Gestures& g = m_view.m_g;
  auto settings = m_view.m_settings.current();
  view::ControlInputs in;
  in.bar_width = m_view.m_seekbar.w;
  in.mini = m_view.m_mini;
  in.in_pip = m_view.m_in_pip;
  in.fullscreen = m_view.m_shell->fullscreen();
  in.window_fill = m_view.m_shell->window_fill();
  in.volume_hover = m_volume_hover;
  in.volume_drag = g.volume_drag;
  in.paused = p.paused();
  in.muted = p.muted();
  in.audio_only = p.audio_only();
  in.volume = p.volume();
  auto qpos = p.queue_position();
  // Either source is enough: an entry after the current one in the queue, or a next video from the
  // session. At index 2 of 3 entries the queue has nothing left, since 2 + 1 < 3 is false.
  in.has_next = (qpos && *qpos + 1 < p.queue().size()) || (m_view.m_session && m_view.m_session->next_video());
  in.captions_available = p.stream() && !p.stream()->caption_tracks.empty();
  in.captions_on = p.caption_track().has_value();
  in.live = p.stream() && p.stream()->is_live;
  in.duration = p.duration();
  in.shown_position = m_view.shown_position();
  if (settings->jump_ahead && !m_view.m_mini) in.jump_target = view::jump_ahead_target(p.heatmap(), p.position());
  // The small offset helps just after a seek to a chapter's start. If the player reports 119.995
  // for a chapter that begins at 120, the lookup uses 120.005 and finds the new chapter.
  in.chapter = view::chapter_title_at(p.chapters(), p.position() + 0.01);
  in.hide_chapters = settings->hide_chapters;
  view::ControlBar b = view::control_bar(in);
  // QML looks these entries up by key, and a wrong key gives undefined instead of a build error,
  // so rename a key on both sides. The labels are translated here. jumpTarget is 0 when there is
  // no target.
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

// ---- volume ----

void PlayerControlsModel::setVolumeBounds(qreal x, qreal y, qreal w, qreal h) {
  // The rectangle must be in the same coordinates as the x given to volumeSliderPressed, which
  // measures against it.
  m_volume = {float(x), float(y), float(w), float(h)};
}

// The full slider stands for 100, so 0.4 sets level 40. The range from 100 to 150 is reached
// through volumeStep.
void PlayerControlsModel::set_volume_from_fraction(float fraction) { set_volume_level(double(fraction) * 100); }

void PlayerControlsModel::set_volume_level(double volume) {
  PlayerEntity* e = m_view.m_entity;
  if (!e) return;
  double v = std::min(150.0, std::max(0.0, volume));
  auto& p = e->player();
  p.set_volume(v);
  // Choosing any level above zero also ends muting, otherwise the change would not be heard. Level
  // 0 leaves the mute state alone.
  if (v > 0 && p.muted()) p.toggle_mute();
  // The boost above 100 is not stored: 130 plays at 130 now, but 100 is written to the settings.
  m_view.m_settings.write({.volume = std::min(v, 100.0)});
}

void PlayerControlsModel::volumeSliderPressed(qreal x) {
  // The drag flag lives in the view's gestures, from where compute_bar passes it on to the layout.
  m_view.m_g.volume_drag = true;
  set_volume_from_fraction(view::pointer_fraction(float(x), m_volume));
  m_view.notify();
}

void PlayerControlsModel::volumeGroupHover(bool hovered) {
  if (hovered == m_volume_hover) return;
  m_volume_hover = hovered;
  m_view.notify();
}

void PlayerControlsModel::volumeStep(int direction) {
  PlayerEntity* e = m_view.m_entity;
  if (!e || direction == 0) return;
  // Steps start from the player's present volume and rely on set_volume_level for the limits: 98
  // goes up to 103, while 3 goes down to -2 and is set to 0.
  set_volume_level(e->volume() + (direction < 0 ? -5 : 5));
  m_view.showControls();
}

// ---- holding the bar ----

void PlayerControlsModel::setKeyboardInside(bool inside) {
  // Repeated reports of the same state stop here, so they do not call showControls again and
  // again.
  if (inside == m_keyboard_inside) return;
  m_keyboard_inside = inside;
  // Leaving it, the bar hides after the usual delay.
  if (!inside) m_view.showControls();
  m_view.notify();
}

void PlayerControlsModel::setPointerInside(bool inside) {
  if (inside == m_pointer_inside) return;
  m_pointer_inside = inside;
  // The flag is already cleared at this point, so showControls runs with the pointer counted as
  // outside.
  if (!inside) m_view.showControls();
  m_view.notify();
}

// ---- buttons ----

void PlayerControlsModel::buttonClicked(const QString& id_text) {
  PlayerEntity* e = m_view.m_entity;
  if (!e) return;
  auto& p = e->player();
  ShellActions& shell = *m_view.m_shell;
  const std::string id = id_text.toStdString();
  if (id == "c-play") {
    p.toggle_pause();
  } else if (id == "c-mute") {
    p.toggle_mute();
  } else if (id == "c-next") {
    player::play_next(p, m_view.m_session->next_video(), [&shell](const player::WatchRoute& r) {
      shell.navigate_to(route::Watch{r.video_id, r.playlist_id, r.start});
    });
  } else if (id == "c-chapter") {
    m_view.m_session->toggle_chapters_panel();
  } else if (id == "c-jump") {
    // The target is worked out again at the click, because playback may have moved on since the
    // bar was computed. With no target there is no seek, but the controls still show.
    if (auto target = view::jump_ahead_target(p.heatmap(), p.position())) p.seek(*target);
    m_view.showControls();
  } else if (id == "c-cc") {
    // Turning captions off needs no choice and happens at once. Turning them on needs a track, so
    // the click opens the captions page of the menu instead.
    if (p.caption_track()) {
      p.select_caption(false, 0);
    } else {
      m_view.m_g.menu_page = view::kMenuCaptions;
      m_view.notify();
    }
  } else if (id == "c-shot") {
    p.save_screenshot();
    m_view.showControls();
  } else if (id == "c-settings") {
    m_view.m_g.settings_clicked(m_view.now());
    m_view.notify();
  } else if (id == "c-mini") {
    shell.enter_mini_player();
  } else if (id == "c-pip") {
    // qmlEngine returns null for an object that no QML engine knows; the click then does nothing.
    if (QQmlEngine* engine = qmlEngine(&m_view); engine && m_view.m_pip) m_view.m_pip->open(*engine, *m_view.m_toasts);
  } else if (id == "c-theater") {
    m_view.m_settings.write({.toggle_theater_mode = true});
  } else if (id == "c-wfs") {
    shell.toggle_window_fill();
  } else if (id == "c-fs") {
    shell.toggle_fullscreen();
  }
}

}  // namespace kelvarin::ui
