/*
 * Turns a window rectangle into JSON text and stored text back into starting bounds. Restoring
 * checks in turn that the record exists, is a JSON object, is large enough and meets a display;
 * the first check to fail gives the default bounds, which are not maximized.
 */
#include "app/WindowBounds.h"

#include "model/JsonView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kelvarin::app {

namespace {

nlohmann::ordered_json number_or_null(float v) {
  return std::isfinite(v) ? nlohmann::ordered_json(static_cast<double>(v)) : nlohmann::ordered_json(nullptr);
}

// A field without a number reads as 0: a lacking width then fails the size check, while a lacking
// x puts the left edge at 0.
float field(const JsonView& record, std::string_view name) {
  return static_cast<float>(record[name].number().value_or(0.0));
}

WindowBounds default_bounds(std::optional<Rect> primary) {
  if (!primary) return {Rect{0, 0, 1312, 850}, false};
  // A 1920 by 1080 display at 0,0 gives 1574.4 by 918, placed at 172.8,81.
  float w = std::min(0.82f * primary->w, 1600.0f);
  float h = std::min(0.85f * primary->h, 1000.0f);
  return {Rect{primary->x + (primary->w - w) / 2, primary->y + (primary->h - h) / 2, w, h}, false};
}

}  // namespace

bool overlaps(const Rect& a, const Rect& b) {
  return b.x < a.x + a.w && a.x < b.x + b.w && b.y < a.y + a.h && a.y < b.y + b.h;
}

std::string window_geometry_record(const Rect& rect, bool maximized) {
  nlohmann::ordered_json j;
  j["x"] = number_or_null(rect.x);
  j["y"] = number_or_null(rect.y);
  j["w"] = number_or_null(rect.w);
  j["h"] = number_or_null(rect.h);
  j["maximized"] = maximized;
  return j.dump();
}

WindowBounds restore_window_geometry(std::optional<std::string_view> record, std::span<const Rect> displays,
                                     std::optional<Rect> primary) {
  if (!record) return default_bounds(primary);
  auto doc = JsonDocument::parse(*record);
  if (!doc || !doc->root().is_object()) return default_bounds(primary);
  JsonView root = doc->root();
  Rect rect{field(root, "x"), field(root, "y"), field(root, "w"), field(root, "h")};
  if (!(rect.w >= 640.0f && rect.h >= 400.0f)) return default_bounds(primary);  // a NaN fails too
  // With an empty display list none_of is true, so the defaults apply.
  if (std::none_of(displays.begin(), displays.end(), [&](const Rect& d) { return overlaps(rect, d); }))
    return default_bounds(primary);
  return {rect, root["maximized"].boolean().value_or(false)};
}

}  // namespace kelvarin::app
