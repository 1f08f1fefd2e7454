#pragma once
// The place where the current page is drawn: `PageHost { page: AppShell.currentPage }`. The first
// time a page is shown its component is made (with the page as its `page` property) and kept with
// the page, so a page shown again by back, forward or a tab switch comes back as it was left:
// scroll position, loaded rows, text typed into its fields. The page's item fills the host.
//
// Thread safety: UI thread only.

#include "ui/app/PageObject.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

namespace kelvarin::ui {

class PageHost : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::PageObject* page READ page WRITE setPage NOTIFY pageChanged)
  Q_PROPERTY(QQuickItem* pageItem READ pageItem NOTIFY pageChanged)

 public:
  explicit PageHost(QQuickItem* parent = nullptr);
  ~PageHost() override;

  PageObject* page() const { return m_page; }
  void setPage(PageObject* page);
  QQuickItem* pageItem() const;

 Q_SIGNALS:
  void pageChanged();

 protected:
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  QQuickItem* view_of(PageObject* page);
  void fit(QQuickItem* item);

  QPointer<PageObject> m_page;
};

}  // namespace kelvarin::ui
