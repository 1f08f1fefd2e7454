#pragma once
// What an import reports: how many subscriptions, history entries, playlists and playlist videos it
// handed to the store. Counts count attempts: a subscription that already existed, a playlist found
// by name and a video already in its playlist count again. Profiles are never counted.

#include <cstdint>
#include <string_view>

namespace kelvarin {

// The failure of an import that was stopped before its end; what it wrote before the stop is kept.
inline constexpr std::string_view kImportCancelled = "import cancelled";

struct ImportSummary {
  uint64_t subscriptions = 0;
  uint64_t history = 0;
  uint64_t playlists = 0;
  uint64_t videos = 0;

  bool operator==(const ImportSummary&) const = default;
};

}  // namespace kelvarin
