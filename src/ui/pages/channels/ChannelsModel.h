#pragma once
// The followed channels page's state and work in plain C++: every followed channel, filtered by
// name; the profiles, one of which may be chosen to add channels to it or take them out; and the
// page's actions: a new profile, deleting the chosen one, a row's profile menu, unfollowing.
//
// Every store read and write runs on the worker; the model hears the store's changes (a channel
// followed or unfollowed, a profile edited, here or elsewhere) and reads again.
//
// Threads: the interface thread only.

#include "store/Records.h"
#include "ui/pages/library/LibraryRows.h"
#include "ui/pages/library/LibraryServices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::channels {

// A new profile's colour: kProfileColours (number of profiles mod 6).
uint32_t new_profile_color(size_t profiles);

// "Music (3)": the profile's name as stored and its number of channels.
std::string profile_chip_label(const Profile& profile);

// The channels whose lower-cased name contains the lower-cased query (not trimmed), in order.
std::vector<SubscriptionRecord> matching_channels(const std::vector<SubscriptionRecord>& channels,
                                                  std::string_view query);

// A channel row: key the channel id, text its name, item its channel record (for the avatar);
// number 1 while a chosen profile shows its "In profile" button, flag the channel's membership.
enum RowKind { kChannelRow = 0 };

class ChannelsModel {
 public:
  ChannelsModel(library::LibraryServices services, std::function<void()> changed);
  ~ChannelsModel();
  ChannelsModel(const ChannelsModel&) = delete;
  ChannelsModel& operator=(const ChannelsModel&) = delete;

  bool ready() const { return m_ready; }
  const std::vector<SubscriptionRecord>& channels() const { return m_channels; }
  const std::vector<Profile>& profiles() const { return m_profiles; }
  const std::optional<int64_t>& selected_profile() const { return m_selected; }
  // The chosen profile as the store holds it; none when none is chosen or it is gone.
  const Profile* chosen() const;
  const std::string& filter() const { return m_filter; }

  void set_filter(std::string text);
  void select_profile(std::optional<int64_t> profile_id);
  void ask_new_profile();
  void ask_delete_profile();
  void toggle_in_profile(const std::string& channel_id);
  void open_channel(const std::string& channel_id);
  // The row's menu at a point of the window: "Profile: <name>" for each profile, "Unsubscribe".
  void open_menu(const std::string& channel_id, double x, double y);
  std::vector<ContextMenuItem> menu(const std::string& channel_id);
  void unsubscribe(const std::string& channel_id);

  std::vector<library::LibraryRow> rows() const;

 private:
  void read();
  void set_membership(int64_t profile_id, const std::string& channel_id, bool member);

  library::LibraryServices m_s;
  std::function<void()> m_changed;
  bool m_ready = false;
  std::vector<SubscriptionRecord> m_channels;
  std::vector<Profile> m_profiles;
  std::optional<int64_t> m_selected;
  std::string m_filter;
  RequestCounter m_reads;

  Lifetime m_life;
  Observers<StoreChange>::Subscription m_changes;
};

}  // namespace kelvarin::ui::channels
