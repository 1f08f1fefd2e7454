#include "model/JsonHelpers.h"

#include "model/AdMarkers.h"

#include <algorithm>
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

// ---- searches by key ----
//
// They run on raw elements and never enter leaves. A member named `key` leaves the text `key` in the
// string buffer (laid out as the advertisement test above reads it), so one step along the run of
// the searched value finds every place such a member can be; a container whose texts include none of
// them is passed over unentered. A member's value lies between its key and the next member's key,
// an element between its first text and the next element's first text. A value whose run is not
// laid out as expected is searched whole. Either way the answer is that of the plain walk.

// Where the texts equal to the searched key lie below the searched value.
class KeyTexts {
 public:
  static constexpr std::uintptr_t kUnbounded = std::numeric_limits<std::uintptr_t>::max();

  KeyTexts(const simdjson::dom::element& value, std::string_view key) {
    bool cut = false;
    const char* first = first_text(value, 0, cut);
    const char* last = cut ? nullptr : last_text(value, 0, cut);
    if (cut || !first || !last || last < first) {
      // Nothing to search (no text at all) or a run that cannot be read: search everything.
      m_everything = cut || first || last;
      return;
    }
    auto at = reinterpret_cast<std::uintptr_t>(first);
    const auto end = reinterpret_cast<std::uintptr_t>(last);
    while (at <= end) {
      uint32_t length;
      std::memcpy(&length, reinterpret_cast<const char*>(at) - sizeof(uint32_t), sizeof(uint32_t));
      if (length == key.size() && std::memcmp(reinterpret_cast<const char*>(at), key.data(), key.size()) == 0)
        m_places.push_back(at);
      if (at == end) return;
      at += uint64_t{length} + 1 + sizeof(uint32_t);
    }
    // A step passed the last text: not the expected layout.
    m_places.clear();
    m_everything = true;
  }

  // Whether a text equal to the key lies in [from, to).
  bool within(const char* from, std::uintptr_t to) const {
    if (m_everything) return true;
    auto at = std::lower_bound(m_places.begin(), m_places.end(), reinterpret_cast<std::uintptr_t>(from));
    return at != m_places.end() && *at < to;
  }
  bool none() const { return !m_everything && m_places.empty(); }

 private:
  bool m_everything = false;
  std::vector<std::uintptr_t> m_places;
};

std::uintptr_t text_place(const char* text) { return reinterpret_cast<std::uintptr_t>(text); }

// Calls `visit(element, holds)` for each element of `array` in order; `holds` tells whether the
// element may hold a member named the key (a container with no text holds no member at all).
template <typename Visit>
bool each_element(const simdjson::dom::array& array, const KeyTexts& texts, std::uintptr_t to, int depth,
                  Visit&& visit) {
  bool pending = false;
  simdjson::dom::element previous;
  const char* previous_first = nullptr;
  bool previous_cut = false;
  const auto settle = [&](std::uintptr_t bound) {
    const bool holds = previous_cut || (previous_first && texts.within(previous_first, bound));
    return visit(previous, holds);
  };
  for (auto element : array) {
    if (!is_container(element)) continue;
    bool cut = false;
    const char* first = first_text(element, depth + 1, cut);
    if (pending && settle(first && !cut ? text_place(first) : to)) return true;
    pending = true;
    previous = element;
    previous_first = first;
    previous_cut = cut;
  }
  return pending && settle(to);
}

// Calls `visit(key, value, bound)` for each member in order, `bound` being the place its value's
// texts end before.
template <typename Visit>
bool each_member(const simdjson::dom::object& object, std::uintptr_t to, Visit&& visit) {
  auto at = object.begin();
  const auto end = object.end();
  while (at != end) {
    auto next = at;
    ++next;
    const std::uintptr_t bound = next != end ? text_place(next.key().data()) : to;
    if (visit(at.key(), at.value(), bound)) return true;
    at = next;
  }
  return false;
}

JsonView find_key(const simdjson::dom::element& value, std::string_view key, const KeyTexts& texts, std::uintptr_t to,
                  int depth) {
  if (depth > kMaxJsonWalkDepth) return {};
  JsonView hit;
  simdjson::dom::object object;
  if (value.get_object().get(object) == simdjson::SUCCESS) {
    simdjson::dom::element own;
    if (object.at_key(key).get(own) == simdjson::SUCCESS) return own;
    each_member(object, to, [&](std::string_view name, const simdjson::dom::element& member, std::uintptr_t bound) {
      if (!is_container(member) || !texts.within(name.data() + name.size(), bound)) return false;
      hit = find_key(member, key, texts, bound, depth + 1);
      return static_cast<bool>(hit);
    });
    return hit;
  }
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    each_element(array, texts, to, depth, [&](const simdjson::dom::element& element, bool holds) {
      if (!holds) return false;
      hit = find_key(element, key, texts, to, depth + 1);
      return static_cast<bool>(hit);
    });
  }
  return hit;
}

void find_all(const simdjson::dom::element& value, std::string_view key, std::vector<JsonView>& out,
              const KeyTexts& texts, std::uintptr_t to, int depth) {
  if (depth > kMaxJsonWalkDepth) return;
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    each_element(array, texts, to, depth, [&](const simdjson::dom::element& element, bool holds) {
      if (holds) find_all(element, key, out, texts, to, depth + 1);
      return false;
    });
    return;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return;
  each_member(object, to, [&](std::string_view name, const simdjson::dom::element& member, std::uintptr_t bound) {
    if (name == key) out.emplace_back(member);
    else if (is_container(member) && texts.within(name.data() + name.size(), bound))
      find_all(member, key, out, texts, bound, depth + 1);
    return false;
  });
}

JsonView find_first(const simdjson::dom::element& value, std::string_view key,
                    const std::function<bool(JsonView)>& accept, const KeyTexts& texts, std::uintptr_t to, int depth) {
  if (depth > kMaxJsonWalkDepth) return {};
  JsonView hit;
  simdjson::dom::array array;
  if (value.get_array().get(array) == simdjson::SUCCESS) {
    each_element(array, texts, to, depth, [&](const simdjson::dom::element& element, bool holds) {
      if (!holds) return false;
      hit = find_first(element, key, accept, texts, to, depth + 1);
      return static_cast<bool>(hit);
    });
    return hit;
  }
  simdjson::dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return {};
  each_member(object, to, [&](std::string_view name, const simdjson::dom::element& member, std::uintptr_t bound) {
    if (name == key) {
      if (accept(member)) hit = member;
    } else if (is_container(member) && texts.within(name.data() + name.size(), bound)) {
      hit = find_first(member, key, accept, texts, bound, depth + 1);
    }
    return static_cast<bool>(hit);
  });
  return hit;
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
  const KeyTexts texts(value.element(), key);
  if (texts.none()) return {};
  return find_key(value.element(), key, texts, KeyTexts::kUnbounded, 0);
}

void json_find_all(JsonView value, std::string_view key, std::vector<JsonView>& out) {
  if (!value.present()) return;
  const KeyTexts texts(value.element(), key);
  if (!texts.none()) find_all(value.element(), key, out, texts, KeyTexts::kUnbounded, 0);
}

std::vector<JsonView> json_find_all(JsonView value, std::string_view key) {
  std::vector<JsonView> out;
  json_find_all(value, key, out);
  return out;
}

JsonView json_find_first(JsonView value, std::string_view key, const std::function<bool(JsonView)>& accept) {
  if (!value.present()) return {};
  const KeyTexts texts(value.element(), key);
  if (texts.none()) return {};
  return find_first(value.element(), key, accept, texts, KeyTexts::kUnbounded, 0);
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
