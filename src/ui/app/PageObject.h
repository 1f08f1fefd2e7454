#pragma once
// Pages as the shell keeps them, and the page factory that makes them.
//
// A page is a PageObject (the page entity: its state and behaviour) drawn by the component of the
// Kelvarin module named after its kind ("HomePage" draws in HomePage.qml), which receives the object
// as its `page` property. The shell holds pages through
// shared handles: the current page, a tab and stack entries may hold the same page, and the page
// (with its drawn item, scroll position and all) lives until the last of them lets go.
//
// The page factory builds the page of a route by its kind. The interface session makes the
// program's and adds one builder per page kind (register_pages, ui/startup/Wiring.h):
//
//   pages.add(RouteKind::Home, [&ui](const Route& r) { return std::make_unique<HomePage>(r, home_parts(ui), ...); });
//
// Every route kind has a builder: register_pages() ends by requiring it, so a kind left without one
// ends the start with a message naming it, and no route ever shows a page that is not there.
//
// Thread safety: UI thread only.

#include "ui/app/Navigation.h"
#include "ui/app/Route.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {

class PageObject : public QObject, public ShellPage {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("pages are made by the page factory")
  Q_PROPERTY(QString kind READ kindName CONSTANT)

 public:
  // `kind`: the page kind's name, which is also the name of the component that draws it.
  explicit PageObject(std::string kind, QObject* parent = nullptr);

  std::string_view kind() const override { return m_kind; }
  QString kindName() const { return QString::fromStdString(m_kind); }
  // Emits refreshRequested; the page's view draws again from the shared data.
  void refresh() override;
  std::string caption() const override { return m_caption; }

  // The page's drawn item, made once by the page host and kept with the page.
  QQuickItem* view() const { return m_view; }
  void set_view(QQuickItem* view) { m_view = view; }

  // Whether the page is on screen: its host says so as it shows the page and as it puts it away
  // (Back, another tab). A page starts shown; a page not shown asks for no further pages.
  bool is_shown() const { return m_shown; }
  void set_shown(bool shown);

 Q_SIGNALS:
  void refreshRequested();
  // The page's caption changed: the shell that shows it follows.
  void captionChanged();

 protected:
  // The caption the page shows in its tab and the window title (empty: its route's); the shell
  // follows a change.
  void set_caption(std::string caption);
  // The page was put away or shown again (is_shown() tells which).
  virtual void shown_changed() {}

 private:
  std::string m_kind;
  std::string m_caption;
  QPointer<QQuickItem> m_view;
  bool m_shown = true;
};

// A shared handle to a page. The page is deleted on the next turn of the event loop, so a page that
// navigated away from itself finishes the call it is in.
PageRef share_page(std::unique_ptr<PageObject> page);
// The page object behind a handle (null for a handle that holds something else).
PageObject* page_object(const PageRef& page);

using PageBuilder = std::function<std::unique_ptr<PageObject>(const Route& route)>;

class PageFactory {
 public:
  // Adds, or replaces, the builder of one kind of route.
  void add(RouteKind kind, PageBuilder builder);
  bool has(RouteKind kind) const;
  // The kinds without a builder, in their order.
  std::vector<RouteKind> missing() const;
  // Ends the process with a message naming the kinds without a builder, when there are any: the
  // pages are registered once, at start-up, and a route without a page is a fault of the program.
  void require_every_kind() const;
  // A new page for the route, made by its kind's builder; every call makes a new page. A kind
  // without a builder, or a builder that makes no page, ends the process with a message naming it.
  PageRef make(const Route& route) const;

 private:
  std::array<PageBuilder, kRouteKindCount> m_builders;
};

}  // namespace kelvarin::ui
