#pragma once
// One on-screen player over the one Player (PlayerHandle): the page's, the mini player's or the
// picture-in-picture window's. It owns the view's own state (the controls' hide deadline, the open
// settings-menu page, the seek-bar and volume drags, hold for double speed, the hovered annotation,
// the measured bounds) and turns it with the Player's state into what QML draws; every handler of
// the view is one method here. The rules are ViewRules.h and PanelRules.h.
//
//   PlayerView { mini: false }     // PlayerView.qml makes its PlayerViewModel
//
// Timers: one hide tick per show_controls() call and one statistics refresh a second while the
// statistics show, each on the kit's scheduler holding the view weakly.
//
// Thread safety: UI thread only.

#include "core/Clock.h"
#include "model/Items.h"
#include "ui/kit/Changes.h"
#include "ui/player/PanelRules.h"
#include "ui/player/PlayerViewParts.h"
#include "ui/player/ViewRules.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

namespace kelvarin {
class SettingsHolder;
struct SignedInServices;
}  // namespace kelvarin

namespace kelvarin::ui {

class OpenMenu;
class PipWindows;
class PlayerEntity;
class Scheduler;
class ShellActions;
class Toasts;
class WatchSession;
struct MenuHooks;

class PlayerViewModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool mini READ mini WRITE set_mini NOTIFY changed)
  Q_PROPERTY(bool inPip READ in_pip WRITE set_in_pip NOTIFY changed)
  // Whether the view shows (PlayerView binds its item's visibility). A view that does not show reads
  // nothing of the Player until it shows again.
  Q_PROPERTY(bool shown READ shown WRITE set_shown NOTIFY changed)
  Q_PROPERTY(QObject* player READ player_object NOTIFY changed)
  Q_PROPERTY(bool controlsVisible READ controls_visible NOTIFY changed)
  Q_PROPERTY(bool overlayVisible READ overlay_visible NOTIFY changed)
  // The mini player overlay's darkening (view::mini_overlay_shade): drawn into the picture by the
  // frame item, or as a layer.
  Q_PROPERTY(qreal pictureShade READ picture_shade NOTIFY changed)
  Q_PROPERTY(qreal layerShade READ layer_shade NOTIFY changed)
  Q_PROPERTY(bool cursorHidden READ cursor_hidden NOTIFY changed)
  Q_PROPERTY(bool hovered READ hovered NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  Q_PROPERTY(bool frameShown READ frame_shown NOTIFY changed)
  Q_PROPERTY(bool audioOnlyShown READ audio_only_shown NOTIFY changed)
  Q_PROPERTY(bool pipPlaceholderShown READ pip_placeholder_shown NOTIFY changed)
  Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY changed)
  Q_PROPERTY(bool loadingShown READ loading_shown NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ error_message NOTIFY changed)
  Q_PROPERTY(bool hasCurrent READ has_current NOTIFY changed)
  Q_PROPERTY(bool holdBadge READ hold_badge NOTIFY changed)
  Q_PROPERTY(QVariantMap bar READ bar NOTIFY barChanged)
  // The parts with change signals of their own (PlayerViewParts.h).
  Q_PROPERTY(kelvarin::ui::PlayerSeekModel* seekBar READ seek_bar CONSTANT)
  Q_PROPERTY(kelvarin::ui::PlayerMenuModel* menu READ menu CONSTANT)
  Q_PROPERTY(kelvarin::ui::PlayerPanelsModel* panels READ panels CONSTANT)

 public:
  // QML makes it (PlayerView.qml); from the engine's context it takes the Player, the watch session,
  // the shell, the settings, the scheduler of its timers, the open menu, the toasts, the menus'
  // hooks and the clock of its time rules.
  explicit PlayerViewModel(QObject* parent = nullptr);
  ~PlayerViewModel() override;
  void classBegin() override;
  void componentComplete() override {}

  bool mini() const { return m_mini; }
  void set_mini(bool mini);
  bool in_pip() const { return m_in_pip; }
  void set_in_pip(bool in_pip);
  bool shown() const { return m_shown; }
  void set_shown(bool shown);
  QObject* player_object() const;

  bool controls_visible() const;
  bool overlay_visible() const { return controls_visible() || m_hovered; }
  double picture_shade() const { return overlay_shade().picture; }
  double layer_shade() const { return overlay_shade().layer; }
  bool cursor_hidden() const { return m_cursor_hidden; }
  bool hovered() const { return m_hovered; }
  bool paused() const;
  bool frame_shown() const;
  bool audio_only_shown() const;
  // The page's view while the picture-in-picture window shows the video: a placeholder, not a copy.
  bool pip_placeholder_shown() const;
  QString thumbnail() const;
  bool loading_shown() const;
  QString error_message() const;
  bool has_current() const;
  bool hold_badge() const;
  double progress_fraction() const;
  bool stats_shown() const;
  // The maps and lists are rebuilt when the Player or the view changes, and signalled only when
  // they came out different, so a playing video redraws only what moved.
  QVariantMap bar() const { return m_bar; }
  int menu_page() const { return m_g.menu_page; }
  bool annotations_shown() const;
  QVariantMap sb_prompt() const;
  PlayerSeekModel* seek_bar() { return &m_seek_part; }
  PlayerMenuModel* menu() { return &m_menu_part; }
  PlayerPanelsModel* panels() { return &m_panels; }
  const view::Gestures& gestures() const { return m_g; }
  bool stats_task_running() const { return m_stats_task; }

  // Makes the controls visible now and schedules their hiding.
  Q_INVOKABLE void showControls();

  // Measured after each layout, in window coordinates.
  Q_INVOKABLE void setVolumeBounds(qreal x, qreal y, qreal w, qreal h);

  // The player element's pointer, in window coordinates.
  Q_INVOKABLE void hoverChanged(bool hovered);
  Q_INVOKABLE void mouseMoved(qreal x, qreal y, bool left_held);
  Q_INVOKABLE void leftPressed(qreal x, qreal y);
  Q_INVOKABLE void leftReleased();
  // The left button released anywhere in the window (ends a hold).
  Q_INVOKABLE void windowLeftReleased();

  // The click layer over the video.
  Q_INVOKABLE void clickLayerPressed();
  Q_INVOKABLE void clickLayerRightPressed(qreal window_x, qreal window_y);
  Q_INVOKABLE void videoClicked();

  // The control bar and the buttons over the video, by element id.
  Q_INVOKABLE void volumeSliderPressed(qreal window_x);
  Q_INVOKABLE void volumeGroupHover(bool hovered);
  Q_INVOKABLE void buttonClicked(const QString& id);

  // The keyboard on the focused volume slider: a step down (-1) or up (+1) by 5.
  Q_INVOKABLE void volumeStep(int direction);
  // Whether the keyboard's focus is inside the control bar, which keeps the bar shown.
  Q_INVOKABLE void setKeyboardInside(bool inside);
  // Whether the pointer is over the control bar, which keeps the bar shown (and the pointer too).
  Q_INVOKABLE void setPointerInside(bool inside);

 Q_SIGNALS:
  void changed();
  void barChanged();

 private:
  friend class PlayerSeekModel;
  friend class PlayerMenuModel;
  friend class PlayerPanelsModel;

  view::Instant now() const;
  void notify() { refresh(); }
  void refresh();
  QVariantList compute_stats_rows() const;
  QVariantMap compute_bar() const;
  QVariantMap compute_seek() const;
  QVariantMap compute_menu() const;
  QVariantList compute_annotations() const;
  void on_player_changed();
  // The handlers of the parts.
  void menu_pressed_outside();
  void menu_row_clicked(int index);
  void menu_back();
  void menu_escape();
  void set_seekbar_bounds(qreal x, qreal y, qreal w, qreal h);
  void seekbar_pressed(qreal view_x);
  void seek_wrap_released();
  void seek_step(int direction);
  void set_annotation_bounds(qreal w, qreal h);
  void annotation_hover(int index, bool entered);
  void annotation_clicked(int index);
  void schedule_hide_tick(view::Instant deadline, std::chrono::milliseconds delay);
  void start_stats_task();
  void start_hold_timer(view::Instant pressed);
  void end_hold();
  void commit_scrub();
  void set_volume_from_fraction(float fraction);
  // 0 to 150; unmutes above 0 and keeps the setting (at most 100).
  void set_volume_level(double volume);
  void pause_playback();
  void open_now_playing_page();
  void show_player_menu(qreal x, qreal y);
  view::MenuInputs menu_inputs() const;

  QPointer<PlayerEntity> m_entity;  // a view may outlive the Player it showed (the end of a test, the program)
  WatchSession* m_session = nullptr;
  ShellActions* m_shell = nullptr;
  SettingsHolder* m_settings = nullptr;
  const SignedInServices* m_sign_ins = nullptr;
  Scheduler* m_scheduler = nullptr;
  OpenMenu* m_open_menu = nullptr;
  Toasts* m_toasts = nullptr;
  MenuHooks* m_hooks = nullptr;
  const Clock* m_clock = nullptr;
  QPointer<PipWindows> m_pip;  // the session's; a view in the picture-in-picture window may outlive it
  SettingsWatch m_settings_watch;
  bool m_mini = false;
  bool m_in_pip = false;
  view::Instant m_hide_at;
  view::Gestures m_g;
  bool m_hovered = false;
  bool m_volume_hover = false;
  bool m_keyboard_inside = false;
  bool m_pointer_inside = false;
  bool m_cursor_hidden = false;
  bool m_stats_task = false;
  bool m_refresh_queued = false;
  bool m_shown = true;
  // The Player changed while the view did not show: it refreshes when it shows again.
  bool m_stale = false;
  // The Player's state and position as of the last refresh, and whether a change since shows nothing new.
  uint64_t m_refreshed_state = 0, m_refreshed_position = 0;
  bool shows_nothing_new() const;
  std::optional<std::string> m_hovered_annotation;
  struct Pointer {
    qreal x = 0, y = 0;
    bool left = false;
  };
  std::optional<Pointer> m_last_pointer;
  view::Bounds m_seekbar, m_volume;
  double m_layer_w = 0, m_layer_h = 0;
  // What the view's one change signal covers, as last signalled.
  view::OverlayShade overlay_shade() const;
  struct Scalars {
    bool controls = false, overlay = false, cursor_hidden = false, hovered = false, paused = false;
    bool frame = false, audio_only = false, pip_placeholder = false, loading = false, current = false;
    bool hold = false, mini = false, in_pip = false;
    QString thumbnail, error;
    const QObject* player = nullptr;
    bool operator==(const Scalars&) const = default;
  };
  std::optional<Scalars> m_scalars;
  QVariantMap m_bar;
  PlayerSeekModel m_seek_part{*this};
  PlayerMenuModel m_menu_part{*this};
  PlayerPanelsModel m_panels{*this};
};

}  // namespace kelvarin::ui
