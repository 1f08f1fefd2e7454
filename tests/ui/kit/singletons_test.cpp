// The kit's QML singletons: palette, rem, settings snapshot and language follow what is applied, and
// bindings that read them are evaluated again.
#include "UiHarness.h"

#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/AppSettings.h"
#include "ui/kit/Lang.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/UiScale.h"

#include <gtest/gtest.h>

#include <QColor>

namespace kelvarin::ui {
namespace {

// Each property binds to one singleton and the tests never assign to them, so a value that differs
// after a settings or language change shows that the binding ran again.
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
  // The probe is 10 rem wide, so 160 px means 16 px per rem at the default scale.
  EXPECT_DOUBLE_EQ(root->width(), 160.0);

  // The scale is kept within 0.75..1.5.
  h.apply_settings(*test::settings_with(R"({"theme": "light", "ui_scale": 2.0, "hide_channel_avatars": true})"));
  // The probe is not loaded again: the same root item must take the light surface colour through
  // its binding.
  EXPECT_EQ(root->property("color").value<QColor>(), to_qcolor(grey(242)));
  // The requested 2.0 is held to 1.5: 16 px × 1.5 = 24 px per rem, and 10 rem give 240 px.
  // Unclamped it would be 320.
  EXPECT_DOUBLE_EQ(root->width(), 240.0);
  EXPECT_TRUE(root->property("hidden").toBool());
  h.screenshot("kit-singletons-light");
}

TEST(Singletons, LanguageChangeRetranslatesBoundTexts) {
  // Declared before the harness, so it is destroyed after it.
  ScopedSettings scoped;
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QString::fromUtf8(kProbe));
  ASSERT_TRUE(root);
  EXPECT_EQ(root->property("loading").toString(), QStringLiteral("Loading…"));
  EXPECT_EQ(root->property("tabs").toString(), QStringLiteral("You can have up to 12 tabs open"));

  EXPECT_TRUE(test::set_settings(settings_holder(), R"({"app_language": "de"})"));
  // The kit is handed the language explicitly, read only once the settings have changed.
  h.kit().set_language(current_language());
  h.process();
  const QString german = root->property("loading").toString();
  // Checked apart from the comparison below, which alone would also pass if the lookup gave back
  // the English source text.
  EXPECT_NE(german, QStringLiteral("Loading…"));
  EXPECT_EQ(german.toStdString(), std::string(tr_in(AppLanguage::De, "Loading…")));
  EXPECT_EQ(h.kit().lang()->code(), QStringLiteral("de"));
  // A default-constructed QLocale is the process-wide default locale, so this shows that the
  // switch reaches Qt's own formatting as well as the kit's texts.
  EXPECT_EQ(QLocale().name().left(2), QStringLiteral("de"));
  EXPECT_EQ(h.engine().uiLanguage(), QStringLiteral("de"));
  // The default locale outlives this test, so the language goes back to English for the tests that
  // run after it in the same process.
  EXPECT_TRUE(test::set_settings(settings_holder(), R"({"app_language": "en"})"));
  h.kit().set_language(current_language());
}

// The kit's and the cards' keys come from each installed snapshot, each key into its own member; the
// defaults' record gives the structs' defaults.
TEST(Singletons, TheKitAndCardKeysFollowEachInstalledSnapshot) {
  AppSettings published(nullptr);
  EXPECT_EQ(published.kit_settings(), KitSettings{}) << "before the first snapshot";
  EXPECT_EQ(published.card_settings(), CardSettings{});
  struct Case {
    const char* keys;
    // Receives default structs and changes just the member that the case's key should reach.
    std::function<void(KitSettings&, CardSettings&)> expect;
  };
  // The accent is given in decimal because JSON has no hexadecimal numbers: 4105983 is 0x3EA6FF.
  const Case cases[] = {
      {"{}", [](KitSettings&, CardSettings&) {}},
      {R"({"theme": "light"})", [](KitSettings& k, CardSettings&) { k.theme = "light"; }},
      {R"({"accent": 4105983})", [](KitSettings& k, CardSettings&) { k.accent = 0x3EA6FF; }},
      {R"({"ui_scale": 1.25})", [](KitSettings& k, CardSettings&) { k.ui_scale = 1.25f; }},
      {R"({"app_language": "de"})", [](KitSettings& k, CardSettings&) { k.app_language = AppLanguage::De; }},
      {R"({"dearrow_titles": true})", [](KitSettings&, CardSettings& c) { c.dearrow_titles = true; }},
      {R"({"dearrow_thumbnails": true})", [](KitSettings&, CardSettings& c) { c.dearrow_thumbnails = true; }},
      {R"({"hide_view_counts": true})", [](KitSettings&, CardSettings& c) { c.hide_view_counts = true; }},
      {R"({"shorts_in_player": true})", [](KitSettings&, CardSettings& c) { c.shorts_in_player = true; }},
      {R"({"grid_columns": 4})", [](KitSettings&, CardSettings& c) { c.grid_columns = 4; }},
      {R"({"density": "compact"})", [](KitSettings&, CardSettings& c) { c.density = "compact"; }},
      {R"({"hide_explore": true})", [](KitSettings&, CardSettings& c) { c.hide_explore = true; }},
  };
  // One object takes all snapshots in turn, so a value left over from the case before fails too:
  // the accent case expects the default theme again after "light". Comparing both whole structs
  // also catches a key that lands in the wrong member.
  for (const Case& c : cases) {
    KitSettings kit;
    CardSettings cards;
    c.expect(kit, cards);
    published.install(test::settings_with(c.keys));
    EXPECT_EQ(published.kit_settings(), kit) << c.keys;
    EXPECT_EQ(published.card_settings(), cards) << c.keys;
  }
}

}  // namespace
}  // namespace kelvarin::ui
