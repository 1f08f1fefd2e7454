#include "store/HistoryList.h"

#include <cstring>

namespace kelvarin {

namespace {

enum Flag : uint8_t {
  kLive = 1,
  kShort = 2,
  kUpcoming = 4,
  kHasDurationSecs = 8,
  kHasPublishedTs = 16,
};

}  // namespace

void HistoryList::reserve(size_t entries, size_t text_bytes) {
  m_rows.reserve(entries);
  m_text.reserve(text_bytes);
}

void HistoryList::push_back(const VideoItem& v, int64_t watched_at, double progress, double duration) {
  const std::string_view texts[kTextCount] = {
      v.id,
      v.title,
      v.channel_name,
      v.channel_id ? std::string_view(*v.channel_id) : std::string_view(),
      v.channel_avatar ? std::string_view(*v.channel_avatar) : std::string_view(),
      v.thumbnail,
      v.compact_thumbnail ? std::string_view(*v.compact_thumbnail) : std::string_view(),
      v.duration_text ? std::string_view(*v.duration_text) : std::string_view(),
      v.views_text ? std::string_view(*v.views_text) : std::string_view(),
      v.published_text ? std::string_view(*v.published_text) : std::string_view(),
      v.description_snippet ? std::string_view(*v.description_snippet) : std::string_view(),
  };
  const bool present[kTextCount] = {
      true,
      true,
      true,
      v.channel_id.has_value(),
      v.channel_avatar.has_value(),
      true,
      v.compact_thumbnail.has_value(),
      v.duration_text.has_value(),
      v.views_text.has_value(),
      v.published_text.has_value(),
      v.description_snippet.has_value(),
  };
  const uint8_t flags =
      static_cast<uint8_t>((v.is_live ? kLive : 0) | (v.is_short ? kShort : 0) | (v.is_upcoming ? kUpcoming : 0) |
                           (v.duration_secs ? kHasDurationSecs : 0) | (v.published_ts ? kHasPublishedTs : 0));
  // The head: flags, a byte per text's length, the numbers there are, the lengths too long for a byte.
  char head[1 + kTextCount + 2 * sizeof(uint64_t) + kTextCount * sizeof(uint32_t)];
  size_t n = 0;
  head[n++] = static_cast<char>(flags);
  for (int k = 0; k < kTextCount; ++k) {
    const size_t len = texts[k].size();
    head[n++] = static_cast<char>(!present[k] ? kAbsentByte : len < kAbsentByte ? len : kLongByte);
  }
  auto put = [&](const auto& value) {
    std::memcpy(head + n, &value, sizeof value);
    n += sizeof value;
  };
  if (v.duration_secs) put(*v.duration_secs);
  if (v.published_ts) put(*v.published_ts);
  for (int k = 0; k < kTextCount; ++k)
    if (present[k] && texts[k].size() >= kAbsentByte) put(static_cast<uint32_t>(texts[k].size()));
  const size_t at = m_text.size();
  // Grown by appending, so the bytes are written once and never zeroed first.
  m_text.append(head, n);
  for (const auto& t : texts) m_text.append(t);
  m_rows.push_back(Row{at, watched_at, progress, duration});
}

HistoryList::Layout HistoryList::layout(size_t i) const {
  Layout l;
  const char* p = m_text.data() + m_rows[i].at;
  l.flags = static_cast<uint8_t>(*p++);
  const char* bytes = p;
  p += kTextCount;
  auto get = [&](auto& value) {
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
  };
  l.duration_secs = 0;
  l.published_ts = 0;
  if (l.flags & kHasDurationSecs) get(l.duration_secs);
  if (l.flags & kHasPublishedTs) get(l.published_ts);
  for (int k = 0; k < kTextCount; ++k) {
    const auto b = static_cast<uint8_t>(bytes[k]);
    if (b == kAbsentByte) l.lengths[k] = kAbsent;
    else if (b == kLongByte) get(l.lengths[k]);
    else l.lengths[k] = b;
  }
  l.texts = p;
  return l;
}

std::string_view HistoryList::text(size_t i, Text which) const {
  const Layout l = layout(i);
  const char* p = l.texts;
  for (int k = 0; k < which; ++k)
    if (l.lengths[k] != kAbsent) p += l.lengths[k];
  return std::string_view(p, l.lengths[which] == kAbsent ? 0 : l.lengths[which]);
}

void HistoryList::video_into(size_t i, VideoItem& v) const {
  const Layout h = layout(i);
  const char* p = h.texts;
  auto next = [&](Text k, std::string& out) {
    out.assign(p, h.lengths[k]);
    p += h.lengths[k];
  };
  auto next_optional = [&](Text k, std::optional<std::string>& out) {
    if (h.lengths[k] == kAbsent) {
      out.reset();
      return;
    }
    if (!out) out.emplace();
    next(k, *out);
  };
  next(kId, v.id);
  next(kTitle, v.title);
  next(kChannelName, v.channel_name);
  next_optional(kChannelId, v.channel_id);
  next_optional(kChannelAvatar, v.channel_avatar);
  next(kThumbnail, v.thumbnail);
  next_optional(kCompactThumbnail, v.compact_thumbnail);
  next_optional(kDurationText, v.duration_text);
  next_optional(kViewsText, v.views_text);
  next_optional(kPublishedText, v.published_text);
  next_optional(kDescriptionSnippet, v.description_snippet);
  v.duration_secs = (h.flags & kHasDurationSecs) ? std::optional<uint64_t>(h.duration_secs) : std::nullopt;
  v.published_ts = (h.flags & kHasPublishedTs) ? std::optional<int64_t>(h.published_ts) : std::nullopt;
  v.is_live = (h.flags & kLive) != 0;
  v.is_short = (h.flags & kShort) != 0;
  v.is_upcoming = (h.flags & kUpcoming) != 0;
}

VideoItem HistoryList::video(size_t i) const {
  VideoItem v;
  video_into(i, v);
  return v;
}

HistoryEntry HistoryList::entry(size_t i) const {
  HistoryEntry e;
  video_into(i, e.video);
  e.watched_at = m_rows[i].watched_at;
  e.progress = m_rows[i].progress;
  e.duration = m_rows[i].duration;
  return e;
}

std::vector<HistoryEntry> HistoryList::entries() const {
  std::vector<HistoryEntry> out;
  out.reserve(m_rows.size());
  for (size_t i = 0; i < m_rows.size(); ++i) out.push_back(entry(i));
  return out;
}

void HistoryList::reorder(const std::vector<uint32_t>& order) {
  std::vector<Row> rows;
  rows.reserve(order.size());
  for (uint32_t from : order) rows.push_back(m_rows[from]);
  m_rows = std::move(rows);
}

void HistoryList::truncate(size_t n) {
  if (n < m_rows.size()) m_rows.resize(n);
}

}  // namespace kelvarin
