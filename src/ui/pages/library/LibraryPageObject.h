#pragma once
// What the library pages' objects share: the list's rows (a LibraryRows the view binds to), one
// `changed` signal for every property the view reads, a redraw that coalesces the model's change
// reports into one per turn of the event loop, the list's geometry as the view reports it, and the
// view's width and rem size. The view reports the geometry when it changes; a draw that leaves the
// rows as they were tests the last report again (the model may have been busy when it came), so a
// list at its end asks for more even when nothing on screen moved.
//
//   class HistoryPage : public library::LibraryPageObject {
//     HistoryPage(...) : LibraryPageObject("HistoryPage") { m_model = ...(services, [this] { request_draw(); });
//     draw(); } void draw() override { rows().set_rows(m_model->rows()); Q_EMIT changed(); }
//   };
//
// Thread safety: UI thread only.

#include "ui/app/PageObject.h"
#include "ui/kit/QtText.h"
#include "ui/pages/library/DrawLater.h"
#include "ui/pages/library/LibraryRows.h"
#include "ui/pages/library/ListGeometry.h"

#include <QtQml/qqmlregistration.h>
#include <QString>

#include <optional>

#include <string>
#include <string_view>

namespace kelvarin::ui::library {

class LibraryPageObject : public PageObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(kelvarin::ui::library::LibraryRows* rows READ rows CONSTANT)

 public:
  explicit LibraryPageObject(std::string kind, QObject* parent = nullptr) : PageObject(std::move(kind), parent) {}

  LibraryRows* rows() { return &m_rows; }
  const LibraryRows* rows() const { return &m_rows; }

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
  // Publishes the model's state: the rows, then `changed`.
  virtual void draw() = 0;
  // The list's geometry, when no draw is on its way (the model asks for more near the end).
  virtual void list_moved(const ListGeometry& geometry) { (void)geometry; }
  // The content width, or 1000 px before the view was measured; the rem size.
  float layout_width() const { return m_width > 100 ? static_cast<float>(m_width) : 1000.0f; }
  float rem() const { return static_cast<float>(m_rem); }

 private:
  void draw_now();

  LibraryRows m_rows;
  DrawLater m_draw{this, [this] { draw_now(); }};
  std::optional<ListGeometry> m_geometry;
  double m_width = 0;
  double m_rem = 16;
};

}  // namespace kelvarin::ui::library
