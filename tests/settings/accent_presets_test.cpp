// The accent presets: the nearest preset of any colour and the icon of each.
#include "settings/AccentPresets.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(AccentPresets, AnyColourTakesItsNearestPreset) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0xFF0033, 0xFF0033},   {0x00BFA5, 0x00BFA5}, {0xFFA000, 0xFFA000}, {0xFF0000, 0xFF0033},  // custom red: Red
      {0x0000FF, 0x3EA6FF},                                                                      // pure blue: Blue
      {0xFF00BFA5, 0x00BFA5},  // the highest byte is ignored
      {0x750948, 0xFF0033},    // as far from Red as from Pink: the earlier one
  };
  for (auto [colour, preset] : cases) EXPECT_EQ(nearest_accent_preset(colour).rgb, preset) << std::hex << colour;
}

TEST(AccentPresets, OnlyAnExactPresetHasItsOwnIcon) {
  EXPECT_EQ(accent_icon_id(0xFF0033), 101);
  EXPECT_EQ(accent_icon_id(0x00BFA5), 105);
  EXPECT_EQ(accent_icon_id(0xFFA000), 107);
  EXPECT_EQ(accent_icon_id(0xFF0000), kDefaultIconId);
}

}  // namespace
}  // namespace kelvarin
