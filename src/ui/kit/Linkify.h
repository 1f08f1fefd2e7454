#pragma once
// What can be clicked in a plain text (descriptions, comments): web addresses, timestamps (m:ss,
// h:mm:ss), hashtags and channel handles, and the Markdown markup that makes them links. Addresses
// become ordinary links; the others use the program's own schemes "kl-time:", "kl-tag:" and
// "kl-handle:", which the rich-text click handler understands.
//
// Long comment lists render the same texts again and again, so RichTextCache keeps the markup per
// text (bounded, least recently used out first).
//
// Thread safety: linkify, linkify_plain, escape_markdown and rich_text_runs are pure; a RichTextCache
// belongs to one thread.

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kelvarin::ui {

struct TextLink {
  enum class Kind { Url, Time, Tag, Handle };
  size_t start = 0;  // byte offsets, on character boundaries
  size_t end = 0;
  Kind kind = Kind::Url;
  double seconds = 0;  // Time only: whole seconds

  bool operator==(const TextLink&) const = default;
};

std::vector<TextLink> linkify(std::string_view text);
// The seconds of the first timestamp of the text.
std::optional<double> linkify_plain(std::string_view text);
// Appends the text with a backslash before every ASCII punctuation character.
void escape_markdown(std::string_view text, std::string& out);
// The Markdown of the text with its links; line breaks become hard breaks.
std::string rich_text_runs(std::string_view text);

// A letter or number in the Unicode sense (what makes a word for the rules above).
bool is_link_alnum(char32_t c);
// A handle as linkify finds one: "@", then letters, numbers, "-", "." and "_", not ending in ".".
bool is_handle_text(std::string_view text);

class RichTextCache {
 public:
  explicit RichTextCache(size_t capacity = 2048) : m_capacity(capacity ? capacity : 1) {}
  // rich_text_runs of the text, computed once while it stays in the cache.
  const std::string& markup(std::string_view text);
  size_t size() const { return m_map.size(); }
  uint64_t computed() const { return m_computed; }

 private:
  using Order = std::list<std::string>;
  size_t m_capacity;
  Order m_order;  // most recent first; the keys
  std::unordered_map<std::string_view, std::pair<Order::iterator, std::string>> m_map;
  uint64_t m_computed = 0;
};

// The UI thread's cache.
RichTextCache& rich_text_cache();

}  // namespace kelvarin::ui
