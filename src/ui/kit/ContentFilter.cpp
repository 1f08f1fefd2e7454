/*
 * Hides videos by the user's filter rules, trying the flags and the channel id before the costlier
 * title search, and writes counts for display.
 */
#include "ui/kit/ContentFilter.h"

#include "model/Counts.h"
#include "model/Unicode.h"

namespace kelvarin::ui {

// The filter lives only for this call, so its reference to the caller's rules holds; the keywords
// are prepared again each time.
bool is_blocked_video(const VideoItem& video, const FilterRules& rules) { return VideoFilter(rules).blocks(video); }

VideoFilter::VideoFilter(const FilterRules& rules) : m_rules(rules) {
  for (const auto& keyword : rules.blocked_keywords) {
    const std::string_view trimmed = trim_unicode(keyword);
    // A blank keyword is dropped, since an empty string is found in every title and would hide
    // every video.
    if (!trimmed.empty()) m_keywords.push_back(unicode_lower(trimmed));
  }
}

bool VideoFilter::blocks(const VideoItem& video) const {
  if (m_rules.hide_shorts && video.is_short) return true;
  if (m_rules.hide_live && video.is_live) return true;
  if (m_rules.hide_upcoming && video.is_upcoming) return true;
  if (video.channel_id && blocks_channel(*video.channel_id)) return true;
  if (m_keywords.empty()) return false;
  const std::string title = unicode_lower(video.title);
  for (const auto& keyword : m_keywords)
    if (title.find(keyword) != std::string::npos) return true;
  return false;
}

bool VideoFilter::blocks_channel(std::string_view channel_id) const {
  for (const auto& blocked : m_rules.blocked_channels)
    if (blocked.channel_id == channel_id) return true;
  return false;
}

std::string format_count_grouped(uint64_t count) {
  if (count > 999'999) return format_compact_count_kmb(count);
  const std::string digits = std::to_string(count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: 12345 gets its comma at i = 2, with three left, giving
    // "12,345"; i > 0 keeps 123456 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace kelvarin::ui
