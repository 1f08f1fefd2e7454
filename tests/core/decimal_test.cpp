#include "core/Decimal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvarin {
namespace {

TEST(ParseFinite, ReadsWholeDecimalsAndRefusesTheRest) {
  struct Case {
    std::string in;
    std::optional<float> out;
  };
  const Case cases[] = {
      {"16", 16.0f},
      {"24.5", 24.5f},
      {"-12.25", -12.25f},
      {"+3", 3.0f},
      {".5", 0.5f},
      {"1e3", 1000.0f},
      {"inf", std::nullopt},         // from_chars alone would read these
      {"-inf", std::nullopt},
      {"nan", std::nullopt},
      {"infinity", std::nullopt},
      {"1e999", std::nullopt},       // beyond the float range
      {"1e39", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {" 5", std::nullopt},          // no blanks on either side
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},        // "0" then garbage
      {"+-1", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(parse_finite<float>(c.in), c.out);
  }
  EXPECT_EQ(parse_finite<double>("1e300"), 1e300);  // finite for a double
}

}  // namespace
}  // namespace kelvarin
