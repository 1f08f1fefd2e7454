// The process-wide settings: loaded from the data folder's settings.json and the process store.
#include "settings/SettingsHolder.h"
#include "settings/StoreSettingsRow.h"
#include "store/Store.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvarin {
namespace {

// Each test runs in its own process, so the data folder can be chosen before its first use.
TEST(ProcessSettings, LoadFromAndSaveToTheDataFolder) {
  test::TempDir dir;
  ASSERT_EQ(::setenv("KELVARIN_DATA_DIR", dir.path().c_str(), 1), 0);
  dir.write("settings.json", R"({"theme":"light","default_quality":900})");

  EXPECT_EQ(settings_file_path(), dir.path() / "settings.json");
  EXPECT_EQ(current_settings()->theme, "light");
  EXPECT_EQ(current_settings()->default_quality, 720u);
  set_accent_color(0xAB47BC);
  EXPECT_NE(test::read_text(dir / "settings.json").find("\"accent\": 11225020,"), std::string::npos);
  auto row = init_store().value()->read_settings_row();
  ASSERT_TRUE(row.has_value());
  EXPECT_NE(row->find("\"accent\":11225020,"), std::string::npos);
  EXPECT_NE(row->find("\"default_quality\":720,"), std::string::npos);
  EXPECT_EQ(kv_get("settings"), std::nullopt) << "the row is not a string literal";
}

TEST(ProcessSettings, AStoreThatCannotOpenReadsAsNoRow) {
  StoreSettingsRow row([]() -> Result<Store*> { return Error("open db: unable to open database file"); });
  EXPECT_EQ(row.read_settings_row(), std::nullopt);
  auto written = row.write_settings_row("{}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().to_string(), "open db: unable to open database file");
}

}  // namespace
}  // namespace kelvarin
