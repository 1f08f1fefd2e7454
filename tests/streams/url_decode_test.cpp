// Percent-decoding of addresses and query components.
#include "api/streams/UrlDecode.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(UrlDecode, DecodesEscapesAndKeepsStrayPercents) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a+b%20c", "a b c"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"%e2%82%AC", "\xE2\x82\xAC"},      // a three-byte character
      {"%FF", "\xEF\xBF\xBD"},            // a lone byte is no UTF-8
      {"%E2%82", "\xEF\xBF\xBD"},         // nor is a cut sequence
      {"Deutsch%20%28Original%29", "Deutsch (Original)"},
      {"%%41", "%A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(url_decode(c.in), c.out);
  }
}

}  // namespace
}  // namespace kelvarin
