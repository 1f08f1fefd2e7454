#pragma once
// What the library pages' objects add to the page base: the list's rows as a LibraryRows the view
// binds to (`rows`), followed by the base.
//
//   class HistoryPage : public library::LibraryPageObject {
//     HistoryPage(...) : LibraryPageObject("HistoryPage") { m_model = ...(services, [this] { request_draw(); });
//     draw(); } void draw() override { rows().set_rows(m_model->rows()); Q_EMIT changed(); }
//   };
//
// Thread safety: UI thread only.

#include "ui/kit/QtText.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/library/LibraryRows.h"

#include <QtQml/qqmlregistration.h>

#include <string>

namespace kelvarin::ui::library {

class LibraryPageObject : public PageBase {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(kelvarin::ui::library::LibraryRows* rows READ rows CONSTANT)

 public:
  explicit LibraryPageObject(std::string kind, QObject* parent = nullptr) : PageBase(std::move(kind), parent) {
    follow_rows(m_rows);
  }

  LibraryRows* rows() { return &m_rows; }
  const LibraryRows* rows() const { return &m_rows; }

 private:
  LibraryRows m_rows;
};

}  // namespace kelvarin::ui::library
