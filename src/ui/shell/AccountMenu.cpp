/*
 * Turns an account's name and optional handle into the rows of the account menu and the address of
 * its channel page. account_menu_items uses account_line for its first row, the one with no
 * action, and the language lookup for the others.
 */
#include "ui/shell/AccountMenu.h"

#include "i18n/I18n.h"

namespace kelvarin::shell {

std::string account_line(std::string_view name, const std::optional<std::string>& handle) {
  if (!handle) return std::string(name);
  return std::string(name) + "  \u00B7  " + *handle;
}

std::vector<AccountMenuItem> account_menu_items(std::string_view name, const std::optional<std::string>& handle) {
  using A = AccountAction;
  auto item = [](std::string_view english, std::string_view icon, A action) {
    return AccountMenuItem{std::string(tr(english)), icon, action};
  };
  return {
      {account_line(name, handle), "circle-user", A::None},
      item("Your channel", "square-user", A::YourChannel),
      item("History", "history", A::History),
      item("Playlists", "list-video", A::Playlists),
      item("Downloads", "download", A::Downloads),
      item("Settings", "settings", A::Settings),
      item("Sync subscriptions", "refresh-cw", A::SyncSubscriptions),
      item("Switch account", "users", A::SwitchAccount),
      item("Sign out", "log-out", A::SignOut),
  };
}

std::optional<std::string> my_channel_address(const std::optional<std::string>& handle, std::string_view web_origin) {
  if (!handle) return std::nullopt;
  // The empty test comes first because front() must not be called on an empty string. "ann" and
  // "@ann" both end in "/@ann".
  std::string at = !handle->empty() && handle->front() == '@' ? *handle : "@" + *handle;
  return std::string(web_origin) + "/" + at;
}

}  // namespace kelvarin::shell
