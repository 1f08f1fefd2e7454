#pragma once
// The interface scale: the root font size (1 rem) in logical pixels for the ui_scale setting.
//
// Thread safety: pure functions.

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvarin::ui {

inline constexpr float kBaseRemPx = 16.0f;

// 16 px times the scale kept within 0.75..1.5; none for a scale that is not a number, which leaves
// the rem as it is.
inline std::optional<float> rem_for_scale(float ui_scale) {
  if (std::isnan(ui_scale)) return std::nullopt;
  return kBaseRemPx * std::clamp(ui_scale, 0.75f, 1.5f);
}

// Whether the window's rem must be set to `target`: only a change of more than 0.01 px restyles the
// window (a rem that is not a number yet is always replaced).
inline bool rem_needs_update(float current, float target) { return !(std::fabs(current - target) <= 0.01f); }

}  // namespace kelvarin::ui
