#pragma once
// Old video annotations (text boxes and highlight boxes over the picture, some with a link) from the
// public archive that keeps one gzip-compressed XML file per video: the fetch, a lenient XML reader of
// its own, and the records the player view draws.
//
// The reader never fails on malformed input: it keeps whatever elements it recognises. Nesting is
// capped at kMaxXmlDepth open elements (deeper start tags are dropped, their text kept by the deepest
// open element), so a hostile file cannot exhaust the stack of a reader, a search or a destructor.
//
// Links: a link to a moment of the same video becomes a seek; a YouTube page opens in the program;
// only absolute http or https addresses may open outside it, every other address (file:,
// javascript:, a bare path ...) is dropped.
//
// Threads: fetch_annotations and annotations_job block on the network and run on a worker thread;
// everything else is pure.

#include "core/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// How many elements may be open at once, the unnamed document element included.
inline constexpr size_t kMaxXmlDepth = 256;

struct XmlElement {
  std::string name;                                         // as written, case-sensitive
  std::vector<std::pair<std::string, std::string>> attributes;  // document order, duplicates kept
  std::vector<XmlElement> children;                         // document order
  std::string text;  // the character data directly inside, entity-decoded, CDATA as is, joined

  // The value of the first attribute with this name.
  std::optional<std::string_view> attribute(std::string_view attribute_name) const;
  // The first element with this name among the children, each searched depth-first, an element
  // before its own children; nullptr when none.
  const XmlElement* find_descendant(std::string_view element_name) const;
  // The first direct child with this name; nullptr when none.
  const XmlElement* find_child(std::string_view element_name) const;
};

enum class AnnotationKind { Text, Highlight };

struct AnnotationLink {
  enum class Kind { Seek, Video, External };
  Kind kind = Kind::External;
  double seconds = 0;   // Seek: the moment of the same video
  std::string address;  // Video: a YouTube page to open in the program; External: an http(s) address

  bool operator==(const AnnotationLink&) const = default;
};

struct Annotation {
  std::optional<AnnotationLink> link;
  std::string id;
  std::string style;
  std::string text;                        // line breaks removed from both ends
  std::optional<std::string> relative_to;  // id of the highlight this position is relative to
  double start_secs = 0;
  double end_secs = 0;
  float x = 0, y = 0, w = 0, h = 0;  // units of the file; x and y include a highlight's offset
  uint32_t bg_color = 0;             // 0xRRGGBB
  float bg_alpha = 0;
  uint32_t fg_color = 0;  // 0xRRGGBB
  float text_size = 3.15f;
  AnnotationKind kind = AnnotationKind::Text;

  bool operator==(const Annotation&) const = default;
};

// The drawable annotations of a video in document order, relative positions resolved. The id must be
// 11 ASCII letters, digits, "-" or "_" ("not a video id" otherwise, and nothing is fetched). A video
// the archive has no file for (HTTP 404 or 403) gives an empty list; other failures are the HTTP
// layer's errors. A body that is still gzip-compressed is inflated here.
Result<std::vector<Annotation>> fetch_annotations(std::string_view video_id);

// The worker job of the player view: fetch_annotations with every failure taken as an empty list.
std::vector<Annotation> annotations_job(std::string video_id);

// The annotations of a document (the archive file's text), as fetch_annotations reads them.
std::vector<Annotation> read_annotations(std::string_view document, std::string_view video_id);

// The document element (unnamed) of a text read leniently. Never fails.
XmlElement parse_annotation_xml(std::string_view document);

// Decodes "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" and numeric references (decimal, "&#x"/"&#X"
// hexadecimal) once; other names, references to surrogates or past U+10FFFF, and an "&" without a
// ";" in the next 10 bytes are copied as written.
std::string annotation_xml_unescape(std::string_view text);

// An "annotation" element as a record, or nothing when it lacks a required piece.
std::optional<Annotation> parse_annotation(const XmlElement& element, std::string_view video_id);

// "H:M:S.f", "M:S.f" or "S.f" as seconds; nothing for "", "never" or a piece that is not a number.
std::optional<double> parse_annotation_time(std::string_view text);

// A decimal colour attribute's low 24 bits; `fallback` when missing or not an unsigned number.
uint32_t parse_annotation_color(std::optional<std::string_view> value, uint32_t fallback);

// Where a click on a link with this address leads while `video_id` plays; nothing when it leads
// nowhere usable.
std::optional<AnnotationLink> annotation_link_target(std::string_view value, std::string_view video_id);

// A body as it came, inflated when it begins with the gzip magic bytes (at most `max_bytes` of
// output; more is an error).
Result<std::string> inflate_if_gzip(std::string body, uint64_t max_bytes);

}  // namespace kelvarin
