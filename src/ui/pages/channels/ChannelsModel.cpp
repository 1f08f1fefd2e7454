/*
 * Keeps the last read copies of the subscriptions and profiles, from which the rows, the row menus
 * and the chosen profile are worked out. User actions leave those copies alone: they write to the
 * store, and the screen follows when the store watch starts another read. Only the filter text and
 * the chosen profile id change in place. Every such change, and every read that is accepted, ends
 * in the changed callback given at construction.
 */
#include "ui/pages/channels/ChannelsModel.h"

#include "i18n/I18n.h"
#include "model/Unicode.h"
#include "ui/dialogs/LibraryDialogs.h"
#include "ui/kit/ListHelpers.h"

#include <fmt/format.h>

#include <algorithm>

namespace kelvarin::ui::channels {

using library::LibraryRow;

// The count before the new profile is added is the index, wrapped round the table: with six
// colours, 0 profiles give index 0 and 8 give 8 % 6 = 2.
uint32_t new_profile_color(size_t profiles) { return kProfileColours[profiles % kProfileColours.size()]; }

std::string profile_chip_label(const Profile& profile) {
  return fmt::format("{} ({})", profile.name, profile.channels.size());
}

std::vector<SubscriptionRecord> matching_channels(const std::vector<SubscriptionRecord>& channels,
                                                  std::string_view query) {
  // Only the query is lowered here; matching it against the names is left to the shared filter.
  return filter_channels_by_query(channels, unicode_lower(query));
}

namespace {

// What one read job brings back; ok stays false unless both lists were read, so the model never
// takes one without the other.
struct ChannelsRead {
  bool ok = false;
  std::vector<SubscriptionRecord> channels;
  std::vector<Profile> profiles;
};

}  // namespace

ChannelsModel::ChannelsModel(library::LibraryServices services, std::function<void()> changed)
    : m_s(std::move(services)), m_changed(std::move(changed)) {
  // Watching starts before the first read, so a change that lands while that read runs still
  // brings another one.
  m_changes = m_s.watch_store({StoreList::Subscriptions, StoreList::ChannelDetails, StoreList::Profiles}, m_life,
                              [this] { read(); });
  read();
}

ChannelsModel::~ChannelsModel() = default;

void ChannelsModel::read() {
  // Reads can overlap when changes come quickly. Each takes its own number, and the result is used
  // only if no later read has started since.
  const uint64_t request = m_reads.start();
  m_s.run(
      m_life,
      [store = m_s.store] {
        // The job holds the store and not the model, so it touches no member while it runs.
        ChannelsRead out;
        auto channels = store->list_subscriptions();
        auto profiles = store->list_profiles();
        if (!channels || !profiles) return out;
        out = {true, std::move(channels).value(), std::move(profiles).value()};
        return out;
      },
      [this, request](ChannelsRead read) {
        // A failed or overtaken read leaves the lists and the ready flag as they were and causes
        // no redraw.
        if (!m_reads.is_current(request) || !read.ok) return;
        m_ready = true;
        m_channels = std::move(read.channels);
        m_profiles = std::move(read.profiles);
        m_changed();
      });
}

// Searches by id on each call because read() replaces the whole vector; don't keep the pointer
// across a read. An id whose profile has gone gives null even though m_selected still holds it.
const Profile* ChannelsModel::chosen() const {
  if (!m_selected) return nullptr;
  for (const auto& p : m_profiles)
    if (p.id == *m_selected) return &p;
  return nullptr;
}

void ChannelsModel::set_filter(std::string text) {
  if (text == m_filter) return;
  m_filter = std::move(text);
  m_changed();
}

// The id is not checked against the loaded profiles; chosen() copes with one that isn't there.
void ChannelsModel::select_profile(std::optional<int64_t> profile_id) {
  m_selected = profile_id;
  m_changed();
}

void ChannelsModel::ask_new_profile() {
  // The dialog's callbacks use this copy of the services, so they need nothing from the model,
  // which may be gone by the time the prompt is answered.
  library::LibraryServices s = m_s;
  m_s.open_dialog(make_prompt("New profile", "Profile name (e.g. Music, Tech)", [s](std::string name) {
    s.run_detached(
        [store = s.store, name]() -> Status {
          // Counted afresh in the job, so the colour follows the number of profiles stored at that
          // moment, not the last list shown.
          auto profiles = store->list_profiles();
          if (!profiles) return profiles.error();
          auto created = store->create_profile(name, new_profile_color(profiles->size()));
          if (!created) return created.error();
          return Status();
        },
        [s](Status status) {
          if (!status) s.toast(s.friendly_error(status.error().to_string()));
        });
  }));
}

void ChannelsModel::ask_delete_profile() {
  if (!m_selected) return;
  library::LibraryServices s = m_s;
  // Fixed when the question is asked: choosing another profile while the dialog is open doesn't
  // change which one is deleted.
  const int64_t id = *m_selected;
  m_s.open_dialog(
      make_confirm("Delete profile?", "Channels stay subscribed.", "Delete", [this, s, id, owner = m_life.weak()] {
        // The profile goes even when the page was closed meanwhile.
        s.run_detached([store = s.store, id] { return store->delete_profile(id); },
                       [s](Status status) {
                         if (!status) s.toast(s.friendly_error(status.error().to_string()));
                       });
        // The model is touched only if its lifetime token is still held. The choice is cleared at
        // once, without waiting for the deletion's result.
        if (!owner.expired()) select_profile(std::nullopt);
      }));
}

void ChannelsModel::set_membership(int64_t profile_id, const std::string& channel_id, bool member) {
  library::LibraryServices s = m_s;
  m_s.run_detached([store = m_s.store, profile_id, channel_id,
                    member] { return store->set_profile_channel(profile_id, channel_id, member); },
                   [s](Status status) {
                     if (!status) s.toast(s.friendly_error(status.error().to_string()));
                   });
}

// Does nothing without a chosen profile. It sends the wanted end state worked out from the last
// read, so repeating it before the next read writes the same value again.
void ChannelsModel::toggle_in_profile(const std::string& channel_id) {
  const Profile* profile = chosen();
  if (!profile) return;
  const bool member =
      std::find(profile->channels.begin(), profile->channels.end(), channel_id) != profile->channels.end();
  set_membership(profile->id, channel_id, !member);
}

void ChannelsModel::open_channel(const std::string& channel_id) { m_s.navigate(route::Channel{channel_id}); }

std::vector<ContextMenuItem> ChannelsModel::menu(const std::string& channel_id) {
  std::vector<ContextMenuItem> items;
  for (const auto& p : m_profiles) {
    const bool member = std::find(p.channels.begin(), p.channels.end(), channel_id) != p.channels.end();
    // The profile id and membership are captured by value, as a read may replace m_profiles while
    // the menu is open. A ticked entry therefore writes false and an unticked one true.
    items.push_back(ContextMenuItem::make(kelvarin::tr_fmt("Profile: {0}", p.name), member ? "square-check" : "square",
                                          [this, owner = m_life.weak(), profile = p.id, channel_id, member] {
                                            if (!owner.expired()) set_membership(profile, channel_id, !member);
                                          }));
  }
  items.push_back(ContextMenuItem::make(std::string(kelvarin::tr("Unsubscribe")), "user-minus",
                                        [this, owner = m_life.weak(), channel_id] {
                                          if (!owner.expired()) unsubscribe(channel_id);
                                        }));
  return items;
}

void ChannelsModel::open_menu(const std::string& channel_id, double x, double y) {
  m_s.open_menu(x, y, menu(channel_id));
}

void ChannelsModel::unsubscribe(const std::string& channel_id) {
  // Looked up before the write, because the read that follows it may drop the channel from
  // m_channels and the toast still needs its name.
  std::string name;
  for (const auto& c : m_channels)
    if (c.channel_id == channel_id) name = c.name;
  library::LibraryServices s = m_s;
  m_s.run_detached([store = m_s.store, channel_id] { return store->unsubscribe_channel(channel_id); },
                   [s, channel_id, name](Status status) {
                     if (!status) {
                       s.toast(s.friendly_error(status.error().to_string()));
                       return;
                     }
                     // Both hooks may be unset, and they run only after the store has accepted the
                     // change.
                     if (s.mirror_subscription) s.mirror_subscription(channel_id, false);
                     if (s.set_subscribed) s.set_subscribed(channel_id, false);
                     s.toast(kelvarin::tr_fmt("Unsubscribed from {0}", name));
                   });
}

std::vector<LibraryRow> ChannelsModel::rows() const {
  const Profile* profile = chosen();
  std::vector<LibraryRow> rows;
  for (const SubscriptionRecord& c : matching_channels(m_channels, m_filter)) {
    ChannelItem item;
    item.id = c.channel_id;
    item.name = c.name;
    item.avatar = c.avatar;
    // Without a chosen profile the test stops at the null pointer and the row's flag is false.
    const bool member = profile && std::find(profile->channels.begin(), profile->channels.end(), c.channel_id) !=
                                       profile->channels.end();
    rows.push_back(LibraryRow{kChannelRow, c.channel_id, c.name, {Item(std::move(item))}, profile ? 1 : 0, member});
  }
  return rows;
}

}  // namespace kelvarin::ui::channels
