/*
 * Swaps the drawn item whenever the page or kind changes. Both setters and componentComplete()
 * lead to show(), which puts the old item away and then reuses the page's kept view or has
 * make_item() build one. A PageObject's item is only detached when hidden, while any other item is
 * deleted.
 */
#include "ui/app/PageHost.h"

#include "core/Log.h"
#include "ui/kit/UiApp.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <cstdio>

namespace kelvarin::ui {

PageHost::PageHost(QQuickItem* parent) : QQuickItem(parent) { setClip(true); }

PageHost::~PageHost() {
  // Kept pages outlive the host: their items must not go with it.
  if (m_item && m_item_kept) m_item->setParentItem(nullptr);
}

void PageHost::setPage(QObject* page) {
  if (page == m_page) return;
  m_page = page;
  // Until the host is complete, values are only stored, so the first show() sees page and kind
  // together.
  if (isComponentComplete()) show();
  Q_EMIT pageChanged();
}

void PageHost::setKind(const QString& kind) {
  if (kind == m_kind) return;
  m_kind = kind;
  if (isComponentComplete()) show();
  Q_EMIT pageChanged();
}

void PageHost::componentComplete() {
  QQuickItem::componentComplete();
  show();
}

void PageHost::hide_current() {
  if (m_shown_page) m_shown_page->set_shown(false);
  m_shown_page = nullptr;
  // Also null when a deleted page took its item with it, since m_item is a QPointer.
  if (!m_item) return;
  if (m_item_kept) {
    m_item->setVisible(false);
    m_item->setParentItem(nullptr);
  } else {
    m_item->deleteLater();
  }
  m_item = nullptr;
}

void PageHost::show() {
  auto* kept = qobject_cast<PageObject*>(m_page);
  QQuickItem* next = kept ? kept->view() : nullptr;
  if (next && next == m_item) return;
  hide_current();
  // A PageObject names its own component, so it doesn't matter whether the page or kind property
  // is updated first.
  const QString component = kept ? kept->kindName() : m_kind;
  if (!next && !component.isEmpty()) {
    next = make_item(component, m_page);
    if (next && kept) {
      // The item belongs to its page: it goes when the page goes.
      next->setParent(kept);
      kept->set_view(next);
    }
  }
  m_item = next;
  m_item_kept = kept != nullptr;
  if (!next) return;
  next->setParentItem(this);
  next->setPosition({0, 0});
  next->setSize(size());
  next->setVisible(true);
  m_shown_page = kept;
  // Told last, so shown_changed() runs with the item already placed, sized and visible.
  if (kept) kept->set_shown(true);
}

QQuickItem* PageHost::make_item(const QString& component, QObject* page) {
  QQmlEngine* engine = qmlEngine(this);
  if (!engine) return nullptr;
  QQmlComponent c(engine, module_url(component));
  QObject* created = nullptr;
  if (c.isReady()) {
    QVariantMap properties;
    if (page) properties.insert(QStringLiteral("page"), QVariant::fromValue(page));
    created = c.createWithInitialProperties(properties, qmlContext(this));
  }
  auto* item = qobject_cast<QQuickItem*>(created);
  if (!item) {
    write_log(LogLevel::Error, "ui", "page view {}: {}", component.toStdString(), c.errorString().toStdString());
    delete created;
    return nullptr;
  }
  // The item's QObject parent decides its lifetime, not the JavaScript garbage collector.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  if (!page || !qobject_cast<PageObject*>(page)) item->setParent(this);
  return item;
}

void PageHost::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (m_item) m_item->setSize(now.size());
}

}  // namespace kelvarin::ui
