/*
 * Rules that turn untrusted text into markup, link actions, previews and pieces; they keep no
 * state between calls. Emoji pass through three stages: shortcut to placeholder, placeholder
 * through the link markup, placeholder to image tag. Link targets with a "kl-" prefix are read
 * back by rich_link_action. Lengths are limits in code points while positions are bytes, so a cut
 * has to fall on a code point's boundary.
 */
#include "ui/widgets/RichTextRules.h"

#include "core/Url.h"
#include "model/Unicode.h"
#include "ui/app/LinkIds.h"
#include "ui/app/Links.h"
#include "ui/kit/Linkify.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvarin::ui {

namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // An empty pattern is found at every position without advancing, so the loop would not end.
  // Replacements are not searched again, so one that contains the pattern does no harm.
  if (from.empty()) return;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

// The closing mark keeps numbers apart: without it, the placeholder of 1 would also match the
// start of that of 12.
std::string placeholder(size_t index) { return fmt::format("\uE000{}\uE001", index); }

// The result goes into a quoted attribute as it is, so characters outside the accepted set are
// dropped rather than escaped.
std::string emoji_alt(std::string_view shortcut) {
  std::string out;
  size_t p = 0;
  while (p < shortcut.size()) {
    const size_t start = p;
    const char32_t c = next_code_point(shortcut, p);
    if (is_link_alnum(c) || c == '-' || c == '_') out.append(shortcut.substr(start, p - start));
  }
  return out;
}

// Reads the longest leading number: "90s" gives 90, while "abc", "inf" and a number too large for
// a double give 0.
double parse_seconds(std::string_view text) {
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

}  // namespace

std::optional<std::string> accepted_emoji_src(std::string_view src) {
  const std::string_view trimmed = trim_unicode(src);
  if (http_scheme_length(trimmed) == 0) return std::nullopt;
  std::string out;
  for (char c : trimmed)
    if (c != ' ' && c != '"' && c != '<' && c != '>') out += c;
  if (out.size() <= http_scheme_length(out)) return std::nullopt;
  return out;
}

RichMarkup rich_description_markup(std::string_view text, const std::vector<CustomEmoji>& emoji) {
  RichMarkup out;
  // Links are collected from the text as it came, before placeholders go in, so an address that
  // contains a shortcut is listed unchanged.
  for (const auto& link : linkify(text))
    if (link.kind == TextLink::Kind::Url) out.links.emplace_back(text.substr(link.start, link.end - link.start));

  // Only emoji with a shortcut and an acceptable image take part; the others stay text.
  std::vector<std::pair<const CustomEmoji*, std::string>> shown;
  for (const auto& e : emoji)
    if (!e.shortcut.empty())
      if (auto src = accepted_emoji_src(e.image)) shown.emplace_back(&e, std::move(*src));
  if (shown.empty()) {
    out.markup = rich_text_runs(text);
    return out;
  }
  // The placeholders' own characters in the text itself are not the program's: they become U+FFFD,
  // so that the text cannot forge an image tag (inside a link, say).
  std::string w(text);
  replace_all(w, "\uE000", "\uFFFD");
  replace_all(w, "\uE001", "\uFFFD");
  // Replacement follows the list's order: of two emoji with the same shortcut the first takes
  // every occurrence, and the second is skipped below because its placeholder is not found.
  for (size_t i = 0; i < shown.size(); ++i) replace_all(w, shown[i].first->shortcut, placeholder(i));
  out.markup = rich_text_runs(w);
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string mark = placeholder(i);
    if (out.markup.find(mark) == std::string::npos) continue;
    const std::string& src = shown[i].second;
    replace_all(out.markup, mark,
                fmt::format("<img src=\"{}\" alt=\"{}\" width=\"18\" height=\"18\" />", src,
                            emoji_alt(shown[i].first->shortcut)));
    // Two emoji may share an image; its address is listed once, and only if one of them occurs in
    // the markup.
    if (std::find(out.images.begin(), out.images.end(), src) == out.images.end()) out.images.push_back(src);
  }
  return out;
}

// Nothing is trimmed or repaired here: a bare scheme, or white space or a backslash anywhere,
// refuses the address.
bool rich_resource_allowed(std::string_view address) {
  const size_t n = http_scheme_length(address);
  return n > 0 && address.size() > n && address.find_first_of(" \t\r\n\\") == std::string_view::npos;
}

std::optional<std::string> handle_channel_address(std::string_view handle) {
  // The check has to come first, since substr(1) drops the leading character and throws on an
  // empty text.
  if (!is_handle_text(handle)) return std::nullopt;
  return fmt::format("{}/@{}", kYoutubeWebAddress, url_encode(handle.substr(1)));
}

