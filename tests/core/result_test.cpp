/*
 * Exercises the value-or-error types through two small functions, one of which passes on the
 * other's failure, and then checks how context wraps an error and how the chain prints.
 */
#include "core/Result.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

Result<int> parse_positive(int v) {
  if (v <= 0) return Error::format("not positive: {}", v);
  return v;
}

Result<int> doubled(int v) {
  // On failure KEL_TRY returns the error from doubled at once, so -1 never reaches the
  // multiplication.
  KEL_TRY(int x, parse_positive(v));
  return 2 * x;
}

TEST(Result, ValueAndErrorPaths) {
  EXPECT_EQ(*doubled(4), 8);
  auto bad = doubled(-1);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().to_string(), "not positive: -1");
}

TEST(Result, ContextChainsPrintOuterFirst) {
  // Each context call wraps what is there, so the last one added prints first, while root still
  // finds the innermost error.
  Error e = Error("disk full").context("write settings.json").context("save settings");
  EXPECT_EQ(e.to_string(), "save settings: write settings.json: disk full");
  EXPECT_EQ(e.root().message(), "disk full");
  EXPECT_EQ(fmt::format("{}", e), e.to_string());
  Status st = Status(Error("inner")).context("outer");
  EXPECT_EQ(st.error().to_string(), "outer: inner");
  // Adding context to a success leaves it a success.
  EXPECT_TRUE(Status().context("unused").ok());
}

}  // namespace
}  // namespace kelvarin
