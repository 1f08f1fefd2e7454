/*
 * Keeps the shared watch state and signals its changes. Pages are held as plain pointers, so each
 * must be removed before it dies.
 */
#include "ui/app/WatchSession.h"

#include <algorithm>

namespace kelvarin::ui {

void WatchSession::set_chapters_panel_open(bool open) {
  if (open == m_chapters_panel_open) return;
  m_chapters_panel_open = open;
  Q_EMIT chaptersPanelChanged();
}

void WatchSession::set_next_video(std::optional<VideoItem> video) {
  // Compared before the move replaces the old video. The same id with new details is stored
  // without a signal.
  const bool same = video.has_value() == m_next_video.has_value() && (!video || video->id == m_next_video->id);
  m_next_video = std::move(video);
  if (!same) Q_EMIT nextVideoChanged();
}

void WatchSession::add_page(Page& page) { m_pages.push_back(&page); }

void WatchSession::remove_page(Page& page) { std::erase(m_pages, &page); }

WatchSession::Page* WatchSession::page_for_end_of(std::string_view video_id) const {
  Page* chosen = nullptr;
  for (Page* page : m_pages) {
    if (page->watched_video_id() != video_id) continue;
    // The first match stands until a shown one replaces it; later shown pages change nothing.
    if (!chosen || (page->page_shown() && !chosen->page_shown())) chosen = page;
  }
  return chosen;
}

}  // namespace kelvarin::ui