// The number given to substr is the length of the prefix: "kl-time:90" becomes a seek to 90. A bad
// handle is ignored at once, as falling through would send it to the browser. A YouTube address
// without a route of its own does go there.
LinkAction rich_link_action(std::string_view s) {
  if (s.starts_with("kl-time:")) return link_action::Seek{parse_seconds(s.substr(8))};
  if (s.starts_with("kl-tag:")) return link_action::Search{url_decode(s.substr(7))};
  if (s.starts_with("kl-handle:")) {
    if (auto address = handle_channel_address(url_decode(s.substr(10)))) return link_action::OpenHandle{*address};
    return link_action::Ignore{};
  }
  if (auto target = parse_youtube_url(s))
    if (auto route = route_for_target(*target)) return link_action::Navigate{std::move(*route)};
  return link_action::External{std::string(s)};
}

// Returns nothing when the text fits both limits, so the caller can tell that no preview is
// needed. With two lines allowed, "a\nb\nc" gives "a\nb…". The line feeds between kept lines count
// as characters.
std::optional<std::string> text_preview(std::string_view t, size_t max_lines, size_t max_chars) {
  std::vector<std::string_view> lines;
  // Lines end at a line feed (a carriage return before it dropped); a final line feed ends the last
  // line rather than starting an empty one.
  for (size_t start = 0; start < t.size();) {
    const size_t nl = t.find('\n', start);
    std::string_view line = t.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  const size_t n = lines.size();
  std::string j;
  for (size_t i = 0; i < std::min(max_lines, n); ++i) {
    if (i) j += '\n';
    j += lines[i];
  }
  // The byte position after the first max_chars characters, when there are more.
  size_t q = 0, count = 0;
  while (q < j.size() && count < max_chars) {
    next_code_point(j, q);
    ++count;
  }
  if (q < j.size()) {
    size_t cut = q;
    size_t w = std::string::npos;
    for (size_t p = 0; p < q;) {
      const size_t at = p;
      if (is_unicode_space(next_code_point(j, p))) w = at;
    }
    // The last white space is used only in the second half, so one long word does not shrink the
    // preview to almost nothing: with q at 20, a space at 15 cuts there, one at 8 leaves the cut
    // at 20.
    if (w != std::string::npos && w > q / 2) cut = w;
    j.resize(cut);
  } else if (n <= max_lines) {
    return std::nullopt;
  }
  return fmt::format("{}…", trim_unicode_end(j));
}

// Packs whole lines into pieces: with 10 characters a piece, three lines of 4 give 4 + 1 + 4 = 9
// in the first, and the third line starts the next. The line feed between two pieces is dropped,
// but a cut inside a line loses nothing.
std::vector<std::string> text_pieces(std::string_view text, size_t piece_chars) {
  // A size of 0 would cut nothing off a line and loop for ever.
  piece_chars = std::max<size_t>(piece_chars, 1);
  const auto chars_in = [](std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) next_code_point(s, i);
    return n;
  };
  std::vector<std::string> pieces;
  std::string piece;
  size_t piece_count = 0;  // characters in `piece`
  bool open = false;       // `piece` holds a line (perhaps an empty one)
  const auto flush = [&] {
    if (open) pieces.push_back(std::move(piece));
    piece.clear();
    piece_count = 0;
    open = false;
  };
  // The bound includes the end of the text, so a final line feed yields a last empty line and an
  // empty text yields one empty piece.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t count = chars_in(line);
    // The 1 is the joining line feed. A line too long for any piece also flushes here, which keeps
    // its cuts behind the lines before it.
    if (open && piece_count + 1 + count > piece_chars) flush();
    // A line longer than a piece goes in cuts of its own.
    while (count > piece_chars) {
      size_t bound = 0;
      for (size_t n = 0; n < piece_chars; ++n) next_code_point(line, bound);
      size_t cut = bound;
      // Looks back for a blank and cuts after it, but not past the half: "hello world" at 8
      // characters gives "hello " and "world". Comparing bytes works because UTF-8 never uses
      // these two inside a longer character.
      for (size_t w = bound; w > bound / 2; --w)
        if (line[w - 1] == ' ' || line[w - 1] == '\t') {
          cut = w;
          break;
        }
      pieces.emplace_back(line.substr(0, cut));
      count -= chars_in(line.substr(0, cut));
      line.remove_prefix(cut);
    }
    if (open) {
      piece += '\n';
      ++piece_count;
    }
    // After cuts this is the line's remainder, which is never empty and may share its piece with
    // the lines that follow.
    piece.append(line);
    piece_count += count;
    open = true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  flush();
  if (pieces.empty()) pieces.emplace_back();
  return pieces;
}

}  // namespace kelvarin::ui
