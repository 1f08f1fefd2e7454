/*
 * Packs watch-history entries into one byte buffer and rebuilds videos from it on request.
 * push_back writes a head of flags, lengths and numbers followed by the texts, and adds a row with
 * the record's offset; layout reads that head back in the same order for text and video_into.
 * channel_slot lets entries with equal channel texts store them once. Places are kept as offsets
 * because the buffer may move when it grows. reorder and truncate change only rows, so shared
 * channel bytes outlive the entry that wrote them.
 */
#include "store/HistoryList.h"

#include "model/ItemsJson.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

namespace kelvarin {

namespace {

// The first byte of a record. The two kHas bits and kSharedChannel also say which 8-byte values
// follow the length bytes, so layout knows how far to step.
enum Flag : uint8_t {
  kLive = 1,
  kShort = 2,
  kUpcoming = 4,
  kHasDurationSecs = 8,
  kHasPublishedTs = 16,
  kSharedChannel = 32,
};

// The channel texts an entry can share, which follow each other in an entry.
constexpr int kFirstChannelText = 2;  // the name, then the id and the avatar
constexpr int kChannelTexts = 3;
// At most this many channels are shared; entries of further channels hold their own texts.
constexpr size_t kMostChannelSlots = size_t(1) << 17;

}  // namespace

void HistoryList::reserve(size_t entries, size_t text_bytes) {
  m_rows.reserve(entries);
  m_text.reserve(text_bytes);
}

void HistoryList::push_back(const VideoItem& v, int64_t watched_at, double progress, double duration) {
  push_back(VideoItemView(v), watched_at, progress, duration);
}

void HistoryList::push_back(const VideoItemView& v, int64_t watched_at, double progress, double duration) {
  // Both arrays follow the order of the Text enum, because layout finds a text by its index. An
  // absent optional becomes an empty view here, and only `present` tells it apart from an empty
  // text.
  const std::string_view texts[kTextCount] = {
      v.id,
      v.title,
      v.channel_name,
      v.channel_id.value_or(std::string_view()),
      v.channel_avatar.value_or(std::string_view()),
      v.thumbnail,
      v.compact_thumbnail.value_or(std::string_view()),
      v.duration_text.value_or(std::string_view()),
      v.views_text.value_or(std::string_view()),
      v.published_text.value_or(std::string_view()),
      v.description_snippet.value_or(std::string_view()),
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
  // The channel's texts are shared with the earlier entry that holds them, if there is one.
  uint64_t channel_hash = 0;
  // Presence goes into the hash too, so an absent id and an empty one normally hash apart. An
  // equal hash is only a hint: channel_slot compares the texts themselves.
  for (int k = kFirstChannelText; k < kFirstChannelText + kChannelTexts; ++k)
    channel_hash = (channel_hash ^ (std::hash<std::string_view>{}(texts[k]) + present[k])) * 0x9E3779B97F4A7C15ULL;
  // Null means there is no place for a new channel; a free slot means this entry will hold the
  // texts. The pointer stays good below because only channel_slot resizes the table.
  ChannelSlot* slot = channel_slot(channel_hash, texts, present);
  const bool shared = slot && slot->at != UINT64_MAX;
  const uint8_t flags =
      static_cast<uint8_t>((v.is_live ? kLive : 0) | (v.is_short ? kShort : 0) | (v.is_upcoming ? kUpcoming : 0) |
                           (v.duration_secs ? kHasDurationSecs : 0) | (v.published_ts ? kHasPublishedTs : 0) |
                           (shared ? kSharedChannel : 0));
  // The head: flags, a byte per text's length, the numbers there are, the shared channel's place,
  // the lengths too long for a byte.
  char head[1 + kTextCount + 3 * sizeof(uint64_t) + kTextCount * sizeof(uint32_t)];
  size_t n = 0;
  head[n++] = static_cast<char>(flags);
  for (int k = 0; k < kTextCount; ++k) {
    const size_t len = texts[k].size();
    // Lengths 0 to 253 fit the byte itself. A 254-byte text already takes the long form, since 254
    // marks an absent one; a 300-byte title stores 255 here and 300 in four bytes later.
    head[n++] = static_cast<char>(!present[k] ? kAbsentByte : len < kAbsentByte ? len : kLongByte);
  }
  auto put = [&](const auto& value) {
    std::memcpy(head + n, &value, sizeof value);
    n += sizeof value;
  };
  if (v.duration_secs) put(*v.duration_secs);
  if (v.published_ts) put(*v.published_ts);
  if (shared) put(slot->at);
  for (int k = 0; k < kTextCount; ++k)
    if (present[k] && texts[k].size() >= kAbsentByte) put(static_cast<uint32_t>(texts[k].size()));
  auto own = [&](int k) { return !shared || k < kFirstChannelText || k >= kFirstChannelText + kChannelTexts; };
  size_t total = n;
  for (int k = 0; k < kTextCount; ++k)
    if (own(k)) total += texts[k].size();
  const size_t at = m_text.size();
  char* const start = m_text.extend(total);
  char* out = start;
  std::memcpy(out, head, n);
  out += n;
  uint64_t channel_at = 0;
  for (int k = 0; k < kTextCount; ++k) {
    if (!own(k)) continue;
    // With a 12-byte head, an 11-byte id and a 20-byte title, the channel name is at `at` + 43.
    // This comes before the empty check so that an empty name still gets a place.
    if (k == kFirstChannelText) channel_at = at + static_cast<uint64_t>(out - start);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (texts[k].empty()) continue;
    std::memcpy(out, texts[k].data(), texts[k].size());
    out += texts[k].size();
  }
  if (slot && !shared) {  // a channel not seen before: later entries share these texts
    slot->hash = channel_hash;
    slot->at = channel_at;
    for (int c = 0; c < kChannelTexts; ++c)
      slot->lengths[c] =
          present[kFirstChannelText + c] ? static_cast<uint32_t>(texts[kFirstChannelText + c].size()) : kAbsent;
    ++m_channel_count;
  }
  m_rows.push_back(Row{at, watched_at, progress, duration});
}

// Linear probing over a table kept at most half full, so there is a free slot to end every search.
HistoryList::ChannelSlot* HistoryList::channel_slot(uint64_t hash, const std::string_view* texts, const bool* present) {
  // The first call makes 64 slots; once 32 channels are stored, the next call needs 66 and doubles
  // the table to 128. At 131072 slots growth stops: after 65536 channels a new one gets null,
  // while known ones are still found.
  if ((m_channel_count + 1) * 2 > m_channels.size() && m_channels.size() < kMostChannelSlots) {
    // Twice as many slots, the channels placed again.
    std::vector<ChannelSlot> old(std::max<size_t>(64, m_channels.size() * 2));
    old.swap(m_channels);
    const size_t mask = m_channels.size() - 1;
    for (const ChannelSlot& c : old) {
      if (c.at == UINT64_MAX) continue;
      size_t i = c.hash & mask;
      while (m_channels[i].at != UINT64_MAX) i = (i + 1) & mask;
      m_channels[i] = c;
    }
  }
  const bool room = (m_channel_count + 1) * 2 <= m_channels.size();
  const size_t mask = m_channels.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    ChannelSlot& slot = m_channels[i];
    if (slot.at == UINT64_MAX) return room ? &slot : nullptr;
    if (slot.hash != hash) continue;
    const char* p = m_text.data() + slot.at;
    bool same = true;
    for (int c = 0; c < kChannelTexts && same; ++c) {
      const std::string_view t = texts[kFirstChannelText + c];
      // An absent text matches only an absent one and has no bytes in the buffer, so `p` stays
      // where it is.
      if (slot.lengths[c] == kAbsent) {
        same = !present[kFirstChannelText + c];
        continue;
      }
      same = present[kFirstChannelText + c] && slot.lengths[c] == t.size() &&
             (t.empty() || std::memcmp(p, t.data(), t.size()) == 0);
      p += slot.lengths[c];
    }
    if (same) return &slot;
  }
}

// Must read in exactly the order push_back writes. The returned pointers lead into m_text and hold
// only until it grows.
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
  uint64_t channel_at = 0;
  if (l.flags & kHasDurationSecs) get(l.duration_secs);
  if (l.flags & kHasPublishedTs) get(l.published_ts);
  if (l.flags & kSharedChannel) get(channel_at);
  for (int k = 0; k < kTextCount; ++k) {
    const auto b = static_cast<uint8_t>(bytes[k]);
    if (b == kAbsentByte) l.lengths[k] = kAbsent;
    else if (b == kLongByte) get(l.lengths[k]);
    else l.lengths[k] = b;
  }
  const char* shared = m_text.data() + channel_at;
  for (int k = 0; k < kTextCount; ++k) {
    const uint32_t length = l.lengths[k] == kAbsent ? 0 : l.lengths[k];
    // Two cursors run through the texts: `shared` over the channel's three in the earlier record,
    // `p` over the entry's own. Only the chosen one advances, so a sharing entry's thumbnail
    // starts right after its title.
    const char*& at =
        (l.flags & kSharedChannel) && k >= kFirstChannelText && k < kFirstChannelText + kChannelTexts ? shared : p;
    l.starts[k] = at;
    at += length;
  }
  return l;
}

