#pragma once
// The account menu that the top bar's avatar opens: the account line, the account's places and
// the account actions, as the context-menu layer draws them.
//
// Thread safety: pure functions (labels are looked up in the current interface language).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::shell {

enum class AccountAction {
  None,  // the account line: picking it only closes the menu
  YourChannel,
  History,
  Playlists,
  Downloads,
  Settings,
  SyncSubscriptions,
  SwitchAccount,
  SignOut,
};

struct AccountMenuItem {
  std::string label;
  std::string_view icon;
  AccountAction action = AccountAction::None;
};

// "name  ·  handle", or the name alone without a handle (never translated).
std::string account_line(std::string_view name, const std::optional<std::string>& handle);

// The nine items, labels 1 to 8 through tr.
std::vector<AccountMenuItem> account_menu_items(std::string_view name, const std::optional<std::string>& handle);

// The web address of the account's channel page: the web origin, "/" and the handle with one
// leading "@"; none without a handle.
std::optional<std::string> my_channel_address(const std::optional<std::string>& handle, std::string_view web_origin);

}  // namespace kelvarin::shell
