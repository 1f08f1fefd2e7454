#pragma once
// The palette every view reads its colours from, derived from the theme mode and the accent colour.
// Only `accent` depends on the user's colour; everything else is fixed per mode. Installing it into the
// UI toolkit is the UI's job; this is the pure part.
//
// Thread safety: pure functions, callable from any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarin {

// A colour as hue (fraction of a turn), saturation, lightness and alpha, each 0 to 1.
struct Hsla {
  float h = 0, s = 0, l = 0, a = 1;

  bool operator==(const Hsla&) const = default;
};

struct Pal {
  Hsla bg;                // page and window background
  Hsla surface;           // panels and cards
  Hsla elevated;          // raised surfaces
  Hsla hover;             // hover highlight
  Hsla border;            // lines and outlines
  Hsla text;              // main text
  Hsla text_secondary;
  Hsla text_muted;
  Hsla accent;            // the user's accent colour
  Hsla link;
  Hsla chip_bg;
  Hsla chip_active_bg;
  Hsla chip_active_text;
  Hsla scrim;             // overlay behind dialogs
  bool dark = true;       // the mode the palette was made for

  bool operator==(const Pal&) const = default;
};

// 0xRRGGBB (the highest byte is ignored) as HSL with alpha 1, computed in 32-bit floats.
Hsla rgb_to_hsla(uint32_t rgb);

// Grey n: lightness n/255, no hue or saturation, alpha 1.
Hsla grey(uint8_t n);

// The palette for a mode and an accent colour 0xRRGGBB.
Pal derive_pal(bool dark, uint32_t accent);

// The mode a theme setting asks for: "light" is light; "system" follows the window's appearance when
// one is known and is dark otherwise; any other text is dark.
bool theme_is_dark(std::string_view theme, std::optional<bool> window_is_dark);

}  // namespace kelvarin