// An absent text gives an empty view, just like a present empty one; video_into keeps the two
// apart.
std::string_view HistoryList::text(size_t i, Text which) const {
  const Layout l = layout(i);
  return std::string_view(l.starts[which], l.lengths[which] == kAbsent ? 0 : l.lengths[which]);
}

void HistoryList::video_into(size_t i, VideoItem& v) const {
  const Layout h = layout(i);
  // Called directly only for texts that push_back always marks present; kAbsent would be taken
  // here as a huge length.
  auto next = [&](Text k, std::string& out) { out.assign(h.starts[k], h.lengths[k]); };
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

// With order {2, 0}, old row 2 comes first, old row 0 second, and row 1 is dropped. The indexes
// are not range-checked.
void HistoryList::reorder(const std::vector<uint32_t>& order) {
  std::vector<Row> rows;
  rows.reserve(order.size());
  for (uint32_t from : order) rows.push_back(m_rows[from]);
  m_rows = std::move(rows);
}

// A larger n changes nothing. The dropped entries' channel slots stay too, so later entries can
// still share those texts.
void HistoryList::truncate(size_t n) {
  if (n < m_rows.size()) m_rows.resize(n);
}

HistoryList::Bytes::Bytes(const Bytes& other) {
  reserve(other.m_size);
  if (other.m_size) std::memcpy(extend(other.m_size), other.m_data, other.m_size);
}

HistoryList::Bytes& HistoryList::Bytes::operator=(const Bytes& other) {
  // The copy is made first and then moved in, so a failed allocation leaves this object as it was.
  if (this != &other) *this = Bytes(other);
  return *this;
}

HistoryList::Bytes::Bytes(Bytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

HistoryList::Bytes& HistoryList::Bytes::operator=(Bytes&& other) noexcept {
  if (this != &other) {
    std::free(m_data);
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
  }
  return *this;
}

HistoryList::Bytes::~Bytes() { std::free(m_data); }

void HistoryList::Bytes::reserve(size_t n) {
  if (n <= m_capacity) return;
  // When realloc fails it leaves the old block alone, and m_data still points at it as the
  // exception is thrown.
  void* grown = std::realloc(m_data, n);
  if (!grown) throw std::bad_alloc();
  m_data = static_cast<char*>(grown);
  m_capacity = n;
}

char* HistoryList::Bytes::extend(size_t n) {
  // At least doubling keeps moves rare: with capacity 100 and size 90, asking for 20 more gives
  // 200, not 110.
  if (m_capacity - m_size < n) reserve(std::max(m_size + n, m_capacity * 2));
  char* at = m_data + m_size;
  m_size += n;
  return at;
}

}  // namespace kelvarin
