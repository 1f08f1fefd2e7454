#include "ui/app/PageObject.h"

#include "i18n/I18n.h"

namespace kelvarin::ui {

PageObject::PageObject(std::string kind, QObject* parent) : QObject(parent), m_kind(std::move(kind)) {}

void PageObject::refresh() { Q_EMIT refreshRequested(); }

void PageObject::set_caption(std::string caption) {
  if (caption == m_caption) return;
  m_caption = std::move(caption);
  Q_EMIT captionChanged();
}

void PageObject::set_shown(bool shown) {
  if (shown == m_shown) return;
  m_shown = shown;
  shown_changed();
}

UnavailablePage::UnavailablePage(const Route& route)
    : PageObject("UnavailablePage"), m_title(QString::fromStdString(route_title(route))) {}

QString UnavailablePage::message() const {
  std::string_view text = kelvarin::tr("This page is not available yet");
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

PageRef share_page(std::unique_ptr<PageObject> page) {
  PageObject* raw = page.release();
  std::shared_ptr<PageObject> shared(raw, [](PageObject* p) { p->deleteLater(); });
  return std::static_pointer_cast<ShellPage>(shared);
}

PageObject* page_object(const PageRef& page) { return dynamic_cast<PageObject*>(page.get()); }

void PageFactory::add(RouteKind kind, PageBuilder builder) {
  m_builders[static_cast<size_t>(kind)] = std::move(builder);
}

bool PageFactory::has(RouteKind kind) const { return static_cast<bool>(m_builders[static_cast<size_t>(kind)]); }

PageRef PageFactory::make(const Route& route) const {
  const PageBuilder& builder = m_builders[static_cast<size_t>(route_kind(route))];
  if (builder) {
    if (auto page = builder(route)) return share_page(std::move(page));
  }
  return share_page(std::make_unique<UnavailablePage>(route));
}

}  // namespace kelvarin::ui
