#pragma once
// What the sidebar and the tab strip show of the library, read from the store on a worker: the
// local playlists, the followed channels the sidebar lists (the first kSidebarChannels of them and
// how many there are, or all of them while every one is shown) and the followed channels that
// Channel tabs name, looked up by their ids. Only the parts asked for are read, and none of them
// reads more of the followed channels than it shows.
//
// Thread safety: read_shell_library blocks on the store (a worker thread); the records are values.

#include "store/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
class Store;
}  // namespace kelvarin

namespace kelvarin::shell {

struct ShellLibraryAsk {
  bool playlists = false;
  bool channels = false;
  bool all_channels = false;  // with `channels`: every followed channel, not only the first ones
  std::optional<std::vector<std::string>> tab_channels;  // the ids of the Channel tabs

  bool empty() const { return !playlists && !channels && !tab_channels; }
};

// The parts read; a part that was not asked for, or whose read failed, is none.
struct ShellLibrary {
  std::optional<std::vector<PlaylistSummary>> playlists;
  std::optional<std::vector<SubscriptionRecord>> channels;
  uint64_t channel_count = 0;
  bool all_channels = false;  // `channels` holds every followed channel
  std::optional<std::vector<SubscriptionRecord>> tab_channels;
  std::vector<std::string> tab_ids;  // what `tab_channels` was looked up for
};

ShellLibrary read_shell_library(Store& store, const ShellLibraryAsk& ask);

}  // namespace kelvarin::shell
