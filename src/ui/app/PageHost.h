#pragma once
// The place where the current page is drawn:
//
//   PageHost { page: Shell.page; kind: Shell.pageKind }
//
// The page is drawn by the component its kind names, which gets the page as its `page` property.
// A PageObject keeps the item made for it, so a page shown again by back, forward or a tab switch
// comes back as it was left: scroll position, loaded rows, text typed into its fields. The item
// fills the host. The host tells a page when it shows it and when it puts it away
// (PageObject::set_shown).
//
// Thread safety: UI thread only.

#include "ui/app/PageObject.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace kelvarin::ui {

class PageHost : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* page READ page WRITE setPage NOTIFY pageChanged)
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY pageChanged)
  Q_PROPERTY(QQuickItem* pageItem READ pageItem NOTIFY pageChanged)

 public:
  explicit PageHost(QQuickItem* parent = nullptr);
  ~PageHost() override;

  QObject* page() const { return m_page; }
  void setPage(QObject* page);
  QString kind() const { return m_kind; }
  void setKind(const QString& kind);
  QQuickItem* pageItem() const { return m_item; }

 Q_SIGNALS:
  void pageChanged();

 protected:
  void componentComplete() override;
  void geometryChange(const QRectF& now, const QRectF& before) override;

 private:
  void show();
  void hide_current();
  QQuickItem* make_item(const QString& component, QObject* page);

  QPointer<QObject> m_page;
  QString m_kind;
  QPointer<QQuickItem> m_item;
  QPointer<PageObject> m_shown_page;  // the page whose item is m_item
  bool m_item_kept = false;           // the item belongs to its page, not to the host
};

}  // namespace kelvarin::ui
