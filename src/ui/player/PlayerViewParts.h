#pragma once
// The parts of one player view that change on their own: its control bar, its seek bar, its
// settings menu and the panels over its video (the statistics, the annotations, the SponsorBlock
// prompt). Each builds what QML draws of it and signals each property only when it changed, so a
// playing video wakes the bindings of what moved and no others. The view (PlayerViewModel) owns
// the state they share (its gestures, hover, bounds and the Player) and refreshes them; a part's
// handlers work that state through the view.
//
//   PlayerControls { model: vm }      // vm.controls.visible, vm.controls.bar, vm.controls.buttonClicked(id)
//   PlayerSeekBar { model: vm }       // vm.seekBar.seek, vm.seekBar.pressed(x), vm.seekBar.step(1)
//   PlayerSettingsMenu { model: vm }  // vm.menu.page, vm.menu.content, vm.menu.rowClicked(i)
//   PlayerStatsPanel { model: vm }    // vm.panels.statsRows, vm.panels.annotations, vm.panels.prompt
//
// Thread safety: UI thread only.

#include "ui/player/PanelRules.h"
#include "ui/player/ViewRules.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <string>

namespace kelvarin::ui {

class PlayerViewModel;

// The control bar of the page's view: whether it shows, and its buttons, volume, time and chapter
// (a map rebuilt while it shows, signalled when it came out different). The volume's hover, the
// keyboard's focus and the pointer inside the bar are its own.
class PlayerControlsModel : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
  Q_PROPERTY(QVariantMap bar READ bar NOTIFY barChanged)

 public:
  explicit PlayerControlsModel(PlayerViewModel& view) : m_view(view) {}

  bool visible() const { return m_visible; }
  QVariantMap bar() const { return m_bar; }
  // The keyboard's focus or the pointer inside the bar keep it shown.
  bool held() const { return m_keyboard_inside || m_pointer_inside; }
  bool pointer_inside() const { return m_pointer_inside; }
  const view::Bounds& volume_bounds() const { return m_volume; }

  // The volume slider measured after each layout, in window coordinates.
  Q_INVOKABLE void setVolumeBounds(qreal x, qreal y, qreal w, qreal h);
  Q_INVOKABLE void volumeSliderPressed(qreal window_x);
  Q_INVOKABLE void volumeGroupHover(bool hovered);
  // The keyboard on the focused volume slider: a step down (-1) or up (+1) by 5.
  Q_INVOKABLE void volumeStep(int direction);
  // Whether the keyboard's focus is inside the control bar, which keeps the bar shown.
  Q_INVOKABLE void setKeyboardInside(bool inside);
  // Whether the pointer is over the control bar, which keeps the bar shown (and the pointer too).
  Q_INVOKABLE void setPointerInside(bool inside);
  // The bar's buttons (and the seek bar's Enter, "c-play"), by element id.
  Q_INVOKABLE void buttonClicked(const QString& id);

  void set_volume_from_fraction(float fraction);
  // The bar is built only while it shows (`bar_shown`: the page's view with its controls visible).
  void refresh(bool visible, bool bar_shown);

 Q_SIGNALS:
  void visibleChanged();
  void barChanged();

 private:
  QVariantMap compute_bar() const;
  // 0 to 150; unmutes above 0 and keeps the setting (at most 100).
  void set_volume_level(double volume);

  PlayerViewModel& m_view;
  bool m_visible = false;
  bool m_volume_hover = false;
  bool m_keyboard_inside = false;
  bool m_pointer_inside = false;
  view::Bounds m_volume;
  QVariantMap m_bar;
};

