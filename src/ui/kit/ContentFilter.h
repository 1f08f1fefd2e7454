#pragma once
// Shared decisions of the pages: which videos the user's content filters hide, how an exact count is
// written, which device account is signed in, and whether the local recommendation feed has history
// to work from.
//
// Thread safety: is_blocked_video and format_count_grouped are pure; the other two take the sign-in
// lock or the store lock for one short call.

#include "api/accounts/TokenStore.h"
#include "model/Items.h"
#include "settings/Settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui {

// Shorts, live or upcoming videos when those are hidden; videos of a blocked channel id (exact);
// titles containing a blocked keyword (trimmed, non-empty, compared lower-cased).
bool is_blocked_video(const VideoItem& video, const Settings& settings);

// The same test for many videos against one snapshot: the keywords are trimmed and lower-cased
// once, each title once per video.
class VideoFilter {
 public:
  explicit VideoFilter(const Settings& settings);
  bool blocks(const VideoItem& video) const;

 private:
  const Settings& m_settings;
  std::vector<std::string> m_keywords;
};

// Up to 999,999 the digits with a comma before each group of three; above, the compact "1.2M" form.
std::string format_count_grouped(uint64_t count);

// A copy of the signed-in device account, or none.
std::optional<auth::Account> current_account_snapshot();

// False with history switched off; otherwise whether at least one history row exists.
bool recommendations_ready();

}  // namespace kelvarin::ui
