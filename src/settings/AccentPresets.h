#pragma once
// The seven preset accent colours, in the order the settings page shows their swatches. Each has a
// window and shortcut icon of its own; a colour that is no preset takes its nearest one.
//
// Thread safety: constant data and pure functions.

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvarin {

struct AccentPreset {
  std::string_view label;  // the swatch's name
  uint32_t rgb;            // 0xRRGGBB
  int icon_id;             // the program's icon resource for this preset
};

inline constexpr std::array<AccentPreset, 7> kAccentPresets{{
    {"Red", 0xFF0033, 101},
    {"Pink", 0xF0307E, 102},
    {"Purple", 0xAB47BC, 103},
    {"Blue", 0x3EA6FF, 104},
    {"Teal", 0x00BFA5, 105},
    {"Green", 0x2BA640, 106},
    {"Amber", 0xFFA000, 107},
}};

// The program's own icon, for a colour that is no preset.
inline constexpr int kDefaultIconId = 1;

// The preset itself when `rgb` is one, else the one with the least sum of squared differences of the
// red, green and blue bytes; a tie goes to the earlier preset. The highest byte is ignored.
const AccentPreset& nearest_accent_preset(uint32_t rgb);

// The icon of the preset whose colour is exactly `rgb`, else kDefaultIconId.
int accent_icon_id(uint32_t rgb);

}  // namespace kelvarin
