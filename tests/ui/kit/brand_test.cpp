// The asset source: logo recolouring, the two icons drawn by the program, the icon set, and icons
// rendered in their colour.
#include "Fixtures.h"
#include "UiHarness.h"

#include "ui/kit/Assets.h"
#include "ui/kit/BrandAssets.h"
#include "ui/kit/BrandIcons.h"
#include "ui/kit/SvgIcon.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace kelvarin::ui {
namespace {

// Icon set with one entry, so a test can tell a hit from a miss: any path but icons/play.svg gives
// nullopt, which load_ui_asset turns into an error, as icons/nope.svg shows further down.
std::optional<std::string> fake_set(std::string_view path) {
  if (path == "icons/play.svg") return std::string("<svg>play</svg>");
  return std::nullopt;
}

TEST(BrandAssets, StoredLogoIsTheResourceFileAndHasEachStopOnce) {
  // Opened in binary mode, so no line ending is converted and the comparison is byte for byte.
  std::ifstream f(test::source_path("resources/brand/logo.svg"), std::ios::binary);
  std::stringstream file;
  file << f.rdbuf();
  EXPECT_EQ(file.str(), brand_logo_text());
  EXPECT_EQ(brand_logo_text().size(), 1138u);
  // The second search starts one past the first hit, so a stop colour that is missing or repeated
  // fails here.
  for (const char* stop : {"#FF5A5F", "#F0307E", "#7A3CF5"}) {
    const auto t = brand_logo_text();
    const auto at = t.find(stop);
    ASSERT_NE(at, std::string_view::npos) << stop;
    EXPECT_EQ(t.find(stop, at + 1), std::string_view::npos) << stop;
  }
}

TEST(BrandAssets, LogoPaths) {
  const std::string stored(brand_logo_text());
  // accent is read only when logo is true; the rejected paths carry 0 to fill the field.
  struct Case {
    const char* path;
    bool logo;
    uint32_t accent;
  };
  const Case cases[] = {
      {"brand/logo-f0307e.svg", true, 0xF0307E},
      {"brand/logo-F0307E.svg", true, 0xF0307E},   // upper case
      {"brand/logo-+f0307e.svg", true, 0xF0307E},  // a plus sign
      {"brand/logo-0ff0033.svg", true, 0xFF0033},  // leading zero is not significant
      {"brand/logo-.svg", false, 0},               // nothing between
      {"brand/logo-xyz.svg", false, 0},            // no hexadecimal digits
      {"brand/logo-+.svg", false, 0},
      {"brand/logo--.svg", false, 0},
      {"brand/logo-1ff0033ff.svg", false, 0},  // nine significant digits
  };
  for (const auto& c : cases) {
    auto r = load_ui_asset(c.path, fake_set);
    if (c.logo) {
      // The result has two layers: ok() says nothing failed, has_value() says an asset was found.
      // Hence the double dereference below, which the ASSERT must guard.
      ASSERT_TRUE(r.ok() && r->has_value()) << c.path;
      EXPECT_EQ(**r, brand_logo_svg(c.accent)) << c.path;
    } else {
      ASSERT_FALSE(r.ok()) << c.path;
      EXPECT_NE(r.error().to_string().find(c.path), std::string::npos) << c.path;
    }
  }
  // 0xF0307E is the stored logo's own accent, so recolouring with it must give back the stored
  // text unchanged.
  EXPECT_EQ(brand_logo_svg(0xF0307E), stored);
  EXPECT_EQ(**load_ui_asset("brand/logo.svg", fake_set), stored);
}

// A logo colour above 0xFFFFFF made an eight-digit, invalid SVG colour.
TEST(BrandAssets, ColourAboveTwentyFourBitsIsMasked) {
  // Seven significant digits are still accepted, but only the low 24 bits count: 0x1FF0033 becomes
  // 0xFF0033.
  auto r = load_ui_asset("brand/logo-1ff0033.svg", fake_set);
  ASSERT_TRUE(r.ok() && r->has_value());
  EXPECT_EQ(**r, brand_logo_svg(0xFF0033));
  EXPECT_EQ((*r)->find("#1FF0033"), std::string::npos);
}

TEST(BrandAssets, AccentPathsAndNearestPreset) {
  EXPECT_EQ(brand_logo_path(0xFF0033), "brand/logo-ff0033.svg");
  EXPECT_EQ(brand_logo_path(0xF0307E), "brand/logo-f0307e.svg");
  // 0x123456 is no preset and snaps to 0x2BA640. The path is built from the snapped colour, not
  // the one asked for, so only preset colours are expected in it.
  EXPECT_EQ(nearest_accent_preset(0x123456).rgb, 0x2BA640u);
  EXPECT_EQ(brand_logo_path(0x123456), "brand/logo-2ba640.svg");
  EXPECT_EQ(nearest_accent_preset(0xFE0032).rgb, 0xFF0033u);
}

TEST(BrandAssets, ShiftHslKeepsGreysGrey) {
  // A grey has no saturation, so turning its hue by 45 degrees and tripling its saturation must
  // change nothing. The last factor scales lightness: halving it takes 0x80 to 0x40.
  EXPECT_EQ(shift_hsl(0x808080, 45, 3.0, 1.0), 0x808080u);
  EXPECT_EQ(shift_hsl(0x808080, 0, 1.0, 0.5), 0x404040u);
  // Hue is in degrees and wraps: red sits at 0, so +120 gives green and -120 lands on 240, blue.
  EXPECT_EQ(shift_hsl(0xFF0000, 120, 1.0, 1.0), 0x00FF00u);
  EXPECT_EQ(shift_hsl(0xFF0000, -120, 1.0, 1.0), 0x0000FFu);
}

TEST(BrandAssets, OverridesNeverComeFromTheIconSet) {
  // This set answers every path, so an override wrongly looked up in it would come back as this
  // text and fail the checks on its opening tag.
  auto never = [](std::string_view) -> std::optional<std::string> { return std::string("from the set"); };
  for (const char* p : {"icons/history.svg", "icons/trash-2.svg", "shapes/disc.svg"}) {
    auto r = load_ui_asset(p, never);
    ASSERT_TRUE(r.ok() && r->has_value());
    EXPECT_TRUE((*r)->starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\""));
    EXPECT_TRUE((*r)->ends_with("</svg>"));
  }
  // An empty path is not an error: the result is ok but holds nothing, even with a set that would
  // have answered. An unknown icon, two lines down, is an error.
  EXPECT_FALSE(load_ui_asset("", never)->has_value());
  EXPECT_EQ(**load_ui_asset("icons/play.svg", fake_set), "<svg>play</svg>");
  EXPECT_FALSE(load_ui_asset("icons/nope.svg", fake_set).ok());
  // 11 to 14 characters with the logo prefix go straight to the icon set.
  EXPECT_EQ(**load_ui_asset("brand/logo-ab", never), "from the set");
}

