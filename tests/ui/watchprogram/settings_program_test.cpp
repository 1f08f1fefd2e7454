// The settings page in the real program's window (see WatchProgramFixture.h): the theme, the
// interface language and the interface size switched from the page change the open window at once,
// are saved, and a new interface starts with them; a search for a setting shows only the rows that
// match it.
#include "WatchProgramFixture.h"

#include "settings/SettingsHolder.h"
#include "ui/kit/Lang.h"
#include "ui/kit/UiScale.h"

#include <QFont>
#include <QImage>

namespace kelvarin::ui {
namespace {

class SettingsProgram : public test::WatchProgramFixture {
 protected:
  // The lightness (0 to 255) of the window's background as drawn, below the navigation.
  int background_lightness() {
    h.process();
    const QImage image = test::grab_window(window());
    return image.isNull() ? -1 : QColor(image.pixel(image.width() - 8, image.height() - 8)).lightness();
  }
  int title_pixel_size() {
    QQuickItem* title = item("settings-title");
    return title ? title->property("font").value<QFont>().pixelSize() : 0;
  }
  // Through the sidebar's entry, or the top bar's gear.
  void open_settings(const char* from = "s-set") {
    click(from);
    ASSERT_TRUE(h.run_until([&] { return item("row-theme") != nullptr; }));
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window(), *c);
    h.process();
  }
};

TEST_F(SettingsProgram, ThemeLanguageAndSizeChangeTheOpenWindowAndLastAcrossARestart) {
  start();
  open_settings();
  EXPECT_EQ(window().title(), "Settings - Kelvarin");
  ASSERT_LT(background_lightness(), 80);  // dark, the default
  const int size_before = title_pixel_size();

  // A search for a setting shows its rows only.
  click("settings-search-input");
  type("scroll");
  ASSERT_TRUE(h.run_until([&] { return item("row-sbar") != nullptr; }));
  EXPECT_EQ(item("row-theme"), nullptr);
  screenshot("settings-program-search");
  for (int i = 0; i < 6; ++i) QTest::keyClick(&window(), Qt::Key_Backspace);
  ASSERT_TRUE(h.run_until([&] { return item("row-theme") != nullptr; }));

  click("theme-1");  // Light
  ASSERT_TRUE(h.run_until([&] { return background_lightness() > 200; }));
  click("scale");
  click("scale-opt3");  // 125%
  ASSERT_TRUE(h.run_until([&] { return title_pixel_size() > size_before; }));
  click("app-language");
  click("app-language-opt2");  // Deutsch
  ASSERT_TRUE(h.run_until([&] { return text_of("settings-title") == "Allgemein"; }));
  EXPECT_EQ(window().title(), "Einstellungen - Kelvarin");
  EXPECT_TRUE(shows_text("sec-Player", "Player"));
  screenshot("settings-program-changed");

  // Saved: the settings file holds them, and a new interface starts with them.
  auto saved = SettingsHolder::load({data_dir() / "settings.json", nullptr});
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->current()->theme, "light");
  EXPECT_EQ(saved->current()->app_language, AppLanguage::De);
  EXPECT_EQ(saved->current()->ui_scale, 1.25f);
  // A new interface over the saved settings: light, in German, at 125 %.
  session.reset();
  start();
  h.process();
  const QImage image = test::save_screenshot(window(), "settings-program-restarted");
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(QColor(image.pixel(image.width() / 2, 4)).lightness(), 200);  // the top bar
  EXPECT_EQ(h.kit().lang()->code(), "de");
  EXPECT_DOUBLE_EQ(h.kit().scale()->rem(), 20);
}

}  // namespace
}  // namespace kelvarin::ui
