#pragma once
// How far each video was watched, as the cards show it: video id to (progress, duration). The
// Player keeps the open video's entry current; "Remove from history" takes one out.
//
// Thread safety: UI thread only.

#include "store/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelvarin::player {

class WatchProgressMap {
 public:
  void set(const std::string& video_id, double progress, double duration) {
    m_entries[video_id] = WatchProgress{progress, duration};
    ++m_revision;
  }
  void remove(const std::string& video_id) {
    if (m_entries.erase(video_id)) ++m_revision;
  }
  std::optional<WatchProgress> get(const std::string& video_id) const {
    auto it = m_entries.find(video_id);
    if (it == m_entries.end()) return std::nullopt;
    return it->second;
  }
  // Replaces every entry (the history's rows after the account's history was copied in).
  void replace_all(ProgressMap entries) {
    m_entries = std::move(entries);
    ++m_revision;
  }
  // Adds the entries of videos it holds none for: the history's rows read at start-up, while the
  // Player may already have set a newer one for the video it opened. The few entries held are put
  // into the many given (a whole history's), not the other way round.
  void add_missing(ProgressMap entries) {
    for (auto& [id, progress] : m_entries) entries.insert_or_assign(id, progress);
    m_entries.swap(entries);
    ++m_revision;
  }
  // Grows with every change, so views can tell whether to look again.
  uint64_t revision() const { return m_revision; }
  size_t size() const { return m_entries.size(); }

 private:
  ProgressMap m_entries;
  uint64_t m_revision = 0;
};

}  // namespace kelvarin::player
