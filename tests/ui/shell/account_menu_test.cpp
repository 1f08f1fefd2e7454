/*
 * Checks two plain functions behind the account menu: one builds its items from a name and an
 * optional handle, the other turns the handle into a channel address. Neither needs a window.
 */
#include "ui/shell/AccountMenu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvarin::shell {
namespace {

TEST(AccountMenu, NineItemsLedByTheAccountLine) {
  const auto items = account_menu_items("Ada", std::string("@ada"));
  ASSERT_EQ(items.size(), 9u);
  // Name and handle are joined by a middle dot with two spaces on each side. The line is only a
  // heading, so it carries no action.
  EXPECT_EQ(items[0].label, "Ada  \u00B7  @ada");
  EXPECT_EQ(items[0].action, AccountAction::None);
  const std::pair<std::string_view, AccountAction> rest[] = {
      {"Your channel", AccountAction::YourChannel},
      {"History", AccountAction::History},
      {"Playlists", AccountAction::Playlists},
      {"Downloads", AccountAction::Downloads},
      {"Settings", AccountAction::Settings},
      {"Sync subscriptions", AccountAction::SyncSubscriptions},
      {"Switch account", AccountAction::SwitchAccount},
      {"Sign out", AccountAction::SignOut},
  };
  // The menu is compared one place further on, because item 0 is the account line.
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(items[i + 1].label, rest[i].first);
    EXPECT_EQ(items[i + 1].action, rest[i].second);
  }
  EXPECT_EQ(items[8].icon, "log-out");
  EXPECT_EQ(account_menu_items("Ada", std::nullopt)[0].label, "Ada");  // no handle: the bare name
}

TEST(AccountMenu, ChannelAddressTakesOneLeadingAt) {
  EXPECT_EQ(my_channel_address(std::string("@ada"), "https://www.youtube.com"), "https://www.youtube.com/@ada");
  // A handle with or without its "@" gives the same address; without a handle there is none to
  // open.
  EXPECT_EQ(my_channel_address(std::string("ada"), "https://www.youtube.com"), "https://www.youtube.com/@ada");
  EXPECT_EQ(my_channel_address(std::nullopt, "https://www.youtube.com"), std::nullopt);
}

}  // namespace
}  // namespace kelvarin::shell
