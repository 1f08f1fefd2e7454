#include "api/annotations/Annotations.h"

#include "api/http/Http.h"
#include "ServiceTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace kelvarin {
namespace {

using test::FakeResponse;
using test::ServiceTest;

using Kind = AnnotationLink::Kind;

constexpr const char* kVideo = "dQw4w9WgXcQ";

std::string gzip(const std::string& data) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// An archive file in the shape the archive serves: text boxes, a highlight with a text placed
// relative to it, links of each kind, and annotations that must be skipped.
const std::string kDocument = R"(<?xml version="1.0" encoding="UTF-8" ?>
<document>
  <!-- archived <annotations> -->
  <annotations>
    <annotation id="popup" type="text" style="popup" logable="true">
      <TEXT>
Subscribe &amp; more&#33;
</TEXT>
      <segment>
        <movingRegion type="rect">
          <rectRegion x="10.5" y="20" w="30" h="10" t="0:05.0"/>
          <rectRegion x="10.5" y="20" w="30" h="10" t="0:10.5"/>
        </movingRegion>
      </segment>
      <appearance bgColor="16777215" bgAlpha="0.5" fgColor="255" textSize="4.5"/>
      <action trigger="click" type="openUrl">
        <url target="new" type="hyperlink" value="https://www.youtube.com/watch?v=OTHERVIDEO1"/>
      </action>
    </annotation>
    <annotation id="hl" type="highlight">
      <segment>
        <movingRegion type="rect">
          <rectRegion x="50" y="60" w="20" h="20" t="1:00"/>
          <rectRegion x="50" y="60" w="20" h="20" t="1:30"/>
        </movingRegion>
      </segment>
    </annotation>
    <annotation id="on-hl" type="text" style="highlightText">
      <TEXT>Click me</TEXT>
      <segment spaceRelative="hl">
        <movingRegion type="anchored"><anchoredRegion x="1" y="2" w="5" h="5" t="never"/></movingRegion>
      </segment>
      <appearance highlightFontColor="16711680" fgColor="255" bgAlpha="x"/>
    </annotation>
    <annotation id="on-nothing" type="text" style="highlightText">
      <TEXT>orphan</TEXT>
      <segment spaceRelative="missing"><movingRegion type="anchored"><anchoredRegion x="1" y="2" w="5" h="5"/></movingRegion></segment>
    </annotation>
    <annotation id="blank" type="text"><TEXT>   </TEXT>
      <segment><movingRegion><rectRegion x="1" y="1" w="1" h="1" t="0:01"/></movingRegion></segment>
    </annotation>
    <annotation id="seek" type="text" style="speech">
      <segment><movingRegion><rectRegion x="0" y="0" w="9" h="9" t="0:02"/><rectRegion x="0" y="0" w="9" h="9" t="0:01"/></movingRegion></segment>
      <appearance bgColor="-1" borderAlpha="0.1" textSize="0"/>
      <action type="close"/>
      <action type="openUrl"><url value="https://youtu.be/dQw4w9WgXcQ?t=1m30s"/></action>
    </annotation>
    <annotation id="bare" type="text">
      <TEXT>hover</TEXT>
      <segment><movingRegion><rectRegion x="1" y="1" w="1" h="1" t="0:03"/></movingRegion></segment>
      <appearance borderAlpha="0.3"/>
      <action type="openUrl"><url value="file:///C:/Windows/System32/calc.exe"/></action>
    </annotation>
    <annotation id="branding" type="branding"><TEXT>x</TEXT></annotation>
    <annotation id="no-width" type="text"><TEXT>x</TEXT>
      <segment><movingRegion><rectRegion x="1" y="1" h="1" t="0:01"/></movingRegion></segment>
    </annotation>
    <annotation id="bad-x" type="text"><TEXT>x</TEXT>
      <segment><movingRegion><rectRegion x="one" y="1" w="1" h="1" t="0:01"/></movingRegion></segment>
    </annotation>
    <annotation id="never" type="text"><TEXT>x</TEXT>
      <segment><movingRegion><rectRegion x="1" y="1" w="1" h="1" t="never"/></movingRegion></segment>
    </annotation>
  </annotations>
</document>
)";

