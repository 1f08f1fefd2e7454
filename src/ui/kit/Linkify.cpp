/*
 * Finds the links in a plain UTF-8 text in one pass from left to right, then writes the text as
 * Markdown with those links in it. linkify() yields byte ranges in text order that never overlap,
 * and rich_text_runs() relies on that to copy the stretches between them. The cache keeps finished
 * markup per text, with a list for recency and a map for lookup that share the same strings.
 */
#include "ui/kit/Linkify.h"

#include "core/Url.h"
#include "model/Counts.h"
#include "model/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

namespace kelvarin::ui {

bool is_link_alnum(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return is_unicode_alphabetic(c) || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool is_handle_text(std::string_view text) {
  if (text.size() < 2 || text[0] != '@' || text.back() == '.') return false;
  size_t p = 1;
  while (p < text.size()) {
    const char32_t c = next_code_point(text, p);
    if (!(is_link_alnum(c) || c == '-' || c == '.' || c == '_')) return false;
  }
  return true;
}

namespace {

bool is_alnum(char32_t c) { return is_link_alnum(c); }

// The code point that ends just before `pos`.
char32_t previous_code_point(std::string_view t, size_t pos) {
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte; `pos` must be above 0.
  size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) --start;
  return next_code_point(t, start);
}

// Keeps links from starting inside a word: the "@" in "me@site" follows a letter and is no handle.
bool word_boundary(std::string_view t, size_t p) { return p == 0 || !is_alnum(previous_code_point(t, p)); }

}  // namespace

std::vector<TextLink> linkify(std::string_view t) {
  std::vector<TextLink> links;
  size_t p = 0;
  while (p < t.size()) {
    const std::string_view rest = t.substr(p);
    if (rest.starts_with("http://") || rest.starts_with("https://")) {
      size_t end = p;
      while (end < t.size()) {
        size_t next = end;
        const char32_t c = next_code_point(t, next);
        if (is_unicode_space(c) || c == '"' || c == ')') break;
        end = next;
      }
      while (end > p && (t[end - 1] == ',' || t[end - 1] == '.' || t[end - 1] == '!' || t[end - 1] == '?')) --end;
      if (end > p) {
        links.push_back({p, end, TextLink::Kind::Url, 0});
        p = end;
        continue;
      }
    }
    const bool boundary = word_boundary(t, p);
    const char c = t[p];
    if (boundary && c >= '0' && c <= '9') {
      size_t end = p;
      while (end < t.size() && ((t[end] >= '0' && t[end] <= '9') || t[end] == ':')) ++end;
      const std::string_view run = t.substr(p, end - p);
      // A time has two colons at most, so of a run with more only the part after its last two can
      // be one: the starts before that are passed over at once, and a long run is read in one pass.
      if (const size_t all = static_cast<size_t>(std::count(run.begin(), run.end(), ':')); all > 2) {
        size_t colon = 0;
        // Stops just after the colon that leaves two: "1:2:3:04:05" has four, so the scan resumes
        // at "3:04:05", where the colon before it counts as a word boundary.
        for (size_t seen = 0; seen < all - 2; ++colon)
          if (run[colon] == ':') ++seen;
        p += colon;
        continue;
      }
      bool ok = run.find(':') != std::string_view::npos && run.back() != ':';
      size_t colons = 0;
      if (ok) {
        size_t part_start = 0;
        for (size_t i = 0; i <= run.size() && ok; ++i) {
          if (i == run.size() || run[i] == ':') {
            // Every part but the first needs exactly two digits: "1:02:03" passes, "1:2" does not.
            if (part_start > 0 && i - part_start != 2) ok = false;
            if (i < run.size()) ++colons;
            part_start = i + 1;
          }
        }
        if (colons > 2) ok = false;
      }
      if (ok) {
        if (auto seconds = parse_duration_text(run)) {
          links.push_back({p, end, TextLink::Kind::Time, static_cast<double>(*seconds)});
          p = end;
          continue;
        }
      }
    } else if (boundary && (c == '#' || c == '@') && p + 1 < t.size()) {
      size_t end = p + 1;
      while (end < t.size()) {
        size_t next = end;
        const char32_t ch = next_code_point(t, next);
        if (!(is_alnum(ch) || ch == '-' || ch == '.' || ch == '_')) break;
        end = next;
      }
      while (end > p + 1 && t[end - 1] == '.') --end;
      if (end > p + 1) {
        links.push_back({p, end, c == '#' ? TextLink::Kind::Tag : TextLink::Kind::Handle, 0});
        p = end;
        continue;
      }
    }
    // Also reached when a candidate above turned out to be no link.
    next_code_point(t, p);  // one whole character
  }
  return links;
}

std::optional<double> linkify_plain(std::string_view text) {
  // Digits inside a web address don't count, as linkify() has already taken them into the Url
  // link.
  for (const auto& l : linkify(text))
    if (l.kind == TextLink::Kind::Time) return l.seconds;
  return std::nullopt;
}

void escape_markdown(std::string_view text, std::string& out) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The four ranges are ASCII punctuation; bytes of multi-byte characters lie above them and
    // pass unchanged.
    if ((u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E))
      out += '\\';
    out += c;
  }
}

