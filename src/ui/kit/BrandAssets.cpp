/*
 * Serves interface images by path: some from SVG text held here, the rest through the icon-set
 * lookup passed in. An accent travels from brand_logo_path, which writes a preset's colour into a
 * path, to load_ui_asset, which reads the hex back and has brand_logo_svg swap the three gradient
 * colours in a copy of the stored logo. The two outer colours come from shift_hsl, which converts
 * to HSL, shifts and converts back.
 */
#include "ui/kit/BrandAssets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

namespace {

// Must match resources/brand/logo.svg byte for byte (the brand test compares them).
constexpr std::string_view kLogo =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 64 64\">\n"
    "  <title>Kelvarin</title>\n"
    "  <desc>Three lines and a play triangle on a rounded tile</desc>\n"
    "  <defs>\n"
    "    <linearGradient id=\"b\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">\n"
    "      <stop offset=\"0\" stop-color=\"#FF5A5F\"/>\n"
    "      <stop offset=\"0.5\" stop-color=\"#F0307E\"/>\n"
    "      <stop offset=\"1\" stop-color=\"#7A3CF5\"/>\n"
    "    </linearGradient>\n"
    "    <linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
    "      <stop offset=\"0\" stop-color=\"#fff\" stop-opacity=\"0.28\"/>\n"
    "      <stop offset=\"1\" stop-color=\"#fff\" stop-opacity=\"0\"/>\n"
    "    </linearGradient>\n"
    "  </defs>\n"
    "  <rect width=\"64\" height=\"64\" rx=\"17\" fill=\"url(#b)\"/>\n"
    "  <path d=\"M17 0h30a17 17 0 0 1 17 17v15H0V17A17 17 0 0 1 17 0z\" fill=\"url(#g)\"/>\n"
    "  <g stroke=\"#fff\" stroke-linecap=\"round\" stroke-width=\"3.2\">\n"
    "    <line x1=\"12\" y1=\"24\" x2=\"19\" y2=\"24\" stroke-opacity=\"0.7\"/>\n"
    "    <line x1=\"12\" y1=\"32\" x2=\"22\" y2=\"32\" stroke-opacity=\"0.95\"/>\n"
    "    <line x1=\"12\" y1=\"40\" x2=\"19\" y2=\"40\" stroke-opacity=\"0.7\"/>\n"
    "  </g>\n"
    "  <path d=\"M29 21.6c0-2.3 2.5-3.7 4.5-2.6l16.2 9.4c2 1.2 2 4 0 5.2L33.5 43c-2 1.1-4.5-.3-4.5-2.6z\" "
    "fill=\"#fff\"/>\n"
    "</svg>\n";

// The svg element stays open: load_ui_asset appends a body and the closing tag, so a body must
// hold only child elements.
constexpr std::string_view kIconHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
// A filled circle the size of an icon (a round button's hover ring drawn as an icon is).
constexpr std::string_view kDisc =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
    "<circle cx=\"12\" cy=\"12\" r=\"12\" fill=\"currentColor\"/></svg>";
constexpr std::string_view kHistoryBody =
    "<path d=\"M3 12a9 9 0 1 0 9-9 9.75 9.75 0 0 0-6.74 2.74L3 8\"/><path d=\"M3 3v5h5\"/><path d=\"M12 7v5l4 2\"/>";
constexpr std::string_view kTrashBody =
    "<path d=\"M3 6h18\"/><path d=\"M19 6v14c0 1-1 2-2 2H7c-1 0-2-1-2-2V6\"/><path d=\"M8 6V4c0-1 1-2 2-2h4c1 0 2 1 2 "
    "2v2\"/><line x1=\"10\" x2=\"10\" y1=\"11\" y2=\"17\"/><line x1=\"14\" x2=\"14\" y1=\"11\" y2=\"17\"/>";

constexpr std::string_view kLogoPrefix = "brand/logo-";

// One channel of an HSL colour: p is the lowest value, q the highest, t the channel's hue in
// turns. The value climbs over the first sixth, holds at q up to a half, falls until two thirds
// and stays at p.
double hue_to_channel(double p, double q, double t) {
  t = std::fmod(t, 1.0);
  // fmod keeps the sign, so -0.25 becomes 0.75 here.
  if (t < 0) t += 1.0;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

uint32_t channel_byte(double v) { return static_cast<uint32_t>(std::round(std::clamp(v, 0.0, 1.0) * 255.0)); }

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop; from must not be empty.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The hexadecimal number between the prefix and ".svg": digits a-f/A-F, one optional leading '+',
// fitting in 32 bits.
std::optional<uint32_t> parse_hex32(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(d);
    // Tested after each digit, so value fits in 32 bits before the next multiplication and the
    // 64-bit sum cannot overflow, however many leading zeros come first.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::string_view brand_logo_text() { return kLogo; }

// Worked through for 0xFF0000 with a shift of 120 and both factors 1: l is 0.5, s is 1 and h moves
// from 0 to 1/3, which gives q 1 and p 0, so green alone is full: 0x00FF00.
uint32_t shift_hsl(uint32_t rgb, double hue_shift, double sat_factor, double light_factor) {
  const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double l = (max + min) / 2;
  double h = 0, s = 0;
  // A grey has no hue, and d would be 0 as a divisor; it keeps s at 0, so no saturation factor can
  // colour it.
  if (max != min) {
    const double d = max - min;
    s = l <= 0.5 ? d / (max + min) : d / (2 - max - min);
    // Counted in sixths of a turn; the 6 keeps a red that leans to blue from going negative.
    if (max == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  // A shift of -12 from hue 0 gives -1/30, which the next line wraps to 29/30.
  h = std::fmod(h + hue_shift / 360.0, 1.0);
  if (h < 0) h += 1.0;
  s = std::clamp(s * sat_factor, 0.0, 1.0);
  const double nl = std::clamp(l * light_factor, 0.0, 1.0);
  double nr, ng, nb;
  if (s == 0) {
    nr = ng = nb = nl;
  } else {
    const double q = nl < 0.5 ? nl * (1 + s) : nl + s - nl * s;
    const double p = 2 * nl - q;
    nr = hue_to_channel(p, q, h + 1.0 / 3);
    ng = hue_to_channel(p, q, h);
    nb = hue_to_channel(p, q, h - 1.0 / 3);
  }
  return channel_byte(nr) * 65536 + channel_byte(ng) * 256 + channel_byte(nb);
}

std::string brand_logo_svg(uint32_t accent) {
  accent &= 0xFFFFFF;
  uint32_t first = 0xFF5A5F, last = 0x7A3CF5;
  // The stored middle colour keeps the stored ends, so for it the document comes out equal to
  // kLogo.
  if (accent != 0xF0307E) {
    first = shift_hsl(accent, -12, 1.0, 1.18);
    last = shift_hsl(accent, 32, 0.95, 0.72);
  }
  std::string svg(kLogo);
  // Padding to six digits keeps the colour valid: 0xFF becomes #0000FF, not #FF.
  replace_all(svg, "#FF5A5F", fmt::format("#{:06X}", first));
  replace_all(svg, "#F0307E", fmt::format("#{:06X}", accent));
  replace_all(svg, "#7A3CF5", fmt::format("#{:06X}", last));
  return svg;
}

std::string brand_logo_path(uint32_t accent) {
  return fmt::format("brand/logo-{:06x}.svg", nearest_accent_preset(accent).rgb);
}

Result<std::optional<std::string>> load_ui_asset(std::string_view path, const IconSetLookup& icon_set) {
  if (path == "brand/logo.svg") return std::optional<std::string>(std::string(kLogo));
  bool icon_set_only = false;
  if (path.substr(0, kLogoPrefix.size()) == kLogoPrefix) {
    if (path.size() <= 14) {
      icon_set_only = true;
    } else if (path.size() != 15 && path.ends_with(".svg")) {
      // The 4 is the length of ".svg": "brand/logo-f0307e.svg" has 21 characters, 11 of them
      // before the digits, which leaves 6.
      const auto digits = path.substr(kLogoPrefix.size(), path.size() - kLogoPrefix.size() - 4);
      if (auto c = parse_hex32(digits)) return std::optional<std::string>(brand_logo_svg(*c));
    }
  }
  if (!icon_set_only) {
    if (path == "icons/history.svg")
      return std::optional<std::string>(fmt::format("{}{}</svg>", kIconHead, kHistoryBody));
    if (path == "icons/trash-2.svg")
      return std::optional<std::string>(fmt::format("{}{}</svg>", kIconHead, kTrashBody));
    if (path == "shapes/disc.svg") return std::optional<std::string>(std::string(kDisc));
  }
  // No path means no image, which is a success without bytes and not an error.
  if (path.empty()) return std::optional<std::string>();
  if (icon_set)
    if (auto bytes = icon_set(path)) return std::optional<std::string>(std::move(*bytes));
  return Error(fmt::format("could not find file: {}", path));
}

}  // namespace kelvarin::ui
