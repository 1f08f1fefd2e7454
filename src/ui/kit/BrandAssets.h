#pragma once
// The asset source of the interface: every image addressed by a path rather than a web address.
// "brand/logo.svg" is the stored logo; "brand/logo-<hex>.svg" the logo recoloured for an accent;
// "icons/history.svg", "icons/trash-2.svg" and "shapes/disc.svg" (a filled circle) are drawn by the
// program itself; any other path is looked up in the icon set (lucide-static, compiled into the
// resources as ":/icons/").
// Plain C++: the icon-set lookup is passed in, so the rules are tested without Qt.
//
// Thread safety: pure functions, callable from any thread.

#include "core/Result.h"
#include "settings/AccentPresets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// The stored logo: 256 × 256 px, view box 0 0 64 64, gradient stops #FF5A5F, #F0307E, #7A3CF5.
std::string_view brand_logo_text();

// The colour 0xRRGGBB shifted in HSL: hue by degrees, saturation and lightness by factors.
uint32_t shift_hsl(uint32_t rgb, double hue_shift_degrees, double saturation_factor, double lightness_factor);

// The logo's SVG recoloured for the accent 0xRRGGBB (bits above the lowest 24 are ignored, so every
// colour written into the document is a valid SVG colour).
std::string brand_logo_svg(uint32_t accent);

// "brand/logo-{:06x}.svg" for the accent, or for its nearest preset when it is none.
std::string brand_logo_path(uint32_t accent);

// Looks an icon path ("icons/<name>.svg") up in the icon set: its bytes, or none.
using IconSetLookup = std::function<std::optional<std::string>(std::string_view path)>;

// The asset of a path: its bytes; none for an empty path; an error naming the path when the icon
// set lacks it.
Result<std::optional<std::string>> load_ui_asset(std::string_view path, const IconSetLookup& icon_set);

}  // namespace kelvarin::ui
