#include "ui/app/PageHost.h"

#include "ui/app/PageObject.h"
#include "ui/mod/UiApp.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <cstdio>

namespace kelvarin::ui {

PageHost::PageHost(QQuickItem* parent) : QQuickItem(parent) { setClip(true); }

PageHost::~PageHost() {
  // Kept pages outlive the host; their items must not be deleted with it.
  for (QQuickItem* child : childItems()) child->setParentItem(nullptr);
}

QQuickItem* PageHost::pageItem() const { return m_page ? m_page->view() : nullptr; }

void PageHost::setPage(PageObject* page) {
  if (page == m_page) return;
  if (m_page && m_page->view()) {
    m_page->view()->setVisible(false);
    m_page->view()->setParentItem(nullptr);
  }
  m_page = page;
  if (QQuickItem* item = page ? view_of(page) : nullptr) {
    item->setParentItem(this);
    fit(item);
    item->setVisible(true);
  }
  Q_EMIT pageChanged();
}

QQuickItem* PageHost::view_of(PageObject* page) {
  if (page->view()) return page->view();
  QQmlEngine* engine = qmlEngine(this);
  if (!engine) return nullptr;
  QQmlComponent component(engine, module_url(page->component()));
  QObject* created = component.isReady() ? component.createWithInitialProperties(
                                               {{QStringLiteral("page"), QVariant::fromValue(page)}}, qmlContext(this))
                                         : nullptr;
  auto* item = qobject_cast<QQuickItem*>(created);
  if (!item) {
    std::fprintf(stderr, "page view %s: %s\n", qPrintable(page->component()), qPrintable(component.errorString()));
    delete created;
    return nullptr;
  }
  // The item belongs to its page: it goes when the page goes.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setParent(page);
  page->set_view(item);
  return item;
}

void PageHost::fit(QQuickItem* item) {
  item->setPosition({0, 0});
  item->setSize(size());
}

void PageHost::geometryChange(const QRectF& now, const QRectF& before) {
  QQuickItem::geometryChange(now, before);
  if (QQuickItem* item = pageItem()) fit(item);
}

}  // namespace kelvarin::ui
