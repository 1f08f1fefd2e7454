#include "model/JsonHelpers.h"

#include "model/AdMarkers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

// The hosts of the platform's avatar image service.
constexpr std::array<std::string_view, 2> kAvatarHosts = {"yt3.ggpht.com", "yt3.googleusercontent.com"};

bool is_container(const simdjson::dom::element& e) {
  auto t = e.type();
  return t == simdjson::dom::element_type::OBJECT || t == simdjson::dom::element_type::ARRAY;
}

// The searches below run on raw elements and never enter leaves: parsers call them on whole
// renderers, so they visit most of an answer's values.
JsonView find_key(const simdjson::dom::element& value, std::string_view key, int depth) {
  if (depth > kMaxJsonWalkDepth) return {};
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    simdjson::dom::element own;
    if (object.at_key(key).get(own) == simdjson::SUCCESS) return own;
    for (auto member : object) {
      if (!is_container(member.value)) continue;
      if (auto hit = find_key(member.value, key, depth + 1)) return hit;
    }
    return {};
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    for (auto element : array) {
      if (!is_container(element)) continue;
      if (auto hit = find_key(element, key, depth + 1)) return hit;
    }
  }
  return {};
}

void find_all(const simdjson::dom::element& value, std::string_view key, std::vector<JsonView>& out, int depth) {
  if (depth > kMaxJsonWalkDepth) return;
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    for (auto element : array) {
      if (is_container(element)) find_all(element, key, out, depth + 1);
    }
    return;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return;
  for (auto member : object) {
    if (member.key == key) out.emplace_back(member.value);
    else if (is_container(member.value)) find_all(member.value, key, out, depth + 1);
  }
}

JsonView find_first(const simdjson::dom::element& value, std::string_view key,
                    const std::function<bool(JsonView)>& accept, int depth) {
  if (depth > kMaxJsonWalkDepth) return {};
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    for (auto element : array) {
      if (!is_container(element)) continue;
      if (auto hit = find_first(element, key, accept, depth + 1)) return hit;
    }
    return {};
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return {};
  for (auto member : object) {
    if (member.key == key) {
      if (accept(member.value)) return member.value;
    } else if (is_container(member.value)) {
      if (auto hit = find_first(member.value, key, accept, depth + 1)) return hit;
    }
  }
  return {};
}

// The exact advertisement test: a depth-first walk over every value below the renderer. Works on the
// raw elements, and leaves (the most of them) are never entered.
bool is_ad(const detail::AdKeyTable& keys, const simdjson::dom::element& value, int depth) {
  if (depth > kMaxJsonWalkDepth) return false;
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    for (auto element : array) {
      if (is_container(element) && is_ad(keys, element, depth + 1)) return true;
    }
    return false;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return false;
  for (auto member : object) {
    if (detail::is_ad_marker(keys, member.key, member.value)) return true;
    if (is_container(member.value) && is_ad(keys, member.value, depth + 1)) return true;
  }
  return false;
}

// The quick test in front of it. simdjson's DOM keeps every key and string value of a document in
// one string buffer, in document order, each as a 32-bit length, the bytes and a terminating zero; so
// the texts below a renderer are one run of that buffer, from its first text to its last. Every
// advertisement marker puts a text of its own there: one of the advertisement keys, or one of the
// ad badge values. A run holding none of these texts cannot hold a marker, whatever its shape, and
// stepping from text to text by their lengths costs a few instructions per text where the walk pays
// for every member and element. Only a run that holds one is walked.

// The texts a marker leaves in the string buffer: the advertisement keys and the badge values
// (their keys, "style", "badgeStyle" and "iconType", are common; the values are not).
class MarkerTexts {
 public:
  MarkerTexts() {
    for (auto key : detail::kAdKeys) add(key);
    for (auto value : {"BADGE_STYLE_TYPE_AD", "BADGE_STYLE_TYPE_AD_INFO", "AD_BADGE"}) add(value);
  }

  // Per first byte, one bit per length (modulo 64) that a marker text with that first byte has:
  // rejects nearly every text with two loads and a bit test.
  bool maybe(uint32_t length, unsigned char first) const { return (m_lengths[first] >> (length & 63)) & 1; }
  bool holds(std::string_view text) const {
    if (text.size() >= kMaxLength) return false;
    for (auto name : m_by_length[text.size()]) {
      if (name == text) return true;
    }
    return false;
  }

  static const MarkerTexts& instance() {
    static const MarkerTexts* texts = new MarkerTexts();
    return *texts;
  }

