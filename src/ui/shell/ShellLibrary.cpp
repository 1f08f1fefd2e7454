#include "ui/shell/ShellLibrary.h"

#include "store/Store.h"
#include "ui/shell/SidebarRows.h"

namespace kelvarin::shell {

ShellLibrary read_shell_library(Store& store, const ShellLibraryAsk& ask) {
  // A list that cannot be read is logged and shows empty, as the store's process-wide reads do.
  ShellLibrary out;
  if (ask.playlists) out.playlists = list_or_report("list_playlists", store.list_playlists());
  if (ask.channels) {
    out.channels = list_or_report("list_subscriptions", ask.all_channels ? store.list_subscriptions()
                                                                         : store.list_subscriptions(kSidebarChannels));
    out.channel_count = list_or_report("count_subscriptions", store.count_subscriptions());
    out.all_channels = ask.all_channels;
  }
  if (ask.tab_channels) {
    out.tab_ids = *ask.tab_channels;
    out.tab_channels = list_or_report("subscriptions_among", store.subscriptions_among(out.tab_ids));
  }
  return out;
}

}  // namespace kelvarin::shell