std::vector<Annotation> expected_annotations() {
  Annotation popup;
  popup.id = "popup";
  popup.style = "popup";
  popup.text = "Subscribe & more!";
  popup.link = AnnotationLink{Kind::Video, 0, "https://www.youtube.com/watch?v=OTHERVIDEO1"};
  popup.start_secs = 5;
  popup.end_secs = 10.5;
  popup.x = 10.5f;
  popup.y = 20;
  popup.w = 30;
  popup.h = 10;
  popup.bg_color = 0xFFFFFF;
  popup.bg_alpha = 0.5f;
  popup.fg_color = 0x0000FF;
  popup.text_size = 4.5f;

  Annotation hl;
  hl.kind = AnnotationKind::Highlight;
  hl.id = "hl";
  hl.start_secs = 60;
  hl.end_secs = 90;
  hl.x = 50;
  hl.y = 60;
  hl.w = hl.h = 20;
  hl.bg_color = 0x857F85;
  hl.bg_alpha = 0.25f;
  hl.fg_color = 0xFFFFFF;

  Annotation on_hl;
  on_hl.id = "on-hl";
  on_hl.style = "highlightText";
  on_hl.text = "Click me";
  on_hl.relative_to = "hl";
  on_hl.x = 51;  // 1 + the highlight's 50
  on_hl.y = 62;
  on_hl.w = on_hl.h = 5;
  on_hl.bg_color = 0x000000;
  on_hl.bg_alpha = 0.0f;  // "x" is not a number: the default stays
  on_hl.fg_color = 0xFF0000;

  Annotation seek;
  seek.id = "seek";
  seek.style = "speech";
  seek.link = AnnotationLink{Kind::Seek, 90, ""};
  seek.start_secs = 2;
  seek.end_secs = 2;  // the larger of the first and last times
  seek.w = seek.h = 9;
  seek.bg_color = 0xFFFFFF;  // "-1" keeps the default
  seek.bg_alpha = 0.8f;      // borderAlpha counts only without a style
  seek.fg_color = 0x000000;

  Annotation bare;
  bare.id = "bare";
  bare.text = "hover";
  bare.start_secs = bare.end_secs = 3;
  bare.x = bare.y = bare.w = bare.h = 1;
  bare.bg_color = 0xFFFFFF;
  bare.bg_alpha = 0.3f;
  bare.fg_color = 0x000000;
  // The file: link is dropped; the text keeps the annotation.

  return {popup, hl, on_hl, seek, bare};
}

TEST(AnnotationDocument, ReadsDrawableAnnotationsAndResolvesHighlightPositions) {
  EXPECT_EQ(read_annotations(kDocument, kVideo), expected_annotations());
}

TEST(AnnotationDocument, FindsTheListAnywhereBelowTheRootOrNowhere) {
  const std::string nested =
      R"(<feed><wrap><annotations><annotation type="highlight"><segment><movingRegion>)"
      R"(<rectRegion x="1" y="2" w="3" h="4" t="0:01"/></movingRegion></segment></annotation></annotations></wrap></feed>)";
  ASSERT_EQ(read_annotations(nested, kVideo).size(), 1u);
  EXPECT_TRUE(read_annotations("<document><other/></document>", kVideo).empty());
  EXPECT_TRUE(read_annotations("", kVideo).empty());
}

TEST(AnnotationXml, ReadsLenientlyWithoutLosingStructure) {
  XmlElement doc = parse_annotation_xml(
      R"(<?xml version="1.0"?><!DOCTYPE x><r a='1 > 2' a="dup" b = "x&lt;y" c=3 d="4">)"
      R"(one<!-- <skip/> --><i>in</i><![CDATA[<raw> &amp;]]>two<e/><open><deeper>t</r>tail)");
  ASSERT_EQ(doc.children.size(), 1u);
  const XmlElement& r = doc.children[0];
  EXPECT_EQ(r.name, "r");
  // Duplicates kept, the first wins; a value without quotes ends the list.
  ASSERT_EQ(r.attributes.size(), 3u);
  EXPECT_EQ(r.attribute("a"), "1 > 2");
  EXPECT_EQ(r.attribute("b"), "x<y");
  EXPECT_EQ(r.attribute("d"), std::nullopt);
  EXPECT_EQ(r.text, "one<raw> &amp;two");
  ASSERT_EQ(r.children.size(), 3u);
  EXPECT_EQ(r.children[0].name, "i");
  EXPECT_EQ(r.children[1].name, "e");
  // "</r>" closed the two open elements inside it.
  EXPECT_EQ(r.children[2].name, "open");
  EXPECT_EQ(r.children[2].children.at(0).text, "t");
  EXPECT_EQ(doc.text, "tail");
}