 private:
  static constexpr size_t kMaxLength = 64;
  void add(std::string_view text) {
    m_by_length[text.size()].push_back(text);
    m_lengths[static_cast<unsigned char>(text.front())] |= uint64_t{1} << text.size();
  }
  std::array<std::vector<std::string_view>, kMaxLength> m_by_length;
  std::array<uint64_t, 256> m_lengths{};
};

// The texts of the first and last string (key or value) in document order below a value; null when
// it holds none or lies deeper than the walks go (`cut` then).
struct TextRun {
  const char* first = nullptr;
  const char* last = nullptr;
  bool cut = false;
};

const char* text_of_string(const simdjson::dom::element& value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return nullptr;
  return text.data();
}

// The first text below a value: an object's first key, else the first text of the first element
// holding one.
const char* first_text(const simdjson::dom::element& value, int depth, bool& cut) {
  if (depth > kMaxJsonWalkDepth) {
    cut = true;
    return nullptr;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    auto first = object.begin();
    return first == object.end() ? nullptr : first.key().data();
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    for (auto element : array) {
      if (const char* text = first_text(element, depth + 1, cut)) return text;
      if (cut) return nullptr;
    }
    return nullptr;
  }
  return text_of_string(value);
}

// The last text below a value: that of an object's last member (its value's last text, else its
// key), else of the last element holding one. Steps along the last members and elements only.
const char* last_text(const simdjson::dom::element& value, int depth, bool& cut) {
  if (depth > kMaxJsonWalkDepth) {
    cut = true;
    return nullptr;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    auto at = object.begin();
    const auto end = object.end();
    if (at == end) return nullptr;
    auto last = at;
    for (++at; at != end; ++at) last = at;
    const char* below = last_text(last.value(), depth + 1, cut);
    return below ? below : last.key().data();
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    // Only numbers, literals and arrays of them hold no text: take the last element, and look
    // further back only when it holds none.
    auto at = array.begin();
    const auto end = array.end();
    if (at == end) return nullptr;
    auto last = at;
    for (++at; at != end; ++at) last = at;
    const char* found = last_text(*last, depth + 1, cut);
    if (found || cut) return found;
    for (auto element : array) {
      if (const char* text = last_text(element, depth + 1, cut)) found = text;
      if (cut) return nullptr;
    }
    return found;
  }
  return text_of_string(value);
}

enum class RunHolds { NoMarker, MaybeMarker };

// Whether any text from `first` to `last` (both in the run, in this order) is a marker text. A step
// that would pass `last` means the buffer is not laid out as expected: the answer is then "maybe",
// which the exact walk settles.
RunHolds scan_run(const char* first, const char* last) {
  const MarkerTexts& markers = MarkerTexts::instance();
  const auto end = reinterpret_cast<std::uintptr_t>(last);
  auto at = reinterpret_cast<std::uintptr_t>(first);
  const auto marker_at = [&markers](std::uintptr_t text) {
    uint32_t length;
    std::memcpy(&length, reinterpret_cast<const char*>(text) - sizeof(uint32_t), sizeof(uint32_t));
    const char* bytes = reinterpret_cast<const char*>(text);
    if (markers.maybe(length, static_cast<unsigned char>(*bytes)) && markers.holds(std::string_view(bytes, length)))
      return std::optional<uint32_t>();
    return std::optional<uint32_t>(length);
  };
  while (at < end) {
    auto length = marker_at(at);
    if (!length) return RunHolds::MaybeMarker;
    at += uint64_t{*length} + 1 + sizeof(uint32_t);
  }
  if (at != end || !marker_at(end)) return RunHolds::MaybeMarker;
  return RunHolds::NoMarker;
}

// The image list of a thumbnail holder; absent when the holder is not an object or has neither.
JsonView image_list(JsonView holder) {
  if (!holder.is_object()) return {};
  if (auto t = holder["thumbnails"]) return t;
  return holder["sources"];
}

std::optional<std::string> url_of(JsonView image) {
  auto url = image["url"].string();
  if (!url) return std::nullopt;
  return normalize_url(*url);
}

}  // namespace

std::string text_of(JsonView value) {
  if (auto s = value.string()) return std::string(*s);
  if (!value.is_object()) return {};
  if (auto simple = value["simpleText"].string()) return std::string(*simple);
  if (auto runs = value["runs"]; runs.is_array()) {
    std::string out;
    for (auto run : runs.elements()) {
      if (auto t = JsonView(run)["text"].string()) out += *t;
    }
    return out;
  }
  if (auto content = value["content"].string()) return std::string(*content);
  return {};
}

JsonView json_find_key(JsonView value, std::string_view key) {
  if (!value.present()) return {};
  return find_key(value.element(), key, 0);
}

