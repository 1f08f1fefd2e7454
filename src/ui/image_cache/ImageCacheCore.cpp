/*
 * Keeps the state of cached images by key and leaves the fetching to its caller. load() creates or
 * stamps an entry and says whether to start a fetch, complete() stores the outcome and returns the
 * waiting views, and trim() drops entries that recent navigations did not use. Two byte sums drive
 * removal: m_held counts a decoded image from its completion, m_total only from the first load()
 * that hands it out.
 */
#include "ui/image_cache/ImageCacheCore.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

namespace kelvarin::ui {

ImageCacheCore::Answer ImageCacheCore::load(uint64_t key, uint64_t view, std::optional<Error> refusal) {
  ++m_use_clock;
  Answer answer;
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    Entry e;
    // A refusal matters only for a new key: the entry is Failed from the start, with no ticket and
    // no fetch.
    if (refusal) {
      e.state = State::Failed;
      e.error = std::make_shared<const Error>(std::move(*refusal));
    } else {
      e.ticket = ++m_next_ticket;
      answer.start_fetch = true;
      answer.ticket = e.ticket;
    }
    it = m_entries.emplace(key, std::move(e)).first;
  }
  Entry& e = it->second;
  e.last_epoch = m_epoch;
  e.last_use = m_use_clock;
  answer.state = e.state;
  switch (e.state) {
    case State::Pending: e.waiting.insert(view); break;
    case State::Failed: answer.error = e.error; break;
    case State::Ready:
      answer.image = e.image;
      // Adds the bytes to m_total once, however often the image is loaded; remove() relies on this
      // flag to subtract them.
      if (!e.weighed) {
        e.weighed = true;
        m_total += e.bytes;
      }
      break;
  }
  return answer;
}

std::vector<uint64_t> ImageCacheCore::complete(uint64_t key, uint64_t ticket,
                                               Result<std::shared_ptr<const void>> outcome) {
  auto it = m_entries.find(key);
  // An entry may be removed and loaded again during its fetch. If ticket 7 was under way and the
  // new entry holds 8, the answer for 7 is ignored and no view is told.
  if (it == m_entries.end() || it->second.ticket != ticket || it->second.state != State::Pending) return {};
  Entry& e = it->second;
  if (outcome.ok()) {
    e.state = State::Ready;
    e.image = std::move(*outcome);
    e.bytes = m_weigh ? m_weigh(e.image.get()) : 0;
    m_held += e.bytes;
    // Ready entries have no fetch left, so the Qt side has nothing to release for these.
    if (m_held > kHardCeiling) enforce_ceiling(key);
  } else {
    e.state = State::Failed;
    e.error = std::make_shared<const Error>(std::move(outcome).error());
  }
  std::vector<uint64_t> views(e.waiting.begin(), e.waiting.end());
  e.waiting.clear();
  return views;
}

bool ImageCacheCore::wanted(uint64_t key, uint64_t ticket) const {
  auto it = m_entries.find(key);
  return it != m_entries.end() && it->second.ticket == ticket && it->second.state == State::Pending;
}

void ImageCacheCore::remove(uint64_t key) {
  auto it = m_entries.find(key);
  if (it == m_entries.end()) return;
  const Entry& e = it->second;
  // The min keeps the unsigned sums from wrapping below zero.
  if (e.weighed) m_total -= std::min(m_total, e.bytes);
  m_held -= std::min(m_held, e.bytes);
  m_entries.erase(it);
}

std::vector<uint64_t> ImageCacheCore::trim() {
  std::vector<uint64_t> removed;
  // Failed entries not used since the previous navigation are fetched again when next shown.
  // And images no page drawn during the latest navigations shows.
  for (const auto& [key, e] : m_entries) {
    // If kNavigationsKept is 40 and m_epoch is 50, a Ready entry last used in epoch 10 stays and
    // one from epoch 9 goes.
    if ((e.state == State::Failed && e.last_epoch < m_epoch) ||
        (e.state == State::Ready && e.last_epoch + kNavigationsKept < m_epoch))
      removed.push_back(key);
  }
  // Removed in a second pass, as erasing inside the loop above would invalidate its iterator.
  for (uint64_t key : removed) remove(key);

  uint64_t total = m_total;
  if (total <= kTrimTrigger) return removed;
  struct Candidate {
    uint64_t epoch, use, key;
  };
  std::vector<Candidate> candidates;
  for (const auto& [key, e] : m_entries)
    if (e.last_epoch < m_epoch) candidates.push_back({e.last_epoch, e.last_use, key});
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.epoch, a.use, a.key) < std::tie(b.epoch, b.use, b.key);
  });
  // Oldest first, until the total is down to kTrimTarget; entries of the current epoch are not
  // candidates. Pending ones are, and free 0 bytes; complete() then ignores their late answer.
  for (const auto& c : candidates) {
    if (total <= kTrimTarget) break;
    const Entry& e = m_entries.at(c.key);
    const uint64_t bytes = e.weighed ? e.bytes : 0;
    remove(c.key);
    removed.push_back(c.key);
    total -= std::min(total, bytes);
  }
  return removed;
}

// Removes the least recently used images until m_held fits, even those of the current epoch, which
// trim() spares. The entry under keep must survive because complete() still holds a reference to
// it.
void ImageCacheCore::enforce_ceiling(uint64_t keep) {
  std::vector<std::pair<uint64_t, uint64_t>> by_use;  // (last_use, key)
  for (const auto& [key, e] : m_entries)
    if (key != keep && e.bytes > 0) by_use.emplace_back(e.last_use, key);
  std::sort(by_use.begin(), by_use.end());
  for (const auto& [use, key] : by_use) {
    if (m_held <= kHardCeiling) break;
    remove(key);
  }
}

std::vector<ImageCacheCore::Held> ImageCacheCore::held_images() const {
  std::vector<Held> out;
  for (const auto& [key, e] : m_entries)
    if (e.state == State::Ready) out.push_back({key, e.bytes, e.image.get()});
  return out;
}

std::string image_stats_line(std::vector<ImageStat> stats) {
  std::sort(stats.begin(), stats.end(), [](const ImageStat& a, const ImageStat& b) { return a.bytes > b.bytes; });
  uint64_t total = 0;
  for (const auto& s : stats) total += s.bytes;
  std::string largest = "[";
  for (size_t i = 0; i < stats.size() && i < 5; ++i) {
    if (i) largest += ", ";
    largest += fmt::format("\"Size {{ {} px (device) × {} px (device) }}\"", stats[i].width, stats[i].height);
  }
  largest += "]";
  // Whole megabytes, rounded down: 1,572,864 bytes print as 1MB. The count and the sum cover all
  // images, the list at most the five largest.
  return fmt::format("images={} decoded={}MB largest={}\n", stats.size(), total / 1'048'576, largest);
}

}  // namespace kelvarin::ui
