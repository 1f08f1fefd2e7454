// The XML readers: annotation documents and channel feeds.
#include "FuzzInput.h"
#include "api/annotations/Annotations.h"
#include "api/services/Rss.h"
#include "core/Clock.h"

using namespace kelvarin;

// The readers get the same text with no parse step in between, so malformed and cut-off XML
// reaches each one directly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  // Nothing here moves it, so feed dates are not read against the real time.
  static const ManualClock clock;
  (void)read_annotations(text, "abcdefghijk");
  (void)parse_annotation_xml(text);
  (void)annotation_xml_unescape(text);
  (void)parse_channel_feed(text, "UCabcdefghijklmnopqrstuv", clock);
  (void)xml_element_text(text, "title");
  (void)xml_attribute(text, "link", "href");
  (void)unescape_html_entities(text);
  return 0;
}
