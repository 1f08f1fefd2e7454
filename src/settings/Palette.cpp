/*
 * Computes colours as HSL without any shared state. The mode picks one of two fixed sets of greys
 * and a link colour, the accent is converted from its RGB bytes, and the theme text is reduced to
 * that mode beforehand by a separate function. Callers therefore resolve the theme first and pass
 * the resulting flag on.
 */
#include "settings/Palette.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

Hsla grey(uint8_t n) { return Hsla{0.0f, 0.0f, static_cast<float>(n) / 255.0f, 1.0f}; }

Hsla rgb_to_hsla(uint32_t rgb) {
  const float r = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(rgb & 0xFF) / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  const float c = max - min;
  const float l = (max + min) * 0.5f;

  float s = 0.0f;
  // Black and white are left out because their divisor would be zero. For 0xFF0033, c is 1 and l
  // is 0.5, so the second form gives 1 / (2 - 1) = 1.
  if (l != 0.0f && l != 1.0f) s = l < 0.5f ? c / (2.0f * l) : c / (2.0f - 2.0f * l);

  float h = 0.0f;
  if (c != 0.0f) {
    if (max == r) {
      float sector = std::fmod((g - b) / c, 6.0f);
      // fmod keeps the sign of its first operand, so reds leaning to blue come out negative. For
      // 0xFF0033, (0 - 0.2) / 1 = -0.2 becomes 5.8, a hue of about 0.967.
      if (sector < 0.0f) sector += 6.0f;
      h = sector / 6.0f;
    } else if (max == g) {
      h = ((b - r) / c + 2.0f) / 6.0f;
    } else {
      h = ((r - g) / c + 4.0f) / 6.0f;
    }
  }
  return Hsla{h, s, l, 1.0f};
}

Pal derive_pal(bool dark, uint32_t accent) {
  Pal p;
  p.accent = rgb_to_hsla(accent);
  p.scrim = Hsla{0.0f, 0.0f, 0.0f, 0.8f};
  p.dark = dark;
  if (dark) {
    p.bg = grey(15);
    p.surface = grey(33);
    p.elevated = grey(40);
    p.hover = grey(58);
    p.border = grey(48);
    p.text = grey(241);
    p.text_secondary = grey(170);
    p.text_muted = grey(113);
    p.link = rgb_to_hsla(0x3EA6FF);
    p.chip_bg = grey(39);
    p.chip_active_bg = grey(241);
    p.chip_active_text = grey(15);
  } else {
    p.bg = grey(255);
    p.surface = grey(242);
    p.elevated = grey(255);
    p.hover = grey(229);
    p.border = grey(224);
    p.text = grey(15);
    p.text_secondary = grey(96);
    p.text_muted = grey(144);
    // Computed rather than written as literals: hand-copied HSL values drift from #065FD4.
    p.link = rgb_to_hsla(0x065FD4);
    p.chip_bg = grey(242);
    p.chip_active_bg = grey(15);
    p.chip_active_text = grey(255);
  }
  return p;
}

bool theme_is_dark(std::string_view theme, std::optional<bool> window_is_dark) {
  if (theme == "system") return window_is_dark.value_or(true);
  return theme != "light";
}

}  // namespace kelvarin
