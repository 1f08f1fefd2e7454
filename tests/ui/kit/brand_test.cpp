// The asset source: logo recolouring, the two icons drawn by the program, the icon set, and icons
// rendered in their colour.
#include "Fixtures.h"
#include "UiHarness.h"

#include "ui/mod/Assets.h"
#include "ui/mod/BrandAssets.h"
#include "ui/mod/SvgIcon.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fstream>
#include <sstream>

namespace kelvarin::ui {
namespace {

std::optional<std::string> fake_set(std::string_view path) {
  if (path == "icons/play.svg") return std::string("<svg>play</svg>");
  return std::nullopt;
}

TEST(BrandAssets, StoredLogoIsTheResourceFileAndHasEachStopOnce) {
  std::ifstream f(test::source_path("resources/brand/logo.svg"), std::ios::binary);
  std::stringstream file;
  file << f.rdbuf();
  EXPECT_EQ(file.str(), brand_logo_text());
  EXPECT_EQ(brand_logo_text().size(), 1138u);
  for (const char* stop : {"#FF5A5F", "#F0307E", "#7A3CF5"}) {
    const auto t = brand_logo_text();
    const auto at = t.find(stop);
    ASSERT_NE(at, std::string_view::npos) << stop;
    EXPECT_EQ(t.find(stop, at + 1), std::string_view::npos) << stop;
  }
}

TEST(BrandAssets, LogoPaths) {
  const std::string stored(brand_logo_text());
  struct Case { const char* path; bool logo; uint32_t accent; };
  const Case cases[] = {
      {"brand/logo-f0307e.svg", true, 0xF0307E},
      {"brand/logo-F0307E.svg", true, 0xF0307E},   // upper case
      {"brand/logo-+f0307e.svg", true, 0xF0307E},  // a plus sign
      {"brand/logo-0ff0033.svg", true, 0xFF0033},  // leading zero is not significant
      {"brand/logo-.svg", false, 0},               // nothing between
      {"brand/logo-xyz.svg", false, 0},            // no hexadecimal digits
      {"brand/logo-+.svg", false, 0},
      {"brand/logo--.svg", false, 0},
      {"brand/logo-1ff0033ff.svg", false, 0},      // nine significant digits
  };
  for (const auto& c : cases) {
    auto r = load_ui_asset(c.path, fake_set);
    if (c.logo) {
      ASSERT_TRUE(r.ok() && r->has_value()) << c.path;
      EXPECT_EQ(**r, brand_logo_svg(c.accent)) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_NE(r.error().to_string().find(c.path), std::string::npos) << c.path;
    }
  }
  EXPECT_EQ(brand_logo_svg(0xF0307E), stored);
  EXPECT_EQ(**load_ui_asset("brand/logo.svg", fake_set), stored);
}

// A logo colour above 0xFFFFFF made an eight-digit, invalid SVG colour.
TEST(BrandAssets, ColourAboveTwentyFourBitsIsMasked) {
  auto r = load_ui_asset("brand/logo-1ff0033.svg", fake_set);
  ASSERT_TRUE(r.ok() && r->has_value());
  EXPECT_EQ(**r, brand_logo_svg(0xFF0033));
  EXPECT_EQ((*r)->find("#1FF0033"), std::string::npos);
}

TEST(BrandAssets, AccentPathsAndNearestPreset) {
  EXPECT_EQ(brand_logo_path(0xFF0033), "brand/logo-ff0033.svg");
  EXPECT_EQ(brand_logo_path(0xF0307E), "brand/logo-f0307e.svg");
  EXPECT_EQ(nearest_accent_preset(0x123456).rgb, 0x2BA640u);
  EXPECT_EQ(brand_logo_path(0x123456), "brand/logo-2ba640.svg");
  EXPECT_EQ(nearest_accent_preset(0xFE0032).rgb, 0xFF0033u);
}

TEST(BrandAssets, ShiftHslKeepsGreysGrey) {
  EXPECT_EQ(shift_hsl(0x808080, 45, 3.0, 1.0), 0x808080u);
  EXPECT_EQ(shift_hsl(0x808080, 0, 1.0, 0.5), 0x404040u);
  EXPECT_EQ(shift_hsl(0xFF0000, 120, 1.0, 1.0), 0x00FF00u);
  EXPECT_EQ(shift_hsl(0xFF0000, -120, 1.0, 1.0), 0x0000FFu);
}

TEST(BrandAssets, OverridesNeverComeFromTheIconSet) {
  auto never = [](std::string_view) -> std::optional<std::string> { return std::string("from the set"); };
  for (const char* p : {"icons/history.svg", "icons/trash-2.svg"}) {
    auto r = load_ui_asset(p, never);
    ASSERT_TRUE(r.ok() && r->has_value());
    EXPECT_TRUE((*r)->starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\""));
    EXPECT_TRUE((*r)->ends_with("</svg>"));
  }
  EXPECT_FALSE(load_ui_asset("", never)->has_value());
  EXPECT_EQ(**load_ui_asset("icons/play.svg", fake_set), "<svg>play</svg>");
  EXPECT_FALSE(load_ui_asset("icons/nope.svg", fake_set).ok());
  // 11 to 14 characters with the logo prefix go straight to the icon set.
  EXPECT_EQ(**load_ui_asset("brand/logo-ab", never), "from the set");
}

TEST(BrandAssets, IconSetIsCompiledInWithItsLicence) {
  auto icon = load_ui_asset(std::string_view("icons/loader-circle.svg"));
  ASSERT_TRUE(icon.ok());
  EXPECT_NE(icon->find("currentColor"), std::string::npos);
  QFile licence(QStringLiteral(":/licenses/lucide-static.txt"));
  ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
  EXPECT_TRUE(licence.readAll().startsWith("ISC License"));
}

TEST(Icon, DrawsInItsColour) {
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 96; height: 48; color: "white"
    Row {
        Icon { objectName: "a"; name: "loader-circle"; width: 48; height: 48; color: "#ff0000" }
        Icon { objectName: "b"; name: "history"; width: 48; height: 48; color: "#0000ff" }
    }
})"));
  ASSERT_TRUE(root);
  EXPECT_TRUE(h.get("a")->property("valid").toBool());
  EXPECT_TRUE(h.get("b")->property("valid").toBool());
  const QImage shot = h.screenshot("kit-icons");
  int red = 0, blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 20);
}

}  // namespace
}  // namespace kelvarin::ui
