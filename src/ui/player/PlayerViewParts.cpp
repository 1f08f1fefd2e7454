/*
 * Passes QML input from the seek bar, menu and panels on to the one PlayerViewModel, and on
 * refresh pulls freshly computed values back into cached copies. A signal goes out only when a
 * value differs from its cached copy. The handlers touch no cached value themselves, so what they
 * cause reaches these bindings at a later refresh.
 */
#include "ui/player/PlayerViewParts.h"

#include "ui/player/PlayerViewModel.h"

#include <cmath>

namespace kelvarin::ui {

namespace {

// Stores a fresh value and tells whether it differed.
template <typename T>
bool store(T& cached, T fresh) {
  // Maps and lists compare by content, so a rebuilt but equal one counts as unchanged.
  if (fresh == cached) return false;
  cached = std::move(fresh);
  return true;
}

}  // namespace

// ---- seek bar ----

double PlayerSeekModel::progress() const { return m_view.progress_fraction(); }

void PlayerSeekModel::setBounds(qreal x, qreal y, qreal w, qreal h) { m_view.set_seekbar_bounds(x, y, w, h); }

void PlayerSeekModel::pressed(qreal view_x) { m_view.seekbar_pressed(view_x); }

void PlayerSeekModel::released() { m_view.seek_wrap_released(); }

void PlayerSeekModel::step(int direction) { m_view.seek_step(direction); }

void PlayerSeekModel::refresh(bool mini, bool bar_shown) {
  // The mini player's progress line moves a thousandth at a time; the page's view does not show the
  // line, so its bindings are not woken on every frame.
  if (double progress = std::round(m_view.progress_fraction() * 1000) / 1000; mini && progress != m_progress) {
    // Only gates the signal: 0.12341 and 0.12344 both round to 0.123, so the second wakes nothing.
    // It starts at -1, so the first mini refresh signals even at 0.
    m_progress = progress;
    Q_EMIT progressChanged();
  }
  // While the bar is hidden compute_seek() is not run, and m_seek keeps its last value.
  if (bar_shown && store(m_seek, m_view.compute_seek())) Q_EMIT seekChanged();
}

// ---- settings menu ----

void PlayerMenuModel::pressedOutside() { m_view.menu_pressed_outside(); }

void PlayerMenuModel::rowClicked(int index) { m_view.menu_row_clicked(index); }

void PlayerMenuModel::back() { m_view.menu_back(); }

void PlayerMenuModel::escape() { m_view.menu_escape(); }

void PlayerMenuModel::refresh() {
  if (store(m_page, m_view.menu_page())) Q_EMIT pageChanged();
  if (store(m_content, m_view.compute_menu())) Q_EMIT contentChanged();
}

// ---- panels ----

void PlayerPanelsModel::setAnnotationBounds(qreal w, qreal h) { m_view.set_annotation_bounds(w, h); }

void PlayerPanelsModel::annotationHover(int index, bool entered) { m_view.annotation_hover(index, entered); }

void PlayerPanelsModel::annotationClicked(int index) { m_view.annotation_clicked(index); }

void PlayerPanelsModel::refresh() {
  const bool stats = m_view.stats_shown();
  // Stored before the test below: inside the || it would be skipped whenever the flag changed,
  // leaving old rows for the handlers of the shared signal.
  const bool rows = store(m_stats, m_view.compute_stats_rows());
  if (store(m_stats_shown, stats) || rows) Q_EMIT statsChanged();
  const bool annotations = m_view.annotations_shown();
  const bool boxes = store(m_annotations, m_view.compute_annotations());
  if (store(m_annotations_shown, annotations) || boxes) Q_EMIT annotationsChanged();
  if (store(m_prompt, m_view.sb_prompt())) Q_EMIT promptChanged();
}

}  // namespace kelvarin::ui
