#pragma once
// The parts of one player view that change on their own: its seek bar, its settings menu and the
// panels over its video (the statistics, the annotations, the SponsorBlock prompt). Each keeps what
// QML draws of it and signals only its own changes, so a playing video wakes the bindings of what
// moved and no others. The view (PlayerViewModel) owns the state they show (its gestures, hover,
// bounds and the Player) and refreshes them; a part's handlers work that state through the view.
//
//   PlayerSeekBar { model: vm }       // vm.seekBar.seek, vm.seekBar.pressed(x), vm.seekBar.step(1)
//   PlayerSettingsMenu { model: vm }  // vm.menu.page, vm.menu.content, vm.menu.rowClicked(i)
//   PlayerStatsPanel { model: vm }    // vm.panels.statsRows, vm.panels.annotations, vm.panels.prompt
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace kelvarin::ui {

class PlayerViewModel;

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
  PlayerViewModel& m_view;
  int m_page = 255;
  QVariantMap m_content;
};

// What shows over the page's video besides the controls: the statistics, the annotations and the
// SponsorBlock prompt.
class PlayerPanelsModel : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool statsShown READ stats_shown NOTIFY statsChanged)
  Q_PROPERTY(QVariantList statsRows READ stats_rows NOTIFY statsChanged)
  Q_PROPERTY(bool annotationsShown READ annotations_shown NOTIFY annotationsChanged)
  Q_PROPERTY(QVariantList annotations READ annotations NOTIFY annotationsChanged)
  Q_PROPERTY(QVariantMap prompt READ prompt NOTIFY promptChanged)

 public:
  explicit PlayerPanelsModel(PlayerViewModel& view) : m_view(view) {}

  bool stats_shown() const { return m_stats_shown; }
  QVariantList stats_rows() const { return m_stats; }
  bool annotations_shown() const { return m_annotations_shown; }
  QVariantList annotations() const { return m_annotations; }
  QVariantMap prompt() const { return m_prompt; }

  // The annotations' layer measured after each layout.
  Q_INVOKABLE void setAnnotationBounds(qreal w, qreal h);
  // By their index in the Player's list.
  Q_INVOKABLE void annotationHover(int index, bool entered);
  Q_INVOKABLE void annotationClicked(int index);

  void refresh();

 Q_SIGNALS:
  void statsChanged();
  void annotationsChanged();
  void promptChanged();

 private:
  PlayerViewModel& m_view;
  bool m_stats_shown = false;
  bool m_annotations_shown = false;
  QVariantList m_stats, m_annotations;
  QVariantMap m_prompt{{"shown", false}};
};

}  // namespace kelvarin::ui