// The seek bar of the page's view (chapters, buffered, hovered and played fills, the marks, the
// preview) and the mini player's progress line.
class PlayerSeekModel : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QVariantMap seek READ seek NOTIFY seekChanged)
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

 public:
  explicit PlayerSeekModel(PlayerViewModel& view) : m_view(view) {}

  QVariantMap seek() const { return m_seek; }
  // Of the shown position in the length, 0 to 1.
  double progress() const;

  // The bar measured after each layout, in the view's coordinates.
  Q_INVOKABLE void setBounds(qreal x, qreal y, qreal w, qreal h);
  Q_INVOKABLE void pressed(qreal view_x);
  Q_INVOKABLE void released();
  // The keyboard on the focused bar: back (-1) or on (+1) by the arrow-key seek step.
  Q_INVOKABLE void step(int direction);

  // Rebuilds what changed: the line in the mini player, the bar while the page's controls show.
  void refresh(bool mini, bool bar_shown);

 Q_SIGNALS:
  void seekChanged();
  void progressChanged();

 private:
  QVariantMap compute_seek() const;

  PlayerViewModel& m_view;
  QVariantMap m_seek;
  double m_progress = -1;
};

// The settings menu: its open page (255 closed) and that page's rows.
class PlayerMenuModel : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int page READ page NOTIFY pageChanged)
  Q_PROPERTY(QVariantMap content READ content NOTIFY contentChanged)

 public:
  explicit PlayerMenuModel(PlayerViewModel& view) : m_view(view) {}

  int page() const { return m_page; }
  QVariantMap content() const { return m_content; }

  Q_INVOKABLE void pressedOutside();
  Q_INVOKABLE void rowClicked(int index);
  Q_INVOKABLE void back();
  // Escape with the menu open: a sub-page goes back to the main list, the main list closes.
  Q_INVOKABLE void escape();

  void refresh();

 Q_SIGNALS:
  void pageChanged();
  void contentChanged();

 private:
  view::MenuInputs menu_inputs() const;
  QVariantMap compute_menu() const;

  PlayerViewModel& m_view;
  int m_page = 255;
  QVariantMap m_content;
};

// What shows over the page's video besides the controls: the statistics, the annotations and the
// SponsorBlock prompt.
class PlayerPanelsModel : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool statsShown READ stats_shown NOTIFY statsShownChanged)
  Q_PROPERTY(QVariantList statsRows READ stats_rows NOTIFY statsRowsChanged)
  Q_PROPERTY(bool annotationsShown READ annotations_shown NOTIFY annotationsShownChanged)
  Q_PROPERTY(QVariantList annotations READ annotations NOTIFY annotationsChanged)
  Q_PROPERTY(QVariantMap prompt READ prompt NOTIFY promptChanged)

 public:
  explicit PlayerPanelsModel(PlayerViewModel& view) : m_view(view) {}

  bool stats_shown() const { return m_stats_shown; }
  QVariantList stats_rows() const { return m_stats; }
  bool annotations_shown() const { return m_annotations_shown; }
  QVariantList annotations() const { return m_annotations; }
  QVariantMap prompt() const { return m_prompt; }
  // Whether the Player asks for the statistics in this view (the page's), as of now.
  bool stats_wanted() const;

  // The annotations' layer measured after each layout.
  Q_INVOKABLE void setAnnotationBounds(qreal w, qreal h);
  // By their index in the Player's list.
  Q_INVOKABLE void annotationHover(int index, bool entered);
  Q_INVOKABLE void annotationClicked(int index);
  // The prompt's button ("sb-skip", "sb-hl") and the statistics' close button ("stats-close").
  Q_INVOKABLE void buttonClicked(const QString& id);

  void refresh();

 Q_SIGNALS:
  void statsShownChanged();
  void statsRowsChanged();
  void annotationsShownChanged();
  void annotationsChanged();
  void promptChanged();

 private:
  bool annotations_wanted() const;
  QVariantList compute_stats_rows() const;
  QVariantList compute_annotations() const;
  QVariantMap compute_prompt() const;

  PlayerViewModel& m_view;
  double m_layer_w = 0, m_layer_h = 0;
  std::optional<std::string> m_hovered_annotation;
  bool m_stats_shown = false;
  bool m_annotations_shown = false;
  QVariantList m_stats, m_annotations;
  QVariantMap m_prompt{{"shown", false}};
};

}  // namespace kelvarin::ui
