#include "ui/kit/ContentFilter.h"

#include "model/Counts.h"
#include "model/Unicode.h"
#include "settings/Settings.h"
#include "store/Store.h"

namespace kelvarin::ui {

bool is_blocked_video(const VideoItem& video, const Settings& s) { return VideoFilter(s).blocks(video); }

VideoFilter::VideoFilter(const Settings& settings) : m_settings(settings) {
  for (const auto& keyword : settings.blocked_keywords) {
    const std::string_view trimmed = trim_unicode(keyword);
    if (!trimmed.empty()) m_keywords.push_back(unicode_lower(trimmed));
  }
}

bool VideoFilter::blocks(const VideoItem& video) const {
  const Settings& s = m_settings;
  if (s.hide_shorts && video.is_short) return true;
  if (s.hide_live && video.is_live) return true;
  if (s.hide_upcoming && video.is_upcoming) return true;
  if (video.channel_id)
    for (const auto& blocked : s.blocked_channels)
      if (blocked.channel_id == *video.channel_id) return true;
  if (m_keywords.empty()) return false;
  const std::string title = unicode_lower(video.title);
  for (const auto& keyword : m_keywords)
    if (title.find(keyword) != std::string::npos) return true;
  return false;
}

std::string format_count_grouped(uint64_t count) {
  if (count > 999'999) return format_compact_count_kmb(count);
  const std::string digits = std::to_string(count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

bool recommendations_ready(Store& store, const Settings& settings) {
  if (!settings.history_enabled) return false;
  return !list_or_report("list_history", store.list_history("", 1)).empty();
}

}  // namespace kelvarin::ui
