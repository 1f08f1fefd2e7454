#pragma once
// Watch-history entries held in two blocks: a small fixed record per entry and one buffer with the
// texts of every entry. A long list costs two allocations instead of several per entry, and frees
// as cheaply; an entry's video is made whole only when asked for.

#include "store/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct VideoItemView;

class HistoryList {
 public:
  size_t size() const { return m_rows.size(); }
  bool empty() const { return m_rows.empty(); }

  int64_t watched_at(size_t i) const { return m_rows[i].watched_at; }
  double progress(size_t i) const { return m_rows[i].progress; }
  double duration(size_t i) const { return m_rows[i].duration; }
  std::string_view video_id(size_t i) const { return text(i, kId); }
  std::string_view title(size_t i) const { return text(i, kTitle); }
  std::string_view channel_name(size_t i) const { return text(i, kChannelName); }

  // The entry's video, every field as it was stored; `out` keeps its strings' capacity.
  void video_into(size_t i, VideoItem& out) const;
  VideoItem video(size_t i) const;
  HistoryEntry entry(size_t i) const;
  std::vector<HistoryEntry> entries() const;

  // Building: entries are added in any order, then put in order once.
  void reserve(size_t entries, size_t text_bytes);
  void push_back(const VideoItem& video, int64_t watched_at, double progress, double duration);
  void push_back(const VideoItemView& video, int64_t watched_at, double progress, double duration);
  // Entry k becomes the entry at order[k]; `order` names each entry once, or fewer to drop the rest.
  void reorder(const std::vector<uint32_t>& order);
  void truncate(size_t n);

 private:
  // The texts of a video in the order they are stored.
  enum Text : uint8_t {
    kId,
    kTitle,
    kChannelName,
    kChannelId,
    kChannelAvatar,
    kThumbnail,
    kCompactThumbnail,
    kDurationText,
    kViewsText,
    kPublishedText,
    kDescriptionSnippet,
    kTextCount
  };
  static constexpr uint32_t kAbsent = UINT32_MAX;

  // An entry's texts in the buffer: a flags byte, one length byte per text (kAbsentByte for an
  // optional text that is not there, kLongByte for a length written in full after the numbers),
  // the numbers that are there, where its channel's texts are when it shares them (kSharedChannel),
  // the full lengths, then the texts back to back. An entry whose channel name, id and avatar are
  // those of an earlier entry leaves them out and points at that entry's.
  static constexpr uint8_t kAbsentByte = 254;
  static constexpr uint8_t kLongByte = 255;
  struct Layout {
    uint8_t flags;
    uint64_t duration_secs;
    int64_t published_ts;
    uint32_t lengths[kTextCount];    // kAbsent for a text that is not there
    const char* starts[kTextCount];  // where each text is
  };
  // The channels seen while entries are added: where each one's texts are, found by their hash.
  struct ChannelSlot {
    uint64_t hash = 0;
    uint64_t at = UINT64_MAX;  // the channel name's place in m_text; UINT64_MAX for a free slot
    uint32_t lengths[3] = {};  // of the name, the id and the avatar; kAbsent for one not there
  };
  struct Row {
    uint64_t at;  // where the entry starts in m_text
    int64_t watched_at;
    double progress;
    double duration;
  };

  // The texts' bytes: written once, never zeroed first, and grown with realloc, which moves a
  // large block's pages instead of copying them.
  class Bytes {
   public:
    Bytes() = default;
    Bytes(const Bytes& other);
    Bytes& operator=(const Bytes& other);
    Bytes(Bytes&& other) noexcept;
    Bytes& operator=(Bytes&& other) noexcept;
    ~Bytes();
    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    void reserve(size_t n);
    // The place of n more bytes at the end, for the caller to write.
    char* extend(size_t n);

   private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
  };

  Layout layout(size_t i) const;
  std::string_view text(size_t i, Text which) const;
  // The slot of the channel with these texts (present or not), free when it is not in the table;
  // none when the table is full.
  ChannelSlot* channel_slot(uint64_t hash, const std::string_view* texts, const bool* present);

  std::vector<Row> m_rows;
  Bytes m_text;
  std::vector<ChannelSlot> m_channels;
  size_t m_channel_count = 0;
};

}  // namespace kelvarin
