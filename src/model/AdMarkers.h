#pragma once
// Internal to the JSON readers: the advertisement markers that is_ad_renderer looks for, shared with
// walks that test for them while visiting an answer for something else.

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <bitset>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::detail {

// Equality of a key with a name of at least eight bytes, for walks that test every key of an
// answer: the first and last eight bytes are compared as words, which settles nearly every
// mismatch without a call, and the rest only when they agree.
inline bool key_equals(std::string_view key, std::string_view name) {
  if (key.size() != name.size() || key.size() < 8) return key == name;
  uint64_t a, b;
  std::memcpy(&a, key.data(), 8);
  std::memcpy(&b, name.data(), 8);
  if (a != b) return false;
  std::memcpy(&a, key.data() + key.size() - 8, 8);
  std::memcpy(&b, name.data() + name.size() - 8, 8);
  if (a != b) return false;
  return key.size() <= 16 || std::memcmp(key.data() + 8, name.data() + 8, key.size() - 16) == 0;
}

// Renderers that hold nothing but an advertisement.
inline constexpr std::array<std::string_view, 20> kAdRenderers = {
    "adSlotRenderer",
    "searchPyvRenderer",
    "displayAdRenderer",
    "bannerPromoRenderer",
    "mastheadAdV4Renderer",
    "promotedVideoRenderer",
    "inFeedAdLayoutRenderer",
    "primetimePromoRenderer",
    "adBreakServiceRenderer",
    "adSlotAndLayoutMetadata",
    "statementBannerRenderer",
    "brandVideoShelfRenderer",
    "feedAdMetadataViewModel",
    "videoMastheadAdV3Renderer",
    "actionCompanionAdRenderer",
    "promotedSparklesWebRenderer",
    "brandVideoSingletonRenderer",
    "compactPromotedVideoRenderer",
    "promotedSparklesTextSearchRenderer",
    "playerLegacyDesktopWatchAdsRenderer",
};

// Members that only advertisements carry.
inline constexpr std::array<std::string_view, 4> kAdFields = {
    "adSlotLoggingData",
    "adVideoId",
    "adClientParams",
    "adLayoutLoggingData",
};

template <size_t A, size_t B>
constexpr std::array<std::string_view, A + B> join_names(const std::array<std::string_view, A>& a,
                                                         const std::array<std::string_view, B>& b) {
  std::array<std::string_view, A + B> out{};
  for (size_t i = 0; i < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

inline constexpr auto kAdKeys = join_names(kAdRenderers, kAdFields);

// A first test for walks that look for a few dozen names among every key of an answer: one bit
// per (length, first byte) pair that some name has. It rejects nearly every other key, so the walk
// takes one well-predicted branch per key and compares names only for the rare ones that pass.
class KeyFilter {
 public:
  void add(std::string_view name) {
    if (!name.empty() && name.size() < kMaxLength) m_bits.set(slot(name));
  }
  // Longer names than the filter holds always pass.
  bool maybe(std::string_view key) const { return key.empty() || key.size() >= kMaxLength || m_bits.test(slot(key)); }

 private:
  static constexpr size_t kMaxLength = 64;
  static size_t slot(std::string_view key) { return key.size() * 256 + static_cast<unsigned char>(key.front()); }
  std::bitset<kMaxLength * 256> m_bits;
};

// The advertisement test looks at every key below a renderer, so the keys are bucketed by length:
// most keys have a length no advertisement key has, or share it with one or two.
class AdKeyTable {
 public:
  enum class Kind { No, Yes, Style, Icon };

  AdKeyTable() {
    for (auto key : kAdKeys) add(key, Kind::Yes);
    add("style", Kind::Style);
    add("badgeStyle", Kind::Style);
    add("iconType", Kind::Icon);
  }

  Kind find(std::string_view key) const {
    if (key.empty() || key.size() >= kMaxKey) return Kind::No;
    if (!m_maybe.test(key.size() * 256 + static_cast<unsigned char>(key.front()))) return Kind::No;
    for (const auto& [name, kind] : m_by_length[key.size()]) {
      if (name.front() == key.front() && name == key) return kind;
    }
    return Kind::No;
  }

  static const AdKeyTable& instance() {
    static const AdKeyTable* table = new AdKeyTable();
    return *table;
  }

 private:
  static constexpr size_t kMaxKey = 40;

  void add(std::string_view key, Kind kind) {
    m_by_length[key.size()].emplace_back(key, kind);
    m_maybe.set(key.size() * 256 + static_cast<unsigned char>(key.front()));
  }

  std::array<std::vector<std::pair<std::string_view, Kind>>, kMaxKey> m_by_length;
  // (length, first byte) pairs that some key of the table has: one lookup rejects nearly every key.
  std::bitset<kMaxKey * 256> m_maybe;
};

// Adds every key is_ad_marker can accept.
inline void add_ad_marker_keys(KeyFilter& filter) {
  for (auto key : kAdKeys) filter.add(key);
  for (auto key : {"style", "badgeStyle", "iconType"}) filter.add(key);
}

// True when the member (key and value) is itself an advertisement marker: an advertisement key,
// an ad badge style or an AD_BADGE icon.
inline bool is_ad_marker(const AdKeyTable& table, std::string_view key, const simdjson::dom::element& value) {
  const auto kind = table.find(key);
  if (kind == AdKeyTable::Kind::No) return false;
  if (kind == AdKeyTable::Kind::Yes) return true;
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return false;
  if (kind == AdKeyTable::Kind::Style) return text == "BADGE_STYLE_TYPE_AD" || text == "BADGE_STYLE_TYPE_AD_INFO";
  return text == "AD_BADGE";
}

inline bool is_ad_marker(std::string_view key, const simdjson::dom::element& value) {
  return is_ad_marker(AdKeyTable::instance(), key, value);
}

}  // namespace kelvarin::detail
