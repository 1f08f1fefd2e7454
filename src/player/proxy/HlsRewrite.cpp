/*
 * Rewrites HLS playlist text so that the addresses in it are replaced by what the make_url
 * callback returns. rewrite_hls_playlist chooses the path: a master playlist goes to
 * rewrite_master, which keeps one variant with at most one audio rendition, and other text goes to
 * rewrite_hls_uris, which works line by line and keeps the order. Both use rewrite_tag for
 * addresses inside tags. An empty answer from make_url means the address is refused, and the line
 * naming it is left out. resolve_playlist_reference stands apart from that flow and turns a
 * reference into an absolute http or https address.
 */
#include "player/proxy/HlsRewrite.h"

#include "core/Decimal.h"
#include "api/streams/HlsPlaylist.h"
#include "api/streams/PlayerResponse.h"
#include "core/Text.h"
#include "core/Url.h"
#include "model/Unicode.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kelvarin::proxy {


// Finds an attribute by name and returns its value without quotes. In
// "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=900,BANDWIDTH=1200", a search for BANDWIDTH first hits the
// tail of AVERAGE-BANDWIDTH, sees "-" before it and goes on to return "1200".
std::optional<std::string> proxy_hls_attr(std::string_view line, std::string_view name) {
  std::string key = std::string(name) + "=";
  std::string_view rest = line;
  while (true) {
    size_t at = rest.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    // A name counts when "," or ":" stands before it. After a skipped hit, position 0 follows that
    // hit's "=", so it is no start of a name either.
    if (at == 0 || (rest[at - 1] != ',' && rest[at - 1] != ':')) {
      rest.remove_prefix(at + key.size());
      continue;
    }
    std::string_view value = rest.substr(at + key.size());
    if (value.empty() || value.front() != '"') return std::string(value.substr(0, value.find(',')));
    value.remove_prefix(1);
    // Without a closing quote, find gives npos and the rest of the line is the value.
    return std::string(value.substr(0, value.find('"')));
  }
}

