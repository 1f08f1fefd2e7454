// The tests' settings by key (SettingsKeys.h): keys written and read back through the stored form,
// and every kind of mistake failing the test with the key named while the holder keeps its snapshot.
#include "SettingsKeys.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(SettingsKeys, WritesTheGivenKeysAndKeepsTheOthers) {
  SettingsHolder holder;
  // Pairs, lists, numbers and texts go in as JSON, in the same form as the stored settings.
  ASSERT_TRUE(test::set_settings(holder, R"({"hide_shorts": true, "grid_columns": 5, "theme": "light",
      "ui_scale": 1.25, "blocked_keywords": ["a", "b"], "blocked_channels": [["UC1", "One"]]})"));
  EXPECT_TRUE(test::setting<bool>(holder, "hide_shorts"));
  EXPECT_EQ(test::setting<int64_t>(holder, "grid_columns"), 5);
  EXPECT_EQ(test::setting<std::string>(holder, "theme"), "light");
  EXPECT_DOUBLE_EQ(test::setting<double>(holder, "ui_scale"), 1.25);
  EXPECT_EQ(test::setting<std::vector<std::string>>(holder, "blocked_keywords"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(test::setting<std::vector<BlockedChannel>>(holder, "blocked_channels"),
            (std::vector<BlockedChannel>{{"UC1", "One"}}));
  EXPECT_TRUE(test::setting<bool>(holder, "autoplay_next")) << "a key not given keeps its value";
  // The second call builds on the holder's present values and does not start again from the
  // defaults, so theme is still "light" afterwards.
  ASSERT_TRUE(test::set_settings(holder, R"({"hide_shorts": false})"));
  EXPECT_FALSE(test::setting<bool>(holder, "hide_shorts"));
  EXPECT_EQ(test::setting<std::string>(holder, "theme"), "light");

  // The temporary holder lives until the end of the whole expression, long enough for the value to
  // be copied out.
  EXPECT_EQ(test::setting<std::string>(*test::settings_holder_with(R"({"region": "DE"})"), "region"), "DE");
  // json_text supplies the quotes and escapes those inside the path. Pasting the path in directly
  // would break the JSON.
  test::ScopedSettingsWith scoped(R"({"download_dir": )" + test::json_text("/tmp/a \"b\"") + "}");
  EXPECT_EQ(test::setting<std::string>(scoped.holder(), "download_dir"), "/tmp/a \"b\"");
  // Compares addresses: the scope installs the very holder it hands out, not a copy.
  EXPECT_EQ(&settings_holder(), &scoped.holder());
  test::ScopedSettingsWith german(AppLanguage::De);
  EXPECT_EQ(current_language(), AppLanguage::De);
}

TEST(SettingsKeys, AMistakeFailsTheTestNamingTheKeyAndChangesNothing) {
  // named is a piece of the failure message that the mistake has to produce.
  struct Case {
    const char* json;
    const char* named;
  };
  // The first case puts a good key before the unknown one. The good key must not be applied
  // either, since one mistake refuses the whole call.
  const Case cases[] = {
      {R"({"hide_shorts": true, "hide_shortz": true})", "\"hide_shortz\" is not a settings key"},
      {R"({"hide_shorts": "yes"})", "\"hide_shorts\" holds a boolean"},
      {R"({"grid_columns": true})", "\"grid_columns\" holds a number"},
      {R"({"theme": 1})", "\"theme\" holds a string"},
      {R"({"blocked_keywords": "spoiler"})", "\"blocked_keywords\" holds a array"},
      {R"({"app_language": "xx"})", "the keys"},
      {R"({"grid_columns": -1})", "the keys"},
      {R"({"grid_columns": 2.5})", "grid_columns"},
      {R"(["hide_shorts"])", "not one JSON object"},
      {R"({"hide_shorts": tru)", "not one JSON object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SettingsHolder holder;
    // Keeps the snapshot pointer, so the comparison below asks for the same object. Publishing an
    // equal copy would fail it.
    const auto before = holder.current();
    // The macro wants exactly one non-fatal failure containing the text. If set_settings reported
    // the mistake but returned true, the inner EXPECT_FALSE would add a second failure and the
    // check would fail.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(test::set_settings(holder, c.json)), c.named);
    EXPECT_EQ(holder.current(), before);
    EXPECT_NONFATAL_FAILURE((void)test::settings_with(c.json), c.named);
  }
  // held keeps the holder alive for the reference below it.
  const auto held = test::settings_holder_with(R"({"blocked_channels": [["UC1", "One"]]})");
  const SettingsHolder& holder = *held;
  EXPECT_NONFATAL_FAILURE((void)test::setting<bool>(holder, "hide_shortz"), "\"hide_shortz\" is not a settings key");
  // Reading a text as a bool fails with the value found, here the default "dark".
  EXPECT_NONFATAL_FAILURE((void)test::setting<bool>(holder, "theme"), "\"theme\" holds \"dark\"");
  EXPECT_NONFATAL_FAILURE((void)test::setting<int64_t>(holder, "volume"), "\"volume\"");
  EXPECT_NONFATAL_FAILURE((void)test::setting<std::vector<std::string>>(holder, "blocked_channels"),
                          "\"blocked_channels\"");
}

}  // namespace
}  // namespace kelvarin
