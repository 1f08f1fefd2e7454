// The palette derived from the theme mode and the accent colour.
#include "settings/Palette.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <bit>

namespace kelvarin {
namespace {

// Compares the bit patterns, so a result one float step off fails, and so does -0.0 where 0.0 is
// wanted, which == would accept.
void expect_bits(const Hsla& got, const Hsla& want) {
  EXPECT_EQ(std::bit_cast<uint32_t>(got.h), std::bit_cast<uint32_t>(want.h)) << got.h << " vs " << want.h;
  EXPECT_EQ(std::bit_cast<uint32_t>(got.s), std::bit_cast<uint32_t>(want.s)) << got.s << " vs " << want.s;
  EXPECT_EQ(std::bit_cast<uint32_t>(got.l), std::bit_cast<uint32_t>(want.l)) << got.l << " vs " << want.l;
  EXPECT_EQ(std::bit_cast<uint32_t>(got.a), std::bit_cast<uint32_t>(want.a)) << got.a << " vs " << want.a;
}

TEST(Palette, AccentConversion) {
  struct Case {
    uint32_t rgb;
    Hsla hsla;
  };
  // For 0xFF0033 red is the maximum, so the hue sector is (0 - 51) / 255 = -0.2. It wraps to 5.8,
  // and 5.8 / 6 gives 0.9666667. Lightness is the mean of the largest and smallest channel, (1 +
  // 0) / 2 = 0.5.
  const Case cases[] = {
      {0xFF0033, {0.9666667f, 1.0f, 0.5f, 1.0f}},
      {0xFFFFFF, {0.0f, 0.0f, 1.0f, 1.0f}},  // L = 1: no saturation
      {0x000000, {0.0f, 0.0f, 0.0f, 1.0f}},
      {0x808080, {0.0f, 0.0f, 128.0f / 255.0f, 1.0f}},  // no chroma: no hue
      {0xFFFF00, {1.0f / 6.0f, 1.0f, 0.5f, 1.0f}},      // R and G share the maximum: the R rule
      {0xFF00FF, {5.0f / 6.0f, 1.0f, 0.5f, 1.0f}},      // negative sector wraps
      {0x00FF00, {1.0f / 3.0f, 1.0f, 0.5f, 1.0f}},
      {0x0000FF, {2.0f / 3.0f, 1.0f, 0.5f, 1.0f}},
      // The dark-mode link colour as written in the design, bit for bit.
      {0x3EA6FF, {0.5768567f, 1.0f, 0.6215686f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{:06X}", c.rgb));
    expect_bits(rgb_to_hsla(c.rgb), c.hsla);
  }
  EXPECT_EQ(rgb_to_hsla(0xAB47BC), rgb_to_hsla(0xFFAB47BC)) << "the highest byte is ignored";
  EXPECT_EQ(derive_pal(true, 0x12FF0033), derive_pal(true, 0xFF0033));
}

// The light-mode link colour, hand-copied as hue 0.5946602, saturation 0.9449542, lightness 0.427451,
// is one float step off the conversion of #065FD4; the palette must carry the converted value.
TEST(Palette, LightLinkIsTheConversionOfItsColour) {
  Pal light = derive_pal(false, 0xFF0033);
  // The exact check ties the link to the conversion, while the tolerances below only show that the
  // hand-copied numbers describe the same colour.
  expect_bits(light.link, rgb_to_hsla(0x065FD4));
  EXPECT_NEAR(light.link.h, 0.5946602f, 1e-6f);
  EXPECT_NEAR(light.link.s, 0.9449542f, 1e-6f);
  EXPECT_NEAR(light.link.l, 0.427451f, 1e-6f);
  // An accent of 0 is passed here to show that the link colour does not depend on the accent.
  expect_bits(derive_pal(true, 0).link, Hsla{0.5768567f, 1.0f, 0.6215686f, 1.0f});
}

TEST(Palette, FixedColoursPerMode) {
  struct Row {
    const char* name;
    // A pointer to member lets one row check the same field in both palettes.
    Hsla Pal::*field;
    uint8_t dark, light;
  };
  // The numbers are grey levels from 0 to 255. Each becomes a lightness with hue and saturation 0,
  // so the dark bg of 15 is 15 / 255 = 0.05882353.
  const Row rows[] = {
      {"bg", &Pal::bg, 15, 255},
      {"surface", &Pal::surface, 33, 242},
      {"elevated", &Pal::elevated, 40, 255},
      {"hover", &Pal::hover, 58, 229},
      {"border", &Pal::border, 48, 224},
      {"text", &Pal::text, 241, 15},
      {"text_secondary", &Pal::text_secondary, 170, 96},
      {"text_muted", &Pal::text_muted, 113, 144},
      {"chip_bg", &Pal::chip_bg, 39, 242},
      {"chip_active_bg", &Pal::chip_active_bg, 241, 15},
      {"chip_active_text", &Pal::chip_active_text, 15, 255},
  };
  Pal dark = derive_pal(true, 0xFF0033);
  Pal light = derive_pal(false, 0xFF0033);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    expect_bits(dark.*r.field, Hsla{0, 0, r.dark / 255.0f, 1});
    expect_bits(light.*r.field, Hsla{0, 0, r.light / 255.0f, 1});
  }
  expect_bits(dark.bg, Hsla{0, 0, 0.05882353f, 1});
  // The scrim and the accent are the same in both modes: black at 0.8 opacity, and the plain
  // conversion of the given colour.
  for (const Pal& p : {dark, light}) {
    expect_bits(p.scrim, Hsla{0, 0, 0, 0.8f});
    expect_bits(p.accent, rgb_to_hsla(0xFF0033));
  }
  EXPECT_TRUE(dark.dark);
  EXPECT_FALSE(light.dark);
}

TEST(Palette, ThemeMode) {
  EXPECT_FALSE(theme_is_dark("light", std::nullopt));
  // The text is matched exactly, with no trimming or case folding, so "Light" and "light " count
  // as unknown, and unknown means dark.
  for (std::string_view t : {"Light", "dark", "", "System", "abc", "light "}) {
    EXPECT_TRUE(theme_is_dark(t, std::nullopt)) << t;
    EXPECT_TRUE(theme_is_dark(t, false)) << t << ": only \"system\" follows the window";
  }
  EXPECT_FALSE(theme_is_dark("system", false));
  EXPECT_TRUE(theme_is_dark("system", true));
  EXPECT_TRUE(theme_is_dark("system", std::nullopt)) << "no window yet counts as dark";
}

}  // namespace
}  // namespace kelvarin