// Splits at a lower-case "x": "1920x1080" gives 1920 and 1080, and the result is the quality tier
// nearest to that pair, not the height itself. A missing "x", a missing width or a part that does
// not parse gives none.
std::optional<uint32_t> resolution_tier(std::string_view value) {
  size_t x = value.find('x');
  if (x == std::string_view::npos || x == 0) return std::nullopt;
  auto w = parse_u32(value.substr(0, x));
  auto h = parse_u32(value.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return nearest_quality_tier(*w, *h);
}

std::optional<uint32_t> parse_resolution_height(std::string_view line) {
  constexpr std::string_view kKey = "RESOLUTION=";
  size_t at = line.find(kKey);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(at + kKey.size());
  // A second "RESOLUTION=" ends the value just as a comma does, so
  // "RESOLUTION=640x360RESOLUTION=1x1" is read as 640x360.
  value = value.substr(0, value.find(kKey));
  return resolution_tier(value.substr(0, value.find(',')));
}

// Both attributes must be present and match exactly, including case; a line without a GROUP-ID
// belongs to no group, not even one with an empty name.
bool is_audio_rendition_of(std::string_view line, std::string_view group) {
  auto type = proxy_hls_attr(line, "TYPE");
  auto id = proxy_hls_attr(line, "GROUP-ID");
  return type && *type == "AUDIO" && id && *id == group;
}

namespace {

// One stream of a master playlist with the values it is ranked by. info and address are views into
// the playlist text, which must outlive the variant.
struct Variant {
  std::string_view info;     // the #EXT-X-STREAM-INF line
  std::string_view address;  // the line after it
  uint32_t tier = 0;
  bool not_hdr = true;
  int codec_score = 1;
  uint64_t bandwidth = 0;

  // Tuples compare from left to right, so tier decides first: a 1080 HDR variant beats a 720 one
  // without HDR. At the same tier, not_hdr puts the variant without HDR ahead, then codec and
  // bandwidth decide.
  auto best_rank() const { return std::tuple(tier, not_hdr, codec_score, bandwidth); }
  auto low_rank() const { return std::tuple(tier, bandwidth); }
};

Variant read_variant(std::string_view info, std::string_view address, std::string_view codec_pref) {
  Variant v;
  v.info = info;
  v.address = address;
  // A missing or unreadable resolution leaves tier 0, which fits under any cap and ranks below the
  // known tiers.
  if (auto res = proxy_hls_attr(info, "RESOLUTION")) v.tier = resolution_tier(*res).value_or(0);
  std::string codecs = proxy_hls_attr(info, "CODECS").value_or("");
  v.not_hdr = !is_hdr_codecs(codecs);
  std::string lower = unicode_lower(codecs);
  // Anything that is neither AV1 nor VP9 counts as h264, including a line with no CODECS at all.
  std::string_view codec_class = lower.find("av01") != std::string::npos ? "av1"
                                 : (lower.find("vp09") != std::string::npos || lower.find("vp9") != std::string::npos)
                                     ? "vp9"
                                     : "h264";
  // With "vp9" preferred, vp9 scores 3, h264 2 and av1 1. With "h264" preferred, h264 scores 3 and
  // the other two 1.
  v.codec_score = codec_class == codec_pref ? 3 : codec_class == "h264" ? 2 : 1;
  if (auto bw = proxy_hls_attr(info, "BANDWIDTH")) v.bandwidth = parse_u64(*bw).value_or(0);
  return v;
}

// The marker is looked for in the whole line, plain and percent-encoded, because it may sit inside
// the rendition's address; the label in NAME is the fallback.
bool has_original_marker(std::string_view line) {
  if (line.find("acont=original") != std::string_view::npos || line.find("acont%3Doriginal") != std::string_view::npos)
    return true;
  return is_original_audio_label(hls_name_attr(line).value_or(""));
}

// Tags whose URI attribute the player fetches.
bool is_uri_tag(std::string_view line) {
  static constexpr std::string_view kTags[] = {
      "#EXT-X-KEY:",  "#EXT-X-SESSION-KEY:",  "#EXT-X-MAP:",         "#EXT-X-MEDIA:",
      "#EXT-X-I-FRAME-STREAM-INF:", "#EXT-X-SESSION-DATA:", "#EXT-X-PART:", "#EXT-X-PRELOAD-HINT:",
      "#EXT-X-RENDITION-REPORT:",
  };
  for (std::string_view tag : kTags)
    if (line.starts_with(tag)) return true;
  return false;
}

// Decides the flag handed to make_url with a tag's URI: true for these tags, whose address leads
// to a further playlist.
bool names_a_playlist(std::string_view line) {
  return line.starts_with("#EXT-X-MEDIA") || line.starts_with("#EXT-X-I-FRAME-STREAM-INF");
}

// A tag line with the value of each of its URI attributes (NAME=VALUE pairs after the first ":",
// quoted values read to their closing quote, so a quoted comma or "URI=" inside a value or another
// name does not count) replaced by
// the proxy address. None when a reference is refused, or when a tag the player reads an address
// from has a URI that is not a closed quoted string: the player would fetch it as written. Other
// tags keep such a value as it stands.
std::optional<std::string> rewrite_tag(std::string_view line, const MakeProxyUrl& make_url) {
  size_t colon = line.find(':');
  // A tag without a colon, such as #EXTM3U, has no attributes to rewrite.
  if (colon == std::string_view::npos) return std::string(line);
  const bool fetched = is_uri_tag(line);
  const bool playlist = names_a_playlist(line);
  std::string out(line.substr(0, colon + 1));
  size_t at = colon + 1;
  while (at < line.size()) {
    size_t eq = at;
    while (eq < line.size() && line[eq] != '=' && line[eq] != ',') ++eq;
    // The player skips white space before a name.
    std::string_view name = line.substr(at, eq - at);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
    // In "#EXTINF:9.009,title" both "9.009," and "title" are copied this way. At the end of the
    // line, eq + 1 lies one past it; substr shortens the copy, and at then ends the loop.
    if (eq >= line.size() || line[eq] == ',') {  // a piece without a value
      out += line.substr(at, eq + 1 - at);
      at = eq + 1;
      continue;
    }
    size_t value_start = eq + 1, value_end, next;
    bool closed = false;
    if (value_start < line.size() && line[value_start] == '"') {
      size_t quote = line.find('"', value_start + 1);
      closed = quote != std::string_view::npos;
      // An unclosed quote takes the rest of the line as its value. For a closed one, value_end is
      // just past the closing quote.
      value_end = closed ? quote + 1 : line.size();
    } else {
      value_end = line.find(',', value_start);
      if (value_end == std::string_view::npos) value_end = line.size();
    }
    // Includes the separating comma, so that it is copied along with the value and the next piece
    // starts at a name.
    next = value_end < line.size() && line[value_end] == ',' ? value_end + 1 : value_end;
    if (name == "URI") {
      if (!closed) {
        if (fetched) return std::nullopt;
      } else {
        // The -2 takes off both quotes. In #EXT-X-MAP:URI="a.mp4",BYTERANGE="10@0" value_start is
        // 15 and value_end 22, so 5 characters from position 16 are passed on: a.mp4. The two
        // copies below put back URI=" before the new address and ", after it.
        auto proxied = make_url(line.substr(value_start + 1, value_end - value_start - 2), playlist);
        if (!proxied) return std::nullopt;
        out += line.substr(at, value_start + 1 - at);
        out += *proxied;
        out += line.substr(value_end - 1, next - (value_end - 1));
        at = next;
        continue;
      }
    }
    out += line.substr(at, next - at);
    at = next;
  }
  return out;
}

// Builds a new master playlist: the header tags, then the first variant whose address is accepted,
// with its audio line before it. has_variants tells "nothing to choose from" apart from "every
// address refused"; in the second case the result holds no more than the headers.
std::string rewrite_master(std::string_view text, uint32_t max, const std::optional<std::string>& audio,
                           std::string_view codec_pref, const MakeProxyUrl& make_url, bool& has_variants) {
  std::vector<std::string_view> lines = split_playlist_lines(text);
  std::vector<std::string_view> headers, media;
  std::vector<Variant> variants;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() >= 17 && line.starts_with("#EXT-X-STREAM-INF")) {
      // The address must be on the very next line. If a tag or nothing follows, the stream line is
      // dropped and the following line is handled on its own.
      if (i + 1 < lines.size() && (lines[i + 1].empty() || lines[i + 1].front() != '#')) {
        variants.push_back(read_variant(line, lines[i + 1], codec_pref));
        ++i;
      }
      continue;
    }
    if (line.size() >= 12 && line.starts_with("#EXT-X-MEDIA")) {
      media.push_back(line);
      continue;
    }
    // I-frame variants, blank lines and addresses without a stream line are left out; any tag that
    // gets past these checks is kept as a header.
    if (line.size() >= 25 && line.starts_with("#EXT-X-I-FRAME-STREAM-INF")) continue;
    if (line.empty() || line.front() != '#') continue;
    headers.push_back(line);
  }
  has_variants = !variants.empty();
  if (variants.empty()) return {};

  // The order variants are tried in: those within the cap, best first (of equal ones the later),
  // then the others, lowest first (of equal ones the earlier). A refused address moves on to the next.
  std::vector<const Variant*> order, others;
  // A max of 0 means no cap. With a cap of 720 and tiers 1080, 360, 720 and 1440, the order
  // becomes 720, 360, 1080, 1440.
  for (const Variant& v : variants) (max == 0 || v.tier <= max ? order : others).push_back(&v);
  // The stable sort keeps equal elements in their current order, so reversing first is what puts
  // the later of two equal variants ahead.
  std::reverse(order.begin(), order.end());
  std::stable_sort(order.begin(), order.end(),
                   [](const Variant* a, const Variant* b) { return a->best_rank() > b->best_rank(); });
  std::stable_sort(others.begin(), others.end(),
                   [](const Variant* a, const Variant* b) { return a->low_rank() < b->low_rank(); });
  order.insert(order.end(), others.begin(), others.end());

  std::unordered_map<std::string, std::vector<std::string_view>> audio_groups;
  for (std::string_view m : media) {
    // Other media types, such as subtitles, enter no group and so do not reach the output.
    if (proxy_hls_attr(m, "TYPE").value_or("") != "AUDIO") continue;
    if (auto id = proxy_hls_attr(m, "GROUP-ID")) audio_groups[*id].push_back(m);
  }
  // The rendition line of a group: by the asked-for name, else the original, else the default, else
  // the first; a rendition whose address is refused gives way to the next.
  std::unordered_map<std::string, std::optional<std::string>> chosen_rendition;
  // The choice is remembered per group, a failed one included, so variants sharing a group do not
  // send the same addresses to make_url again. The returned reference stays valid because an
  // unordered_map does not move its elements when it grows.
  auto rendition_of = [&](const std::string& group) -> const std::optional<std::string>& {
    if (auto it = chosen_rendition.find(group); it != chosen_rendition.end()) return it->second;
    std::vector<std::string_view> ranked;
    if (auto it = audio_groups.find(group); it != audio_groups.end()) {
      const auto& lines = it->second;
      std::vector<bool> taken(lines.size());
      // Each pass appends the lines that match and are not yet taken. For en (default), de and ja
      // (original) with "de" asked for, ranked becomes de, ja, en.
      auto take = [&](auto&& pick) {
        for (size_t i = 0; i < lines.size(); ++i)
          if (!taken[i] && pick(lines[i])) {
            taken[i] = true;
            ranked.push_back(lines[i]);
          }
      };
      if (audio) take([&](std::string_view m) { return hls_name_attr(m).value_or("") == *audio; });
      take([](std::string_view m) { return has_original_marker(m); });
      take([](std::string_view m) { return proxy_hls_attr(m, "DEFAULT").value_or("") == "YES"; });
      take([](std::string_view) { return true; });
    }
    // Ends as the first accepted line. If every rendition is refused or the group is unknown, it
    // stays empty, and the variant is written without an audio line.
    std::optional<std::string> line;
    for (std::string_view m : ranked)
      if ((line = rewrite_tag(m, make_url))) break;
    return chosen_rendition.emplace(group, std::move(line)).first->second;
  };

  std::string out;
  out.reserve(text.size());
  for (std::string_view h : headers) {
    if (auto line = rewrite_tag(h, make_url)) {
      out += *line;
      out += '\n';
    }
  }
  for (const Variant* v : order) {
    const std::optional<std::string>* rendition = nullptr;
    if (auto group = proxy_hls_attr(v->info, "AUDIO")) rendition = &rendition_of(*group);
    auto address = make_url(v->address, true);
    // Nothing of this variant has been written yet, so moving on leaves no stray audio line
    // behind.
    if (!address) continue;
    if (rendition && *rendition) {
      out += **rendition;
      out += '\n';
    }
    out += v->info;
    out += '\n';
    out += *address;
    out += '\n';
    // One variant is enough: the player is left no other quality to switch to.
    break;
  }
  return out;
}

}  // namespace

