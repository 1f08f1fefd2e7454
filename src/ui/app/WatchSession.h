#pragma once
// What the Watch page, the player views and the player's key bindings share about the video being
// watched, kept in one object that all of them read: whether the chapters panel is open (the
// control bar's chapter label and the page's own buttons flip it, the page shows it), the video
// that comes after the current one when it ends (the page chooses it from its up-next list, the
// control bar's Next button, Shift+N and the end of playback open it), and the live watch pages
// (the end of playback steps on in exactly one of them).
//
// The interface session makes one and hands it to the shell, the pages and the player views; tests
// make their own.
//
//   session.set_next_video(candidate);                       // the page, on its details
//   connect(&session, &WatchSession::nextVideoChanged, ...);  // a view that shows it
//
// Thread safety: UI thread only.

#include "model/Items.h"

#include <QObject>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::ui {

class WatchSession final : public QObject {
  Q_OBJECT

 public:
  // A watch page as the session keeps it while it lives.
  class Page {
   public:
    virtual ~Page() = default;
    virtual const std::string& watched_video_id() const = 0;
    // The page is drawn now (its tab is the shown one).
    virtual bool page_shown() const = 0;
  };

  explicit WatchSession(QObject* parent = nullptr) : QObject(parent) {}

  bool chapters_panel_open() const { return m_chapters_panel_open; }
  void set_chapters_panel_open(bool open);
  void toggle_chapters_panel() { set_chapters_panel_open(!m_chapters_panel_open); }

  // The video to open when the current one ends, when the queue has no next entry; none at start.
  const std::optional<VideoItem>& next_video() const { return m_next_video; }
  void set_next_video(std::optional<VideoItem> video);

  // Watch pages add themselves when made and remove themselves when destroyed.
  void add_page(Page& page);
  void remove_page(Page& page);
  // The page that steps on at the end of `video_id`: a shown page of that video, else the first
  // made; null when no page shows it.
  Page* page_for_end_of(std::string_view video_id) const;

 Q_SIGNALS:
  void chaptersPanelChanged();
  void nextVideoChanged();

 private:
  bool m_chapters_panel_open = false;
  std::optional<VideoItem> m_next_video;
  std::vector<Page*> m_pages;  // in creation order
};

}  // namespace kelvarin::ui
