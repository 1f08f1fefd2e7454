#pragma once
// Helpers for the tests of a page's view: the page's component drawn on the window's background as
// the shell shows it (so a light theme is seen as light), the theme switched, whether an item is
// drawn, and a click once the page has settled where it is drawn (a panel just opened, a header
// that grew, are placed at the next frame).
//
//   QQuickItem* view = test::show_page(h, "SearchPage", page, 1280, 800);
//   test::use_theme(h, "light");
//   test::click_settled(h, "filters");
//
// PageWorld is what such a test's fixture starts from (`struct MyView : ::testing::Test,
// test::PageWorld`).

#include "FakeServer.h"
#include "TempDir.h"
#include "UiHarness.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/PageHost.h"

#include <QQuickItem>
#include <QString>

#include <memory>
#include <string>
#include <utility>

namespace kelvarin::test {

// Every remote host at a fake server on 127.0.0.1, a store file in a temporary folder on a manual
// clock, default settings, and the harness's context using that store and those settings.
struct PageWorld {
  PageWorld() {
    h.use_store(*store);
    h.use_settings(settings);
  }

  FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  TempDir dir;
  ManualClock clock{1'800'000'000};
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  SettingsHolder settings;  // the defaults
  ScopedSettingsHolder settings_scope{settings};
  UiHarness h;
};

inline QQuickItem* show_page(UiHarness& h, const QString& component, QObject* page, int width, int height) {
  return h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Rectangle {
    property QtObject page
    color: Pal.bg
    Loader { id: view; anchors.fill: parent }
    Component.onCompleted: view.setSource("%1.qml", {page: page})
})")
                        .arg(component),
                    {{"page", QVariant::fromValue<QObject*>(page)}, {"width", width}, {"height", height}});
}

// The page in a page host, as the shell shows its pages: host->setPage(another) puts it away as
// Back or another tab does, host->setPage(page) shows it again.
inline ui::PageHost* host_page(UiHarness& h, ui::PageObject* page, int width, int height) {
  h.load_qml(
      QStringLiteral("import QtQuick\nimport Kelvarin\n"
                     "Rectangle { color: Pal.bg; PageHost { objectName: \"page-host\"; anchors.fill: parent } }"),
      {{"width", width}, {"height", height}});
  auto* host = qobject_cast<ui::PageHost*>(h.find(QStringLiteral("page-host")));
  if (host) host->setPage(page);
  return host;
}

inline void use_theme(UiHarness& h, const std::string& theme) { h.apply_theme(theme); }

// Shown: visible with a width, after the pending events ran.
inline bool shown(UiHarness& h, const QString& name) {
  h.process();
  QQuickItem* i = h.find(name);
  return i && i->isVisible() && i->width() > 0;
}

inline void click_settled(UiHarness& h, const QString& name) {
  h.grab();
  h.process();
  h.grab();
  h.click(h.get(name));
}

}  // namespace kelvarin::test