TEST(BrandAssets, IconSetIsCompiledInWithItsLicence) {
  // Without a set argument the compiled-in icons are used, and the value is the text itself, with
  // no optional inside.
  auto icon = load_ui_asset(std::string_view("icons/loader-circle.svg"));
  ASSERT_TRUE(icon.ok());
  EXPECT_NE(icon->find("currentColor"), std::string::npos);
  QFile licence(QStringLiteral(":/licenses/lucide-static.txt"));
  ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
  EXPECT_TRUE(licence.readAll().startsWith("ISC License"));
}

TEST(Icon, DrawsInItsColour) {
  test::UiHarness h;
  // One icon comes from the icon set and the other is drawn by the program, so both sources are
  // rendered. Pure red and pure blue keep their pixels apart when counted.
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
      // The low limits on the other two channels shut out the white background, where all three
      // are 255, and the pale pixels along the edges.
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
      if (c.blue() > 200 && c.red() < 80 && c.green() < 80) ++blue;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 20);
}

// The Windows program carried no icon resources, so the shortcuts that name icons 101 to 107 and the
// window icons lost their icon. The resource script names the program's own icon and one per accent
// preset; each file holds the logo, drawn now, at every size.
TEST(BrandAssets, WindowsIconFilesAreTheLogoOfEveryPreset) {
  struct Icon {
    std::string svg;
    std::vector<int> sizes;
  };
  std::map<int, Icon> expected = {
      {kDefaultIconId, {std::string(brand_logo_text()), {kProgramIconSizes.begin(), kProgramIconSizes.end()}}}};
  // Keyed by icon id: two presets sharing an id would overwrite each other here, and the size
  // comparison with the resource script would then be off.
  for (const auto& preset : kAccentPresets)
    expected[preset.icon_id] = {brand_logo_svg(preset.rgb), {kAccentIconSizes.begin(), kAccentIconSizes.end()}};

  const auto folder = test::source_path("resources/windows");
  std::ifstream rc(folder / "kelvarin.rc");
  std::map<int, std::string> named;
  // The raw string needs its own delimiter because the pattern itself contains a bracket followed
  // by a quote. Script lines of any other form are skipped.
  const std::regex line(R"re(^(\d+) ICON "([^"]+)"$)re");
  for (std::string text; std::getline(rc, text);) {
    std::smatch m;
    if (std::regex_match(text, m, line)) named[std::stoi(m[1])] = m[2];
  }
  // Equal sizes here, plus the lookup of every expected id in the loop, mean the script names
  // exactly these ids and no more.
  ASSERT_EQ(named.size(), expected.size());
  // Setting this variable, to any value, makes the test write the files instead of comparing them.
  // A second run without it is needed to check the result.
  const bool write = std::getenv("KELVARIN_WRITE_ICONS") != nullptr;
  for (const auto& [id, icon] : expected) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(named.count(id));
    const auto path = folder / named[id];
    if (write) {
      std::ofstream(path, std::ios::binary) << logo_icon_file(icon.svg, icon.sizes);
      continue;
    }
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 6u) << path;
    // Reads little-endian numbers. The casts to uint8_t matter where char is signed: a byte of
    // 0xFF would otherwise become -1 and spoil the higher bits.
    auto u16 = [&](size_t at) { return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8; };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    EXPECT_EQ(u16(2), 1u) << "an icon file";
    ASSERT_EQ(u16(4), icon.sizes.size());
    for (size_t i = 0; i < icon.sizes.size(); ++i) {
      // The file starts with a 6-byte header, followed by 16 bytes per image, so the second entry
      // begins at 22. Within an entry, the image's length is at 8 and its offset in the file at
      // 12.
      const size_t entry = 6 + 16 * i;
      const int size = icon.sizes[i];
      // The width has a single byte, so 256 is stored as 0, while 48 stays 48.
      EXPECT_EQ(uint8_t(bytes[entry]), size % 256);
      EXPECT_EQ(u16(entry + 6), 32u) << "32-bit colour";
      const QImage stored = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data() + u32(entry + 12)),
                                             static_cast<int>(u32(entry + 8)), "PNG");
      ASSERT_EQ(stored.size(), QSize(size, size)) << size;
      EXPECT_TRUE(stored.hasAlphaChannel());
      const QImage drawn = render_logo(icon.svg, size).convertToFormat(QImage::Format_ARGB32);
      int worst = 0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
          const QRgb a = stored.pixel(x, y), b = drawn.pixel(x, y);
          // Blue, green, red and alpha in turn; the largest difference in any one channel of any
          // pixel is kept.
          for (int shift : {0, 8, 16, 24})
            worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        }
      // Allows small differences in drawing, but a single channel of one pixel that is off by 9
      // fails the whole size.
      EXPECT_LE(worst, 8) << size << " px differs from the logo: scripts/windows-icons.sh writes the files anew";
    }
  }
}

}  // namespace
}  // namespace kelvarin::ui
