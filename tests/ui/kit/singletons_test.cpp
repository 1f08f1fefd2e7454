// The kit's QML singletons: palette, rem, settings snapshot and language follow what is applied, and
// bindings that read them are evaluated again.
#include "UiHarness.h"

#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/Lang.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/UiScale.h"

#include <gtest/gtest.h>

#include <QColor>

namespace kelvarin::ui {
namespace {

const char* kProbe = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 10 * Ui.rem; height: 2 * Ui.rem
    color: Pal.surface
    property bool hidden: AppSettings.hide_channel_avatars
    property string loading: I18n.tr("Loading…")
    property string tabs: I18n.trFmt("You can have up to {0} tabs open", 12)
    Text { objectName: "t"; text: parent.loading; color: Pal.text; textFormat: Text.PlainText }
}
)";

TEST(Singletons, ThemeAccentAndScaleReachBindings) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QString::fromUtf8(kProbe));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->property("color").value<QColor>(), to_qcolor(grey(33)));
  EXPECT_DOUBLE_EQ(root->width(), 160.0);

  Settings s = default_settings();
  s.theme = "light";
  s.ui_scale = 2.0f;  // kept within 0.75..1.5
  s.hide_channel_avatars = true;
  h.apply_settings(s);
  EXPECT_EQ(root->property("color").value<QColor>(), to_qcolor(grey(242)));
  EXPECT_DOUBLE_EQ(root->width(), 240.0);
  EXPECT_TRUE(root->property("hidden").toBool());
  h.screenshot("kit-singletons-light");
}

TEST(Singletons, LanguageChangeRetranslatesBoundTexts) {
  Settings s = default_settings();
  ScopedSettings scoped(s);
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QString::fromUtf8(kProbe));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->property("loading").toString(), QStringLiteral("Loading…"));
  EXPECT_EQ(root->property("tabs").toString(), QStringLiteral("You can have up to 12 tabs open"));

  update_settings([](Settings& x) { x.app_language = AppLanguage::De; });
  h.kit().set_language(current_language());
  h.process();
  const QString german = root->property("loading").toString();
  EXPECT_NE(german, QStringLiteral("Loading…"));
  EXPECT_EQ(german.toStdString(), std::string(tr_in(AppLanguage::De, "Loading…")));
  EXPECT_EQ(h.kit().lang()->code(), QStringLiteral("de"));
  EXPECT_EQ(QLocale().name().left(2), QStringLiteral("de"));
  EXPECT_EQ(h.engine().uiLanguage(), QStringLiteral("de"));
  update_settings([](Settings& x) { x.app_language = AppLanguage::En; });
  h.kit().set_language(current_language());
}

}  // namespace
}  // namespace kelvarin::ui