std::string rich_text_runs(std::string_view t) {
  std::string md;
  md.reserve(t.size() + 64);
  size_t q = 0;
  for (const auto& link : linkify(t)) {
    escape_markdown(t.substr(q, link.start - q), md);
    const std::string_view shown = t.substr(link.start, link.end - link.start);
    md += '[';
    escape_markdown(shown, md);
    md += "](";
    switch (link.kind) {
      case TextLink::Kind::Url:
        md += '<';
        for (char c : shown) {
          // These would end or break the <...> destination, so they are left out of it; the shown
          // text keeps them.
          if (c == ' ' || c == '<' || c == '>') continue;
          // A backslash would escape the closing bracket and leave the markup as text.
          if (c == '\\') md += "%5C";
          else md += c;
        }
        md += '>';
        break;
      case TextLink::Kind::Time: {
        const double s = link.seconds;
        md += "kl-time:";
        md += std::to_string(std::isnan(s) || s < 0 ? 0 : static_cast<uint64_t>(s));
        break;
      }
      case TextLink::Kind::Tag: md += "kl-tag:" + url_encode(shown); break;
      case TextLink::Kind::Handle: md += "kl-handle:" + url_encode(shown); break;
    }
    md += ')';
    q = link.end;
  }
  escape_markdown(t.substr(q), md);
  std::string out;
  out.reserve(md.size() + 16);
  for (size_t i = 0; i < md.size(); ++i) {
    // "\r\n" shrinks to "\n" so that the two spaces of a hard break stand directly before it:
    // "a\r\nb" becomes "a  \nb".
    if (md[i] == '\r' && i + 1 < md.size() && md[i + 1] == '\n') continue;
    if (md[i] == '\n') out += "  ";
    out += md[i];
  }
  return out;
}

const std::string& RichTextCache::markup(std::string_view text) {
  if (auto it = m_map.find(text); it != m_map.end()) {
    // Splicing moves the node without invalidating iterators or the string that the map's key
    // points into.
    m_order.splice(m_order.begin(), m_order, it->second.first);
    return it->second.second;
  }
  if (m_map.size() >= m_capacity) {
    // The map entry goes first, because its key is a view of the string that pop_back() destroys.
    m_map.erase(std::string_view(m_order.back()));
    m_order.pop_back();
  }
  m_order.emplace_front(text);
  ++m_computed;
  // The key must view the list's own copy; the caller's text may be gone by the next lookup. The
  // returned reference holds until this entry is evicted.
  auto& slot = m_map[std::string_view(m_order.front())];
  slot = {m_order.begin(), rich_text_runs(text)};
  return slot.second;
}

RichTextCache& rich_text_cache() {
  thread_local RichTextCache cache;
  return cache;
}

}  // namespace kelvarin::ui
