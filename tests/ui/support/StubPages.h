#pragma once
// Pages for tests whose subject is not the pages (the shell, the cards, the dialogs over them): every
// route kind makes a StubPage, drawn by the harness's StubPage.qml ("page-stub"), which shows only the
// route's title. A test adds the real builder of the kind it is about over them.
//
//   ui::PageFactory pages = test::stub_pages();
//   pages.add(RouteKind::Watch, [&](const Route& r) { return std::make_unique<WatchPage>(...); });

#include "ui/app/PageObject.h"
#include "ui/app/Route.h"

#include <QString>

#include <memory>

namespace kelvarin::test {

class StubPage final : public ui::PageObject {
 public:
  // Its object name is the route's title, which StubPage.qml shows.
  explicit StubPage(const ui::Route& route) : PageObject("StubPage") {
    setObjectName(QString::fromStdString(ui::route_title(route)));
  }
};

inline ui::PageFactory stub_pages() {
  ui::PageFactory pages;
  for (int k = 0; k < ui::kRouteKindCount; ++k)
    pages.add(static_cast<ui::RouteKind>(k), [](const ui::Route& r) { return std::make_unique<StubPage>(r); });
  return pages;
}

}  // namespace kelvarin::test
