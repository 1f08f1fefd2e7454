#pragma once
// The values some settings hold (a blocked channel, the SponsorBlock actions) and the SponsorBlock
// categories the program knows. They live apart from the record (settings/Settings.h), so code that
// handles these values does not depend on the record's fields.
//
// Thread safety: constant data and pure functions.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One entry of the blocked-channel list. Entries are matched by channel id alone.
struct BlockedChannel {
  std::string channel_id;
  std::string channel_name;  // as shown to the user

  bool operator==(const BlockedChannel&) const = default;
};

// The blocked lists' removals: every entry equal to the text (byte for byte) / whose channel id
// equals it goes, the others keep their order.
void remove_blocked_keyword(std::vector<std::string>& keywords, std::string_view keyword);
void remove_blocked_channel(std::vector<BlockedChannel>& channels, std::string_view channel_id);

// SponsorBlock category key -> action ("skip", "ask", "show" or "off"). A category missing from the
// map counts as "off". Readers accept any member order; the writers emit the map's order.
using SbActionMap = std::map<std::string, std::string, std::less<>>;

// One SponsorBlock category the program knows: its API key, English label, colour 0xRRGGBB and the
// action the defaults give it.
struct SponsorBlockCategory {
  std::string_view key;
  std::string_view label;
  uint32_t color;
  std::string_view default_action;
};

inline constexpr std::array<SponsorBlockCategory, 11> kSponsorBlockCategories = {{
    {"sponsor", "Sponsor", 0x00D400, "skip"},
    {"selfpromo", "Unpaid/Self Promotion", 0xFFFF00, "skip"},
    {"interaction", "Interaction Reminder", 0xCC00FF, "skip"},
    {"intro", "Intermission/Intro", 0x00FFFF, "show"},
    {"outro", "Endcards/Credits", 0x0202ED, "show"},
    {"preview", "Preview/Recap", 0x008FD6, "show"},
    {"hook", "Hook/Greetings", 0x395699, "show"},
    {"music_offtopic", "Music: Non-Music", 0xFF9900, "show"},
    {"filler", "Filler Tangent", 0x7300FF, "show"},
    {"poi_highlight", "Highlight", 0xFF1684, "show"},
    {"exclusive_access", "Exclusive Access", 0x008A5C, "off"},
}};

// Label and colour used for a segment whose category is not in the table.
inline constexpr std::string_view kUnknownSegmentLabel = "Segment";
inline constexpr uint32_t kUnknownSegmentColor = 0xAAAAAA;

// The table entry for a category key, or nullptr.
const SponsorBlockCategory* find_sponsorblock_category(std::string_view key);

}  // namespace kelvarin