void json_find_all(JsonView value, std::string_view key, std::vector<JsonView>& out) {
  if (value.present()) find_all(value.element(), key, out, 0);
}

std::vector<JsonView> json_find_all(JsonView value, std::string_view key) {
  std::vector<JsonView> out;
  json_find_all(value, key, out);
  return out;
}

JsonView json_find_first(JsonView value, std::string_view key, const std::function<bool(JsonView)>& accept) {
  if (!value.present()) return {};
  return find_first(value.element(), key, accept, 0);
}

std::optional<std::string> json_get_string(JsonView value, std::string_view pointer) {
  return value.at_pointer(pointer).string_copy();
}

std::string normalize_url(std::string_view url) {
  if (url.size() >= 2 && url.substr(0, 2) == "//") return "https://" + std::string(url.substr(2));
  return std::string(url);
}

std::string resize_avatar_url(std::string_view url) {
  bool avatar = false;
  for (auto host : kAvatarHosts) avatar = avatar || url.find(host) != std::string_view::npos;
  if (!avatar) return std::string(url);
  auto at = url.rfind("=s");
  if (at == std::string_view::npos) return std::string(url);
  size_t digits_begin = at + 2;
  size_t digits_end = digits_begin;
  uint64_t size = 0;
  while (digits_end < url.size() && url[digits_end] >= '0' && url[digits_end] <= '9') {
    size = size * 10 + static_cast<uint64_t>(url[digits_end] - '0');
    if (size > std::numeric_limits<uint32_t>::max()) return std::string(url);
    ++digits_end;
  }
  if (digits_end == digits_begin || size <= 240) return std::string(url);
  std::string out(url.substr(0, at));
  out += "=s240";
  out += url.substr(digits_end);
  return out;
}

std::optional<std::string> first_thumbnail_url(JsonView holder) {
  auto list = image_list(holder);
  if (!list.is_array() || list.size() == 0) return std::nullopt;
  return url_of(list[size_t{0}]);
}

std::optional<std::string> compact_thumbnail_url(JsonView holder) {
  auto list = image_list(holder);
  if (!list.is_array()) return std::nullopt;
  std::optional<std::string_view> best;
  uint64_t best_distance = 0;
  for (auto element : list.elements()) {
    JsonView image(element);
    auto width = image["width"].uint();
    auto url = image["url"].string();
    if (!width || *width < 320 || *width > 480 || !url) continue;
    uint64_t distance = *width > 336 ? *width - 336 : 336 - *width;
    if (!best || distance < best_distance) {
      best = url;
      best_distance = distance;
    }
  }
  if (!best) return std::nullopt;
  return normalize_url(*best);
}

std::optional<std::string> best_thumbnail_url(JsonView holder) {
  auto list = image_list(holder);
  if (!list.is_array() || list.size() == 0) return std::nullopt;
  JsonView smallest_qualifying;
  uint64_t smallest_area = 0;
  JsonView widest;
  uint64_t widest_width = 0;
  for (auto element : list.elements()) {
    JsonView image(element);
    auto width = image["width"].uint();
    auto height = image["height"].uint();
    uint64_t w = width.value_or(0);
    bool qualifies = (width && *width >= 600) || (height && *height >= 700);
    if (qualifies) {
      uint64_t h = height && *height > 0 ? *height : 1;
      // Saturates: two images both beyond 2^64 pixels would tie, and the earlier one wins.
      uint64_t area = w > std::numeric_limits<uint64_t>::max() / h ? std::numeric_limits<uint64_t>::max() : w * h;
      if (!smallest_qualifying || area < smallest_area) {
        smallest_qualifying = image;
        smallest_area = area;
      }
    }
    if (!widest || w >= widest_width) {
      widest = image;
      widest_width = w;
    }
  }
  JsonView chosen = smallest_qualifying ? smallest_qualifying : widest;
  auto url = url_of(chosen);
  if (!url) return std::nullopt;
  return resize_avatar_url(*url);
}

bool is_ad_renderer(JsonView value) {
  if (!value.present()) return false;
  const simdjson::dom::element& renderer = value.element();
  if (!is_container(renderer)) return false;
  bool cut = false;
  const char* first = first_text(renderer, 0, cut);
  const char* last = cut ? nullptr : last_text(renderer, 0, cut);
  if (!cut) {
    if (!first || !last) return false;
    if (scan_run(first, last) == RunHolds::NoMarker) return false;
  }
  return is_ad(detail::AdKeyTable::instance(), renderer, 0);
}

}  // namespace kelvarin
