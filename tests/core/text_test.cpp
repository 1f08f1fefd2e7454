// The shared text helpers: ASCII case and space, Unicode white space and trimming over ill-formed
// input, times, and the three rule sets of XML reference decoding.
#include "core/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <optional>
#include <string>

namespace kelvarin {
namespace {

TEST(Text, ClockTimesShowHoursOnlyFromAnHour) {
  const struct {
    uint64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00"},       {5, "0:05"},       {59, "0:59"},        {60, "1:00"},         {3599, "59:59"},
               {3600, "1:00:00"}, {3661, "1:01:01"}, {86399, "23:59:59"}, {360000, "100:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(clock_time_text(c.seconds), c.text) << c.seconds;
}

TEST(Text, TimeValuesReadPlainSecondsOrUnitGroupsFiniteOnly) {
  const std::string huge_hours = std::string(308, '9') + "h";  // each run finite, the sum not
  const struct {
    std::string text;
    std::optional<double> refused;  // digits without a unit at the end refused (links)
    std::optional<double> ignored;  // ... or ignored (annotations)
  } cases[] = {
      {"90", 90, 90},       {"90s", 90, 90},  {"12.5ss", 12.5, 12.5}, {"-5", -5, -5},       {"1.5e2", 150, 150},
      {"1m30s", 90, 90},    {"1.5m", 90, 90}, {"1h2m3s", 3723, 3723}, {"1h2m", 3720, 3720}, {"0", 0, 0},
      {"", 0, 0},           {"1m30", {}, 60}, {"m30s", {}, {}},       {"1x", {}, {}},       {"abc", {}, {}},
      {"1.2.3m", {}, {}},   {"inf", {}, {}},  {"nan", {}, {}},        {"1e999", {}, {}},    {"1e999s", {}, {}},
      {huge_hours, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 12));
    EXPECT_EQ(read_time_value(c.text), c.refused);
    EXPECT_EQ(read_time_value(c.text, UnitlessEnd::Ignored), c.ignored);
  }
}

TEST(Text, AsciiCaseTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("HeLLo-\xC3\x84Z"), "hello-\xC3\x84z");
  EXPECT_TRUE(ascii_iequals("LIVE", "live"));
  EXPECT_FALSE(ascii_iequals("live", "lives"));
  EXPECT_FALSE(ascii_iequals("\xC3\x84", "\xC3\xA4")) << "no Unicode folding";
  EXPECT_EQ(trim_ascii("\t\v\f\r\n x y \n"), "x y");
  EXPECT_EQ(trim_ascii("\xC2\xA0x"), "\xC2\xA0x") << "a no-break space is not ASCII space";
}

// The table stands in for ICU's property lookup; Unicode promises the set never changes.
TEST(Text, WhiteSpaceIsTheUnicodeProperty) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    ASSERT_EQ(is_unicode_space(c), static_cast<bool>(u_isUWhiteSpace(static_cast<UChar32>(c))))
        << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(Text, TrimmingKeepsIllFormedBytesAndInnerSpace) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\xE2\x80\x83\t cats and dogs \xC2\xA0\n", "cats and dogs"},
      {"\xE2\x80\x8B x", "\xE2\x80\x8B x"},  // a zero-width space is not white space
      {" \xE3\x80\x80 ", ""},
      {" \xE2\x80 ", "\xE2\x80"},      // a cut sequence stays, whole
      {"\xA0 x \xC2", "\xA0 x \xC2"},  // so does a lone continuation or lead byte
      {"\xE2 \xC2\xA0", "\xE2"},       // and a lead byte before a space is no space
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(trim_unicode(c.in), c.out);
    EXPECT_EQ(is_unicode_space_only(c.in), c.out.empty());
  }
}

// Regression: an override in a server's text turned it around where it was shown. Every embedding,
// override and isolate control goes; everything else, ill-formed bytes included, stays.
TEST(Text, DirectionControlsAreDropped) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\u202EThis video is unavailable", "This video is unavailable"},
      {"Kelvarin \u202Egnp.exe 99", "Kelvarin gnp.exe 99"},
      {"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j", "abcdefghij"},
      {"\u05D0\u05D1 \u200E\u200F\u061C stay", "\u05D0\u05D1 \u200E\u200F\u061C stay"},
      {"\u2029\u202F\u2065\u206A near ones stay", "\u2029\u202F\u2065\u206A near ones stay"},
      {"\xE2\x80 cut \xE2\x80\xAE", "\xE2\x80 cut "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(without_direction_controls(c.in), c.out) << c.in;
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "x\u202E";
  EXPECT_EQ(without_direction_controls(many), std::string(5000, 'x'));
}

TEST(Text, CodePointsStepOverMaximalIllFormedSubparts) {
  const std::string text = "a\xF0\x9F\x98\x80\xE2\x82\xF0\x9F\xC3\xA9";
  std::u32string seen;
  for (size_t pos = 0; pos < text.size();) seen += next_code_point(text, pos);
  EXPECT_EQ(seen, U"a\U0001F600\uFFFD\uFFFD\u00E9");
}

TEST(Text, XmlReferencesFollowEachReadersRules) {
  using namespace std::string_literals;
  const XmlReferences opml{};
  const XmlReferences feed{.numeric = false};
  const XmlReferences annotations{.nul = true, .window = 10};
  struct Case {
    std::string in, opml, feed, annotations;
  };
  const Case cases[] = {
      {"&amp;lt; &quot;&apos;&gt;", "&lt; \"'>", "&lt; \"'>", "&lt; \"'>"},
      {"&#39; &#039;", "' '", "' &#039;", "' '"},
      {"&#xE9;&#233;", "\xC3\xA9\xC3\xA9", "&#xE9;&#233;", "\xC3\xA9\xC3\xA9"},
      {"&#0;", "&#0;", "&#0;", "\0"s},
      {"&#x0010FFFF;", "\xF4\x8F\xBF\xBF", "&#x0010FFFF;", "&#x0010FFFF;"},  // ten bytes: past the annotations' window
      {"&#xD800; &#x110000; &#; &nbsp; &amp", "&#xD800; &#x110000; &#; &nbsp; &amp",
       "&#xD800; &#x110000; &#; &nbsp; &amp", "&#xD800; &#x110000; &#; &nbsp; &amp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(decode_xml_references(c.in, opml), c.opml);
    EXPECT_EQ(decode_xml_references(c.in, feed), c.feed);
    EXPECT_EQ(decode_xml_references(c.in, annotations), c.annotations);
  }
}

}  // namespace
}  // namespace kelvarin
