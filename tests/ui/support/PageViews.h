#pragma once
// Helpers for the tests of a page's view: the page's component drawn on the window's background as
// the shell shows it (so a light theme is seen as light), the theme switched, whether an item is
// drawn, and a click once the page has settled where it is drawn (a panel just opened, a header
// that grew, are placed at the next frame).
//
//   QQuickItem* view = test::show_page(h, "SearchPage", page, 1280, 800);
//   test::use_theme(h, "light");
//   test::click_settled(h, "filters");

#include "UiHarness.h"
#include "settings/Settings.h"

#include <QQuickItem>
#include <QString>

#include <string>

namespace kelvarin::test {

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

inline void use_theme(UiHarness& h, const std::string& theme) {
  Settings s = default_settings();
  s.theme = theme;
  h.apply_settings(s);
}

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