TEST(AnnotationXml, StrayClosingTagsAreIgnoredAndUnclosedElementsClosedAtTheEnd) {
  XmlElement doc = parse_annotation_xml("<a></b>x<c>y");
  ASSERT_EQ(doc.children.size(), 1u);
  EXPECT_EQ(doc.children[0].text, "x");
  EXPECT_EQ(doc.children[0].children.at(0).name, "c");
  EXPECT_EQ(doc.children[0].children.at(0).text, "y");
  // A tag without its ">" runs to the end of the text.
  EXPECT_EQ(parse_annotation_xml("<a b=\"1\" ").children.at(0).attribute("b"), "1");
}

size_t depth_of(const XmlElement& e) {
  size_t d = 0;
  const XmlElement* at = &e;
  while (!at->children.empty()) {
    at = &at->children.front();
    ++d;
  }
  return d;
}

TEST(AnnotationXml, HostileNestingIsCappedAndKeepsLaterSiblingsInPlace) {
  // Bug: each nesting level cost a stack frame in the reader, the searches and the destructor, so a
  // few hundred thousand levels crashed the worker.
  const size_t levels = 300'000;
  std::string doc = "<document><annotations>";
  for (size_t i = 0; i < levels; ++i) doc += "<annotation type='text'>";
  doc += "deep";
  for (size_t i = 0; i < levels; ++i) doc += "</annotation>";
  doc += "<after/></annotations></document>";

  XmlElement root = parse_annotation_xml(doc);
  EXPECT_LE(depth_of(root), kMaxXmlDepth);
  const XmlElement* list = root.find_descendant("annotations");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->children.size(), 2u);
  EXPECT_EQ(list->children[1].name, "after");
  EXPECT_TRUE(read_annotations(doc, kVideo).empty());

  // Never closed at all.
  std::string open_only(levels * 3, '\0');
  for (size_t i = 0; i < levels; ++i) open_only.replace(i * 3, 3, "<a>");
  EXPECT_LE(depth_of(parse_annotation_xml(open_only)), kMaxXmlDepth);
}

TEST(AnnotationXml, DecodesReferencesOnceAndLeavesTheRestAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"&amp;lt;", "&lt;"},
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#233; &#xE9; &#XE9; &#xe9;", "\xC3\xA9 \xC3\xA9 \xC3\xA9 \xC3\xA9"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#xD800; &#x110000; &#; &#x; &#12a;", "&#xD800; &#x110000; &#; &#x; &#12a;"},
      {"&nbsp; a & b &lt", "&nbsp; a & b &lt"},
      {"&amp &lt;", "&amp <"},  // the ";" after "&amp" lies within 10 bytes but names "amp &lt"
      {"no references", "no references"},
  };
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(annotation_xml_unescape(in), want);
  }
}

TEST(AnnotationValues, TimesAndColours) {
  const std::pair<const char*, std::optional<double>> times[] = {
      {"0:05.0", 5},     {"1:02:03.5", 3723.5}, {"12", 12},        {" 1 : 2 ", 62},
      {"never", std::nullopt}, {"", std::nullopt}, {"1:x", std::nullopt}, {"1::2", std::nullopt},
  };
  for (const auto& [in, want] : times) {
    SCOPED_TRACE(in);
    EXPECT_EQ(parse_annotation_time(in), want);
  }
  const std::pair<std::optional<std::string_view>, uint32_t> colours[] = {
      {std::nullopt, 7}, {"16777215", 0xFFFFFF}, {"16777216", 0}, {"+255", 255}, {" 42 ", 42},
      {"-1", 7},         {"1e3", 7},             {"", 7},         {"99999999999999999999999", 7},
  };
  for (const auto& [in, want] : colours) {
    SCOPED_TRACE(in.value_or("(missing)"));
    EXPECT_EQ(parse_annotation_color(in, 7), want);
  }
}

