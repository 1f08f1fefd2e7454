// The settings row as the settings holder reaches it through a store.
#include "store/Store.h"
#include "store/StoreSettingsRow.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(StoreSettingsRow, AStoreThatCannotOpenReadsAsNoRow) {
  StoreSettingsRow row([]() -> Result<Store*> { return Error("open db: unable to open database file"); });
  EXPECT_EQ(row.read_settings_row(), std::nullopt);
  auto written = row.write_settings_row("{}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().to_string(), "open db: unable to open database file");
}

}  // namespace
}  // namespace kelvarin
