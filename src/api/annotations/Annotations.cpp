/*
 * Downloads a video's annotation file and turns it into positioned, timed boxes with text, colours
 * and an optional link. The bytes are unpacked if gzipped, made valid UTF-8, parsed into an
 * element tree, and read one annotation at a time. Boxes placed relative to a highlight are
 * resolved in a second step, once the whole list is known. A malformed annotation is dropped
 * alone, while a failed download or decompression fails the whole fetch; the job wrapper turns
 * that failure into an empty list.
 */
#include "api/annotations/Annotations.h"

#include "api/http/Http.h"
#include "core/Endpoints.h"
#include "core/Split.h"
#include "core/Text.h"
#include "core/Url.h"
#include "core/Utf8.h"
#include "model/Ids.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace kelvarin {
namespace {

// Where the links of annotation files point; these are page addresses to recognise, not hosts the
// program talks to, so they do not follow the endpoint configuration.
constexpr std::string_view kWebAddress = "https://www.youtube.com";
// Both domains are compared with the output of host_of, which is lower case, so they must be lower
// case too.
constexpr std::string_view kWebDomain = "youtube.com";
constexpr std::string_view kShortDomain = "youtu.be";

// Reads the whole text as one number, so "1.5px" fails rather than giving 1.5. std::from_chars
// takes no leading plus, so one is removed here; a second sign after it is refused, otherwise
// "+-1" would read as -1.
template <typename F>
std::optional<F> parse_float(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  F value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The host of an address: after the first "://" up to "/", "?" or "#"; empty without "://".
std::string host_of(std::string_view address) {
  size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = address.substr(scheme + 3);
  return ascii_lower(rest.substr(0, rest.find_first_of("/?#")));
}

// Whether an address may be opened outside the program: an absolute http or https address with a host.
bool is_web_address(std::string_view address) {
  std::string lower = ascii_lower(address.substr(0, 8));
  size_t scheme_len = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
  return scheme_len > 0 && !host_of(address).empty();
}

// The time of the first "t=" piece; 0 without one, or when it does not read. Digits at its end
// without a unit are ignored ("1m30" is 60).
double seek_seconds(const std::vector<std::string_view>& pieces) {
  for (std::string_view p : pieces) {
    if (p.starts_with("t=")) return read_time_value(p.substr(2), UnitlessEnd::Ignored).value_or(0);
  }
  return 0;
}

// Only line breaks at the two ends go; spaces and inner breaks are part of the text's layout and
// stay.
std::string strip_line_breaks(std::string_view s) {
  while (!s.empty() && (s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return std::string(s);
}

// The larger of two times, a NaN losing to a number.
double max_time(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

}  // namespace

// Each piece multiplies the total so far by 60: "1:02:03.5" goes 1, 62, 3723.5. A plain "75" is
// therefore 75 seconds. Empty text, "never" or one unreadable piece gives no time at all, not
// zero.
std::optional<double> parse_annotation_time(std::string_view text) {
  if (text.empty() || text == "never") return std::nullopt;
  double total = 0;
  for (std::string_view piece : split_any(text, ":")) {
    auto v = parse_float<double>(trim_unicode(piece));
    if (!v) return std::nullopt;
    total = total * 60 + *v;
  }
  return total;
}

// Colours are written as decimal numbers: "16711680" is 0xFF0000. Only the low 24 bits are kept,
// so "16777216" becomes 0. Missing, non-digit or 64-bit overflowing values give the fallback.
uint32_t parse_annotation_color(std::optional<std::string_view> value, uint32_t fallback) {
  if (!value) return fallback;
  std::string_view s = trim_unicode(*value);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return fallback;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size()) return fallback;
  return static_cast<uint32_t>(n & 0xFFFFFF);
}

namespace {

// A control character (C0 or DEL) inside an address: no link holds one, and a line break would
// split it wherever it is passed on.
bool has_control_character(std::string_view address) {
  return std::any_of(address.begin(), address.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

}  // namespace

// Sorts a link into three outcomes: a jump within the current video, another page of the site, or
// an external address. Redirect links are unwrapped first so that they are judged by their real
// destination and not by the host that wraps it.
std::optional<AnnotationLink> annotation_link_target(std::string_view value, std::string_view video_id) {
  std::string_view trimmed = trim_unicode(value);
  if (trimmed.empty() || has_control_character(trimmed)) return std::nullopt;
  std::string address;
  // The double slash has to be tested first, since such a value also starts with a single slash
  // and would otherwise be glued onto the site's address.
  if (trimmed.starts_with("//")) {
    address = fmt::format("https:{}", trimmed);
  } else if (trimmed.starts_with("/")) {
    address = fmt::format("{}{}", kWebAddress, trimmed);
  } else {
    address = std::string(trimmed);
  }

  const auto external = [](std::string target) -> std::optional<AnnotationLink> {
    // The control-character test is repeated because a redirect target has been percent-decoded
    // since the first one: "%0A" passes there and is a line break here.
    if (!is_web_address(target) || has_control_character(target)) return std::nullopt;
    return AnnotationLink{AnnotationLink::Kind::External, 0, std::move(target)};
  };

  if (address.find(fmt::format("{}/redirect", kWebDomain)) != std::string::npos) {
    for (std::string_view piece : split_any(address, "?&")) {
      if (piece.starts_with("q=")) return external(url_decode(piece.substr(2)));
    }
  }

  std::string host = host_of(address);
  // The character before the domain must be a dot, so a subdomain matches but a different name
  // that happens to end in the same letters does not.
  bool on_youtube = host == kWebDomain || host == kShortDomain ||
                    (host.size() > kWebDomain.size() && host.ends_with(kWebDomain) &&
                     host[host.size() - kWebDomain.size() - 1] == '.');
  if (!on_youtube) return external(std::move(address));
  // A YouTube page is opened in the program, but an odd scheme (javascript://www.youtube.com/...)
  // must never reach a handler outside it.
  if (!is_web_address(address)) return std::nullopt;

  auto pieces = split_any(address, "?&#");
  bool same_video = false;
  // A "v=" piece decides alone whether this is the same video; the short-link form is looked for
  // only without one.
  auto v = std::find_if(pieces.begin(), pieces.end(), [](std::string_view p) { return p.starts_with("v="); });
  if (v != pieces.end()) {
    same_video = v->substr(2) == video_id;
  } else {
    same_video = address.find(fmt::format("{}/{}", kShortDomain, video_id)) != std::string::npos;
  }
  if (!same_video) return AnnotationLink{AnnotationLink::Kind::Video, 0, std::move(address)};
  // A jump carries just a time and no address; without a "t=" piece it goes to the start.
  return AnnotationLink{AnnotationLink::Kind::Seek, seek_seconds(pieces), {}};
}

// Gives nothing when the type is unknown, no region is found, or a coordinate is missing or
// unreadable, as the box could not be placed. Position and size come from the first region alone;
// the last one contributes only the end time.
std::optional<Annotation> parse_annotation(const XmlElement& element, std::string_view video_id) {
  Annotation a;
  auto type = element.attribute("type");
  if (type == "text") {
    a.kind = AnnotationKind::Text;
  } else if (type == "highlight") {
    a.kind = AnnotationKind::Highlight;
  } else {
    return std::nullopt;
  }
  a.style = std::string(element.attribute("style").value_or(""));

  const XmlElement* segment = element.find_descendant("segment");
  if (!segment) return std::nullopt;
  const XmlElement* moving = segment->find_descendant("movingRegion");
  if (!moving) return std::nullopt;
  std::vector<const XmlElement*> regions;
  for (const auto& c : moving->children) {
    if (c.name.ends_with("Region")) regions.push_back(&c);
  }
  if (regions.empty()) return std::nullopt;

  const XmlElement& first = *regions.front();
  auto x = parse_float<float>(first.attribute("x").value_or(""));
  auto y = parse_float<float>(first.attribute("y").value_or(""));
  auto w = parse_float<float>(first.attribute("w").value_or(""));
  auto h = parse_float<float>(first.attribute("h").value_or(""));
  if (!x || !y || !w || !h) return std::nullopt;
  a.x = *x;
  a.y = *y;
  a.w = *w;
  a.h = *h;

  if (a.style == "highlightText") {
    // Only the id is stored here, because the highlight it names may come later in the file;
    // read_annotations adds the offset.
    if (auto rel = segment->attribute("spaceRelative")) a.relative_to = std::string(*rel);
  }

  auto t0 = parse_annotation_time(first.attribute("t").value_or(""));
  auto t1 = parse_annotation_time(regions.back()->attribute("t").value_or(""));
  if (t0 && t1) {
    a.start_secs = *t0;
    // The end is never before the start: times of 12 and 10 give 12 to 12.
    a.end_secs = max_time(*t0, *t1);
  } else if (!a.relative_to) {
    // Missing times are tolerated only for a box tied to a highlight.
    return std::nullopt;
  }

  const XmlElement* appearance = element.find_child("appearance");
  if (const XmlElement* text = element.find_descendant("TEXT")) a.text = strip_line_breaks(text->text);

  // The first openUrl action among the direct children is the one used; later ones are not tried,
  // even if it has no url.
  auto action = std::find_if(element.children.begin(), element.children.end(), [](const XmlElement& c) {
    return c.name == "action" && c.attribute("type") == "openUrl";
  });
  if (action != element.children.end()) {
    if (const XmlElement* url = action->find_child("url")) {
      if (auto target = url->attribute("value")) a.link = annotation_link_target(*target, video_id);
    }
  }

  // Defaults by kind and style are set before the appearance element is read, as they double as
  // the fallbacks for colours that are absent or unreadable there.
  if (a.kind == AnnotationKind::Highlight) {
    a.bg_color = 0x857F85;
    a.bg_alpha = 0.25f;
    a.fg_color = 0xFFFFFF;
  } else if (a.style == "title" || a.style == "highlightText") {
    a.bg_color = 0x000000;
    a.bg_alpha = 0.0f;
    a.fg_color = 0xFFFFFF;
  } else {
    a.bg_color = 0xFFFFFF;
    a.bg_alpha = 0.8f;
    a.fg_color = 0x000000;
  }
  a.text_size = 3.15f;
  if (appearance) {
    a.bg_color = parse_annotation_color(appearance->attribute("bgColor"), a.bg_color);
    auto alpha = appearance->attribute("bgAlpha");
    // The border's alpha stands in only when the style is empty and bgAlpha is absent; a bgAlpha
    // that is present but unreadable leaves the default.
    if (!alpha && a.style.empty()) alpha = appearance->attribute("borderAlpha");
    if (alpha) {
      if (auto v = parse_float<float>(*alpha)) a.bg_alpha = *v;
    }
    std::optional<std::string_view> fg;
    if (a.style == "highlightText") {
      fg = appearance->attribute("highlightFontColor");
      if (!fg) fg = appearance->attribute("fgColor");
    } else {
      fg = appearance->attribute("fgColor");
    }
    a.fg_color = parse_annotation_color(fg, a.fg_color);
    // Zero, negative and NaN sizes fail the comparison, leaving 3.15.
    if (auto size = parse_float<float>(appearance->attribute("textSize").value_or("")); size && *size > 0) {
      a.text_size = *size;
    }
  }
  a.id = std::string(element.attribute("id").value_or(""));
  return a;
}

std::vector<Annotation> read_annotations(std::string_view document, std::string_view video_id) {
  XmlElement root = parse_annotation_xml(document);
  const XmlElement* list = root.find_descendant("annotations");
  std::vector<Annotation> kept;
  if (!list) return kept;
  for (const auto& child : list->children) {
    if (child.name != "annotation") continue;
    auto a = parse_annotation(child, video_id);
    if (!a) continue;
    // Highlights stay even without text or link, since other boxes may be anchored to them.
    if (a->kind == AnnotationKind::Highlight || !trim_unicode(a->text).empty() || a->link)
      kept.push_back(std::move(*a));
  }
  // The position of each highlight by its id (the first of an id counts), looked up at once.
  struct Anchor {
    float x, y;
  };
  // The keys are views into the ids held by `kept`, so that vector must not grow or lose its
  // strings while the map is in use.
  std::unordered_map<std::string_view, Anchor> anchors;
  for (const auto& a : kept) {
    if (a.kind == AnnotationKind::Highlight) anchors.try_emplace(a.id, Anchor{a.x, a.y});
  }
  std::vector<Annotation> out;
  out.reserve(kept.size());
  for (auto& a : kept) {
    if (a.relative_to) {
      auto it = anchors.find(*a.relative_to);
      // Without its highlight the offset has no origin, so the box is dropped. Otherwise the
      // positions add up: x 5 on a highlight at 30 becomes 35.
      if (it == anchors.end()) continue;
      a.x += it->second.x;
      a.y += it->second.y;
    }
    // Copied, not moved: moving would take the id string that a key in `anchors` still views.
    out.push_back(a);
  }
  return out;
}

// A body without the two gzip marker bytes is returned untouched, and `max_bytes` is not applied
// to it; the limit concerns unpacked output only.
Result<std::string> inflate_if_gzip(std::string body, uint64_t max_bytes) {
  if (body.size() < 2 || static_cast<unsigned char>(body[0]) != 0x1F || static_cast<unsigned char>(body[1]) != 0x8B) {
    return body;
  }
  z_stream zs{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return Error("could not start gzip decoding");
  std::string out;
  char buffer[64 * 1024];
  zs.next_in = reinterpret_cast<Bytef*>(body.data());
  zs.avail_in = static_cast<uInt>(body.size());
  int rc = Z_OK;
  while (true) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buffer, sizeof buffer - zs.avail_out);
    // Checked after each 64 KiB chunk, so a small body that expands enormously is stopped at most
    // one buffer past the limit.
    if (out.size() > max_bytes) {
      inflateEnd(&zs);
      return Error::format("gzip body over {} bytes", max_bytes);
    }
    if (rc == Z_STREAM_END) {
      // Several gzip members may follow one another.
      if (zs.avail_in == 0) break;
      // The reset keeps the input position, so decoding goes on with the next member and its
      // output is appended.
      if (inflateReset(&zs) != Z_OK) break;
      continue;
    }
    // Input used up with room left in the buffer means the stream was cut short; `rc` is still
    // Z_OK and is reported as an error below. A full buffer may hide pending output, so that case
    // goes round again.
    if (zs.avail_in == 0 && zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return Error("could not decode the gzip body");
  return out;
}

Result<std::vector<Annotation>> fetch_annotations(std::string_view video_id) {
  // Checked before the id is cut into pieces and placed in the URL path.
  if (!is_valid_video_id(video_id)) return Error("not a video id");
  std::string first = video_id.front() == '-' ? std::string("-/ar-") : std::string(video_id.substr(0, 1));
  std::string url = fmt::format("{}/biggest_bucket/annotations/{}/{}/{}.xml.gz", endpoints()->annotations, first,
                                video_id.substr(0, 3), video_id);
  auto body = http_get_bytes(url);
  if (!body.ok()) {
    std::string text = body.error().to_string();
    // A refused or absent file counts as a video without annotations. The match relies on how the
    // error text begins, including the space after the code, so a change to that wording would
    // turn these cases into failures.
    if (text.starts_with("HTTP 404 ") || text.starts_with("HTTP 403 ")) return std::vector<Annotation>{};
    return std::move(body).error();
  }
  KEL_TRY(std::string bytes, inflate_if_gzip(std::move(body).value(), shared_http_limits().max_body_bytes));
  return read_annotations(utf8_lossy(bytes), video_id);
}

// Drops the error, so the caller cannot tell a failed fetch from a video without annotations.
std::vector<Annotation> annotations_job(std::string video_id) {
  return fetch_annotations(video_id).value_or(std::vector<Annotation>{});
}

}  // namespace kelvarin