TEST(AnnotationLinks, ClassifiesTargets) {
  struct Case {
    const char* value;
    std::optional<AnnotationLink> want;
  };
  const auto seek = [](double s) { return AnnotationLink{Kind::Seek, s, ""}; };
  const auto video = [](const char* a) { return AnnotationLink{Kind::Video, 0, a}; };
  const auto external = [](const char* a) { return AnnotationLink{Kind::External, 0, a}; };
  const Case cases[] = {
      {"/watch?v=OTHERVIDEO1", video("https://www.youtube.com/watch?v=OTHERVIDEO1")},
      {"//www.youtube.com/watch?v=OTHERVIDEO1", video("https://www.youtube.com/watch?v=OTHERVIDEO1")},
      {"https://m.youtube.com/channel/UC1", video("https://m.youtube.com/channel/UC1")},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30s", seek(90)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ#t=95", seek(95)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=90s", seek(90)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1h2m", seek(3720)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1m30", seek(60)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=abc", seek(0)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=inf", seek(0)},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", seek(0)},
      {"https://youtu.be/dQw4w9WgXcQ?t=30", seek(30)},
      {"https://www.youtube.com/redirect?event=a&q=https%3A%2F%2Fexample.com%2Fp%3Fx%3D1", external("https://example.com/p?x=1")},
      {"https://www.youtube.com/redirect?event=a", video("https://www.youtube.com/redirect?event=a")},
      {"  http://example.org/page  ", external("http://example.org/page")},
      {"HTTPS://Example.COM/x", external("HTTPS://Example.COM/x")},
      {"https://notyoutube.com/watch?v=dQw4w9WgXcQ", external("https://notyoutube.com/watch?v=dQw4w9WgXcQ")},
      // Nothing but http(s) may leave the program.
      {"https://www.youtube.com/redirect?q=javascript%3Aalert(1)", std::nullopt},
      {"https://www.youtube.com/redirect?q=file%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"javascript://www.youtube.com/%0Aalert(1)", std::nullopt},
      {"file:///C:/Windows/System32/calc.exe", std::nullopt},
      {"C:\\Windows\\System32\\calc.exe", std::nullopt},
      {"calc.exe", std::nullopt},
      {"http://", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(annotation_link_target(c.value, kVideo), c.want);
  }
}

// Regression: a link's address kept the line breaks and other control characters inside it.
TEST(AnnotationLinks, AddressesWithControlCharactersAreRefused) {
  for (const char* value : {"https://example.org/a\r\nSet-Cookie: x=1", "https://example.org/\tpage",
                            "https://www.youtube.com/watch?v=OTHERVIDEO1\n&x=1", "https://example.org/\x7F",
                            "https://www.youtube.com/redirect?q=https%3A%2F%2Fexample.org%2F%0D%0Ax"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(annotation_link_target(value, kVideo), std::nullopt);
  }
  EXPECT_TRUE(annotation_link_target("\r\n https://example.org/page \r\n", kVideo)) << "line breaks around it are trimmed";
}

// Regression: each annotation placed relative to a highlight searched all highlights, and each
// stray closing tag walked all open elements, so large hostile files took minutes; this size took
// that long before and is read in one pass now.
TEST(AnnotationDocument, HugeHostileDocumentsAreReadInOnePass) {
  constexpr size_t kCount = 90'000;
  std::string doc = "<document><annotations>";
  for (size_t i = 0; i < kCount; ++i)
    doc += fmt::format("<annotation id='h{}' type='highlight'><segment><movingRegion type='rect'>"
                       "<rectRegion x='{}' y='1' w='1' h='1' t='0:01'/><rectRegion x='1' y='1' w='1' h='1' t='0:02'/>"
                       "</movingRegion></segment></annotation>",
                       i, i % 90);
  for (size_t i = 0; i < kCount; ++i)
    doc += fmt::format("<annotation id='t{}' type='text' style='highlightText'><TEXT>x</TEXT>"
                       "<segment spaceRelative='h{}'><movingRegion type='anchored'>"
                       "<anchoredRegion x='1' y='2' w='5' h='5' t='never'/></movingRegion></segment></annotation>",
                       i, kCount - 1 - i);
  doc += "</annotations></document>";
  std::vector<Annotation> list = read_annotations(doc, kVideo);
  ASSERT_EQ(list.size(), 2 * kCount);
  EXPECT_EQ(list[kCount].relative_to, fmt::format("h{}", kCount - 1));
  EXPECT_FLOAT_EQ(list[kCount].x, 1 + float((kCount - 1) % 90));

  // Inside nearly as many open elements as the reader keeps, closing tags of a name that is not open.
  std::string stray;
  for (size_t i = 0; i + 3 < kMaxXmlDepth; ++i) stray += "<e>";
  stray += "<annotations>";
  for (size_t i = 0; i < 8'000'000; ++i) stray += "</x>";
  stray += "<kept/>";
  XmlElement root = parse_annotation_xml(stray);
  const XmlElement* list_element = root.find_descendant("annotations");
  ASSERT_NE(list_element, nullptr);
  ASSERT_EQ(list_element->children.size(), 1u);
  EXPECT_EQ(list_element->children[0].name, "kept");
}

class AnnotationFetchTest : public ServiceTest {};

TEST_F(AnnotationFetchTest, RefusesWhatIsNotAVideoId) {
  for (const char* id : {"abc", "dQw4w9WgXcQx", "dQw4w9.gXcQ", "dQw4w9/gXcQ", ""}) {
    SCOPED_TRACE(id);
    auto got = fetch_annotations(id);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().to_string(), "not a video id");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(AnnotationFetchTest, FetchesTheCompressedFileByItsArchivePath) {
  const std::string path = "/biggest_bucket/annotations/d/dQw/dQw4w9WgXcQ.xml.gz";
  // The archive labels the file as gzip data without a content encoding; the body must be inflated
  // here, whatever it is called.
  server.on("GET", path, FakeResponse{200, gzip(kDocument), "application/x-gzip"});
  auto got = fetch_annotations(kVideo);
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(*got, expected_annotations());

  // Decoded by the HTTP layer when it is declared, and plain text as it is.
  server.on("GET", path, FakeResponse{200, gzip(kDocument), "application/octet-stream", {{"Content-Encoding", "gzip"}}});
  EXPECT_EQ(annotations_job(kVideo), expected_annotations());
  server.on("GET", path, FakeResponse{200, kDocument, "text/xml"});
  EXPECT_EQ(annotations_job(kVideo), expected_annotations());

  server.on("GET", "/biggest_bucket/annotations/-/ar-/-ab/-abcdefghij.xml.gz", FakeResponse{200, kDocument, "text/xml"});
  EXPECT_EQ(annotations_job("-abcdefghij").size(), 5u);
}

TEST_F(AnnotationFetchTest, MissingFilesAreEmptyAndOtherFailuresErrors) {
  for (int status : {404, 403}) {
    SCOPED_TRACE(status);
    server.fallback([status](const test::FakeRequest&) { return FakeResponse{status, "<Error/>", "application/xml"}; });
    auto got = fetch_annotations(kVideo);
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_TRUE(got->empty());
  }
  server.fallback([](const test::FakeRequest&) { return FakeResponse{500, "", "text/plain"}; });
  auto failed = fetch_annotations(kVideo);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().to_string().starts_with("HTTP 500 "));
  EXPECT_TRUE(annotations_job(kVideo).empty());
}

TEST_F(AnnotationFetchTest, BrokenOrOversizedGzipIsAnError) {
  ScopedHttpLimits small([] {
    HttpLimits l = shared_http_limits();
    l.max_body_bytes = 256 * 1024;
    return l;
  }());
  const std::string bomb = gzip(std::string(1024 * 1024, ' '));  // about 1 KiB that inflates to 1 MiB
  server.fallback([&](const test::FakeRequest&) { return FakeResponse{200, bomb, "application/octet-stream"}; });
  EXPECT_FALSE(fetch_annotations(kVideo).ok());

  std::string broken = gzip(kDocument);
  broken.resize(broken.size() / 2);
  server.fallback([&](const test::FakeRequest&) { return FakeResponse{200, broken, "application/octet-stream"}; });
  EXPECT_FALSE(fetch_annotations(kVideo).ok());
  EXPECT_TRUE(annotations_job(kVideo).empty());
}

}  // namespace
}  // namespace kelvarin
