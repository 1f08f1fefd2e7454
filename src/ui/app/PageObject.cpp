/*
 * Carries a page from its builder to a shared handle and signals its changes to whatever draws it.
 * PageFactory keeps one builder slot per route kind; make() picks the slot by the route's kind,
 * runs the builder and passes the result to share_page(). Builders must be added before make()
 * needs them, because an empty slot aborts the process.
 */
#include "ui/app/PageObject.h"

#include "core/Log.h"

#include <fmt/format.h>

#include <cstdlib>

namespace kelvarin::ui {

PageObject::PageObject(std::string kind, QObject* parent) : QObject(parent), m_kind(std::move(kind)) {}

void PageObject::refresh() { Q_EMIT refreshRequested(); }

void PageObject::set_caption(std::string caption) {
  if (caption == m_caption) return;
  m_caption = std::move(caption);
  Q_EMIT captionChanged();
}

void PageObject::set_shown(bool shown) {
  // A new page already counts as shown, so its first set_shown(true) doesn't call shown_changed().
  if (shown == m_shown) return;
  m_shown = shown;
  shown_changed();
}

PageRef share_page(std::unique_ptr<PageObject> page) {
  PageObject* raw = page.release();
  std::shared_ptr<PageObject> shared(raw, [](PageObject* p) { p->deleteLater(); });
  // The cast handle shares the same control block, so the last release still runs the deleter on
  // the PageObject pointer.
  return std::static_pointer_cast<ShellPage>(shared);
}

// A null handle gives null too.
PageObject* page_object(const PageRef& page) { return dynamic_cast<PageObject*>(page.get()); }

namespace {

// A kind's name, for the messages of a program fault (in English, as the log is).
std::string_view kind_name(RouteKind kind) {
  switch (kind) {
    case RouteKind::Home: return "Home";
    case RouteKind::Explore: return "Explore";
    case RouteKind::Shorts: return "Shorts";
    case RouteKind::Subscriptions: return "Subscriptions";
    case RouteKind::Channels: return "Channels";
    case RouteKind::History: return "History";
    case RouteKind::Playlists: return "Playlists";
    case RouteKind::LocalPlaylist: return "LocalPlaylist";
    case RouteKind::Playlist: return "Playlist";
    case RouteKind::Search: return "Search";
    case RouteKind::Channel: return "Channel";
    case RouteKind::Watch: return "Watch";
    case RouteKind::Settings: return "Settings";
    case RouteKind::Downloads: return "Downloads";
  }
  return "?";
}

[[noreturn]] void page_fault(const std::string& message) {
  log_error("ui", message);
  std::abort();
}

}  // namespace

void PageFactory::add(RouteKind kind, PageBuilder builder) {
  m_builders[static_cast<size_t>(kind)] = std::move(builder);
}

// An empty std::function counts as no builder, even if it was passed to add().
bool PageFactory::has(RouteKind kind) const { return static_cast<bool>(m_builders[static_cast<size_t>(kind)]); }

std::vector<RouteKind> PageFactory::missing() const {
  std::vector<RouteKind> out;
  for (int k = 0; k < kRouteKindCount; ++k)
    if (!m_builders[static_cast<size_t>(k)]) out.push_back(static_cast<RouteKind>(k));
  return out;
}

void PageFactory::require_every_kind() const {
  const std::vector<RouteKind> kinds = missing();
  if (kinds.empty()) return;
  std::string names;
  // The separator is skipped for the first name: Home and Watch give "Home, Watch".
  for (RouteKind kind : kinds) names += (names.empty() ? "" : ", ") + std::string(kind_name(kind));
  page_fault("no page is registered for the route kinds " + names);
}

PageRef PageFactory::make(const Route& route) const {
  // The kind is the variant's index: a Watch route gives 11 and so uses m_builders[11].
  const RouteKind kind = route_kind(route);
  const PageBuilder& builder = m_builders[static_cast<size_t>(kind)];
  if (!builder) page_fault(fmt::format("no page is registered for the route kind {}", kind_name(kind)));
  auto page = builder(route);
  if (!page) page_fault(fmt::format("the page builder of the route kind {} made no page", kind_name(kind)));
  return share_page(std::move(page));
}

}  // namespace kelvarin::ui
