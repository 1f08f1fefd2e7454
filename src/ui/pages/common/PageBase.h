#pragma once
// What every page object shares: one `changed` signal for every property the view reads, a redraw
// that coalesces the model's change reports into one per turn of the event loop, the list's
// geometry as the view reports it, and the view's width and rem size. The view reports the geometry
// when it changes; a draw that leaves the rows as they were tests the last report again (the model
// may have been busy when it came), so a list at its end asks for more even when nothing on screen
// moved.
//
// A page keeps its state and loads in a plain model over the narrow services struct the wiring file
// builds for it (ui/startup/Wiring.cpp), hands its rows to the view through a CardList or a
// RowMapsModel (the library pages through their LibraryRows) that it follows, pages through
// ListPaging and hears the settings and the store through watch_settings / watch_store:
//
//   class SearchPage : public PageBase {
//     SearchPage(...) : PageBase("SearchPage") {
//       follow_rows(m_rows);
//       m_model = std::make_unique<SearchModel>(..., [this] { request_draw(); });
//       draw();
//     }
//     void draw() override { m_rows.update(...); Q_EMIT changed(); }
//     void list_moved(const ListGeometry& g) override { m_model->check_load_more(g); }
//   };
//
//   SearchPage.qml: ListView { model: page.rows; onContentYChanged: page.listMoved(...) }
//                   onWidthChanged: page.setLayout(width, Ui.rem)
//
// Thread safety: UI thread only.

#include "ui/app/PageObject.h"
#include "ui/pages/common/DrawLater.h"
#include "ui/pages/common/ListGeometry.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin::ui {

class PageBase : public PageObject {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  explicit PageBase(std::string kind, QObject* parent = nullptr) : PageObject(std::move(kind), parent) {}

  // The width of the view's content and the rem size (px); the page draws again for a new one.
  Q_INVOKABLE void setLayout(double width, double rem);
  // The list's content height, viewport height and scroll position (px from its top).
  Q_INVOKABLE void listMoved(double contentHeight, double height, double scrollY);

  void refresh() override;

 Q_SIGNALS:
  void changed();

 protected:
  // The model changed: one draw on the next turn.
  void request_draw() { m_draw.request(); }
  // Draws now, then tests the last geometry again if the rows stayed as they were.
  void draw_now();
  // A new width or rem size came from the view (`old_width`: the one before); by default the page
  // draws on the next turn.
  virtual void layout_changed(double old_width) {
    (void)old_width;
    request_draw();
  }
  // The layout the page starts with before its view reports one (the shell's page width, say).
  void start_layout(double width, double rem) {
    m_width = width;
    m_rem = rem > 0 ? rem : 16;
    m_laid_out = true;
  }
  // The last scroll position the view reported (px from the list's top), 0 before any.
  double scroll_y() const { return m_geometry ? m_geometry->scroll_y : 0; }
  bool draw_pending() const { return m_draw.pending(); }
  // Publishes the model's state: the rows, then `changed`.
  virtual void draw() = 0;
  // The list's geometry, when no draw is on its way (the model asks for more near the end).
  virtual void list_moved(const ListGeometry& geometry) { (void)geometry; }
  // The rows the view's list draws: a draw that leaves them as they were tests the last geometry
  // again. Follow the one list whose end asks for more.
  void follow_rows(QAbstractItemModel& rows);
  // The list went back to its top (a new list): the last report's scroll position is 0.
  void scroll_reset();
  // The content width, or 1000 px before the view was measured; the rem size.
  float layout_width() const { return m_width > 100 ? static_cast<float>(m_width) : 1000.0f; }
  float rem() const { return static_cast<float>(m_rem); }
  // The width as the view reported it, and whether it did yet.
  double view_width() const { return m_width; }
  bool laid_out() const { return m_laid_out; }

 private:
  DrawLater m_draw{this, [this] { draw_now(); }};
  std::optional<ListGeometry> m_geometry;
  uint64_t m_rows_revision = 0;
  double m_width = 0;
  double m_rem = 16;
  bool m_laid_out = false;
};

}  // namespace kelvarin::ui