// Rewrites a playlist line by line, keeping the order. When max is set, variants above it are
// dropped together with their address lines.
std::string rewrite_hls_uris(std::string_view text, uint32_t max, const MakeProxyUrl& make_url) {
  std::vector<std::string_view> pieces;
  for (std::string_view rest = text;;) {
    size_t nl = rest.find('\n');
    pieces.push_back(rest.substr(0, nl));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  auto is_stream_inf = [](std::string_view p) { return p.size() >= 17 && p.starts_with("#EXT-X-STREAM-INF"); };
  bool filtering = false;
  if (max != 0) {
    for (std::string_view p : pieces) {
      if (!is_stream_inf(p)) continue;
      auto tier = parse_resolution_height(p);
      // Filtering needs at least one variant that would survive it. With a cap of 480 and tiers
      // 720 and 1080 it stays off and both are kept, since dropping them would leave nothing to
      // play.
      if (!tier || *tier <= max) filtering = true;
    }
  }

  std::string out;
  out.reserve(text.size());
  // Both flags carry news from a stream line to the next address line: skip_next drops it,
  // variant_next marks it as a playlist for make_url. Tags in between leave them as they are.
  bool skip_next = false, variant_next = false;
  for (std::string_view raw : pieces) {
    // Trimming also removes the "\r" of CRLF text, so the output has plain "\n" endings and no
    // blank lines.
    std::string_view piece = trim_unicode(raw);
    if (piece.empty()) continue;
    if (is_stream_inf(piece)) {
      auto tier = parse_resolution_height(piece);
      // A variant with an unknown tier is kept, in line with the check above that counts it as a
      // survivor.
      if (filtering && tier && *tier > max) {
        skip_next = true;
        continue;
      }
      variant_next = true;
    }
    if (piece.front() == '#') {
      auto line = rewrite_tag(piece, make_url);
      if (!line) continue;
      out += *line;
      out += '\n';
      continue;
    }
    if (skip_next) {
      skip_next = false;
      continue;
    }
    auto proxied = make_url(piece, variant_next);
    // Cleared before the refusal check, so a refused address does not pass its playlist mark on to
    // the next one.
    skip_next = variant_next = false;
    if (!proxied) continue;
    out += *proxied;
    out += '\n';
  }
  return out;
}

std::string rewrite_hls_playlist(std::string_view text, uint32_t max, const std::optional<std::string>& audio,
                                 std::string_view codec_pref, const MakeProxyUrl& make_url) {
  if (text.find("#EXT-X-STREAM-INF") != std::string_view::npos) {
    bool has_variants = false;
    std::string master = rewrite_master(text, max, audio, codec_pref, make_url, has_variants);
    // The search above can also hit a stream tag that has no address line after it. rewrite_master
    // then reports no variants, and the text is handled line by line.
    if (has_variants) return master;
  }
  return rewrite_hls_uris(text, max, make_url);
}

namespace {

// Whether the text starts with a URI scheme ("alpha *( alpha / digit / + / - / . ) :").
bool has_scheme(std::string_view s) {
  // The cast matters: passing a negative char to isalpha or isalnum is undefined.
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return true;
    // A "/" before any ":" ends the search, so "seg/1:2.ts" is a relative path, while "data:x" has
    // a scheme.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

std::optional<std::string> resolve_playlist_reference(std::string_view base, std::string_view reference) {
  // An absolute http or https reference is returned as written, without passing through libcurl's
  // parser.
  if (http_scheme_length(reference) != 0) return std::string(reference);
  if (has_scheme(reference)) return std::nullopt;
  CURLU* url = curl_url();
  if (!url) return std::nullopt;
  std::optional<std::string> out;
  // libcurl needs null-terminated strings, which a string_view does not promise.
  std::string base_text(base), ref_text(reference);
  char* scheme = nullptr;
  char* full = nullptr;
  // Setting a URL on a handle that already holds one makes libcurl resolve it against the first,
  // so the base has to go in before the reference. With a base path of /a/list.m3u8, seg1.ts
  // becomes /a/seg1.ts and /seg1.ts stays at the root.
  if (curl_url_set(url, CURLUPART_URL, base_text.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, ref_text.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK) {
    std::string_view s(scheme);
    // A relative reference takes over the base's scheme, so this turns away a base that is neither
    // http nor https.
    if (s == "http" || s == "https") out = std::string(full);
  }
  // Both pointers start as null, which curl_free accepts, so this cleanup serves whichever step of
  // the chain failed.
  curl_free(scheme);
  curl_free(full);
  curl_url_cleanup(url);
  return out;
}

}  // namespace kelvarin::proxy
