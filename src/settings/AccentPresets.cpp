/*
 * Scans the preset table in order, once for the smallest squared channel distance and once for an
 * exact match that yields an icon.
 */
#include "settings/AccentPresets.h"

namespace kelvarin {

namespace {

int64_t channel(uint32_t rgb, int shift) { return static_cast<int64_t>((rgb >> shift) & 0xFF); }

int64_t distance(uint32_t a, uint32_t b) {
  int64_t sum = 0;
  for (int shift : {16, 8, 0}) {
    int64_t d = channel(a, shift) - channel(b, shift);
    sum += d * d;
  }
  return sum;
}

}  // namespace

const AccentPreset& nearest_accent_preset(uint32_t rgb) {
  const AccentPreset* best = &kAccentPresets[0];
  for (const auto& preset : kAccentPresets)
    if (distance(rgb, preset.rgb) < distance(rgb, best->rgb)) best = &preset;
  return *best;
}

// Compares all 32 bits, so a non-zero highest byte, which distance() masks out, gives
// kDefaultIconId.
int accent_icon_id(uint32_t rgb) {
  for (const auto& preset : kAccentPresets)
    if (preset.rgb == rgb) return preset.icon_id;
  return kDefaultIconId;
}

}  // namespace kelvarin
