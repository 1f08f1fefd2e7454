#pragma once
// One on-screen player over the one Player (PlayerHandle): the page's, the mini player's or the
// picture-in-picture window's. It owns the view's own state (the controls' hide deadline, the open
// settings-menu page, the seek-bar and volume drags, hold for double speed, the measured bounds)
// and turns it with the Player's state into what QML draws: the picture, its stand-ins and the
// mini player's overlay here, the control bar, the seek bar, the settings menu and the panels over
// the video in its parts (PlayerViewParts.h), each with its own properties and handlers. Every
// property signals its own changes only. The rules are ViewRules.h and PanelRules.h.
//
//   PlayerView { mini: false }     // PlayerView.qml makes its PlayerViewModel
//
// Timers: one hide tick per show_controls() call and one statistics refresh a second while the
// statistics show, each on the kit's scheduler holding the view weakly.
//
// Thread safety: UI thread only.

#include "core/Clock.h"
#include "model/Items.h"
#include "player/controller/PlaybackSettings.h"
#include "ui/kit/Changes.h"
#include "ui/player/PanelRules.h"
#include "ui/player/PlayerViewParts.h"
#include "ui/player/ViewRules.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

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
  // Each property signals only its own changes: a playing video wakes the bindings of what moved.
  Q_PROPERTY(bool mini READ mini WRITE set_mini NOTIFY miniChanged)
  Q_PROPERTY(bool inPip READ in_pip WRITE set_in_pip NOTIFY inPipChanged)
  // Whether the view shows (PlayerView binds its item's visibility). A view that does not show reads
  // nothing of the Player until it shows again.
  Q_PROPERTY(bool shown READ shown WRITE set_shown NOTIFY shownChanged)
  Q_PROPERTY(QObject* player READ player_object NOTIFY playerChanged)
  Q_PROPERTY(bool overlayVisible READ overlay_visible NOTIFY overlayVisibleChanged)
  // The mini player overlay's darkening (view::mini_overlay_shade): drawn into the picture by the
  // frame item, or as a layer.
  Q_PROPERTY(qreal pictureShade READ picture_shade NOTIFY pictureShadeChanged)
  Q_PROPERTY(qreal layerShade READ layer_shade NOTIFY layerShadeChanged)
  Q_PROPERTY(bool cursorHidden READ cursor_hidden NOTIFY cursorHiddenChanged)
  Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
  Q_PROPERTY(bool frameShown READ frame_shown NOTIFY frameShownChanged)
  Q_PROPERTY(bool audioOnlyShown READ audio_only_shown NOTIFY audioOnlyShownChanged)
  Q_PROPERTY(bool pipPlaceholderShown READ pip_placeholder_shown NOTIFY pipPlaceholderShownChanged)
  Q_PROPERTY(QString thumbnail READ thumbnail NOTIFY thumbnailChanged)
  Q_PROPERTY(bool loadingShown READ loading_shown NOTIFY loadingShownChanged)
  Q_PROPERTY(QString errorMessage READ error_message NOTIFY errorMessageChanged)
  Q_PROPERTY(bool hasCurrent READ has_current NOTIFY hasCurrentChanged)
  Q_PROPERTY(bool holdBadge READ hold_badge NOTIFY holdBadgeChanged)
  // The parts with change signals of their own (PlayerViewParts.h).
  Q_PROPERTY(kelvarin::ui::PlayerControlsModel* controls READ controls CONSTANT)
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
  double picture_shade() const { return m_last.shade.picture; }
  double layer_shade() const { return m_last.shade.layer; }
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
  int menu_page() const { return m_g.menu_page; }
  PlayerControlsModel* controls() { return &m_controls; }
  PlayerSeekModel* seek_bar() { return &m_seek_part; }
  PlayerMenuModel* menu() { return &m_menu_part; }
  PlayerPanelsModel* panels() { return &m_panels; }
  const view::Gestures& gestures() const { return m_g; }
  bool stats_task_running() const { return m_stats_task; }

  // Makes the controls visible now and schedules their hiding.
  Q_INVOKABLE void showControls();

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

  // The mini player's buttons and the error panel's, by element id (the control bar's are the
  // controls' own).
  Q_INVOKABLE void buttonClicked(const QString& id);

 Q_SIGNALS:
  void miniChanged();
  void inPipChanged();
  void shownChanged();
  void playerChanged();
  void overlayVisibleChanged();
  void pictureShadeChanged();
  void layerShadeChanged();
  void cursorHiddenChanged();
  void hoveredChanged();
  void pausedChanged();
  void frameShownChanged();
  void audioOnlyShownChanged();
  void pipPlaceholderShownChanged();
  void thumbnailChanged();
  void loadingShownChanged();
  void errorMessageChanged();
  void hasCurrentChanged();
  void holdBadgeChanged();

 private:
  friend class PlayerControlsModel;
  friend class PlayerSeekModel;
  friend class PlayerMenuModel;
  friend class PlayerPanelsModel;

  view::Instant now() const;
  void notify() { refresh(); }
  void refresh();
  void on_player_changed();
  void schedule_hide_tick(view::Instant deadline, std::chrono::milliseconds delay);
  void start_stats_task();
  void start_hold_timer(view::Instant pressed);
  void end_hold();
  void commit_scrub();
  void pause_playback();
  void open_now_playing_page();
  void show_player_menu(qreal x, qreal y);
  // The video's time as the view shows it: the scrubbed point while the seek bar is dragged.
  double shown_position() const;

  QPointer<PlayerEntity> m_entity;  // a view may outlive the Player it showed (the end of a test, the program)
  WatchSession* m_session = nullptr;
  ShellActions* m_shell = nullptr;
  PlaybackSettingsPort m_settings;  // the context's settings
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
  bool m_cursor_hidden = false;
  bool m_stats_task = false;
  bool m_refresh_queued = false;
  bool m_shown = true;
  // The Player changed while the view did not show: it refreshes when it shows again.
  bool m_stale = false;
  // The Player's state and position as of the last refresh, and whether a change since shows nothing new.
  uint64_t m_refreshed_state = 0, m_refreshed_position = 0;
  bool shows_nothing_new() const;
  struct Pointer {
    qreal x = 0, y = 0;
    bool left = false;
  };
  std::optional<Pointer> m_last_pointer;
  view::Bounds m_seekbar;
  // What the view's properties showed as of the last refresh, each signalled when it changes.
  struct Shown {
    bool controls = false, overlay = false, cursor_hidden = false, hovered = false, paused = false;
    bool frame = false, audio_only = false, pip_placeholder = false, loading = false, current = false;
    bool hold = false;
    view::OverlayShade shade;
    QString thumbnail, error;
    const QObject* player = nullptr;
  };
  Shown m_last;
  bool m_refreshed = false;
  PlayerControlsModel m_controls{*this};
  PlayerSeekModel m_seek_part{*this};
  PlayerMenuModel m_menu_part{*this};
  PlayerPanelsModel m_panels{*this};
};

}  // namespace kelvarin::ui
