#pragma once
// The records the store hands out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// A followed channel.
struct SubscriptionRecord {
  std::string channel_id;
  std::string name;
  std::optional<std::string> avatar;

  bool operator==(const SubscriptionRecord&) const = default;
};

// A named, coloured group of followed channels.
struct Profile {
  int64_t id = 0;
  std::string name;
  uint32_t color = 0;  // 0xRRGGBB
  std::vector<std::string> channels;

  bool operator==(const Profile&) const = default;
};

// The two recording switches of the settings, read at the start of an operation.
struct RecordingFlags {
  bool history_enabled = true;
  bool search_history_enabled = true;
};

// The switches from the current settings snapshot. Any thread; takes no store lock.
RecordingFlags recording_flags_from_settings();

}  // namespace kelvarin
