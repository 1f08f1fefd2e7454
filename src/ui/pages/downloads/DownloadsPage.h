#pragma once
// The downloads page (the Downloads route): the download list newest first, each entry with its
// thumbnail, title, channel and format, progress and state, and the actions of its state; above it
// the download folder and engine with "Clear list", "Change folder" and "Open folder".
//
// The page follows the list by listening: a change starts a 250 ms wait, after which the page reads
// one copy of the list and tells its view which rows changed (only those are drawn again; a new
// download is inserted on top). So it updates at most four times a second however often the
// downloads report. The rows are maps keyed by the entry's id (downloadId, videoId, title,
// thumbnail, subtitle, progressBar, fill, line, colour: 0 secondary, 1 saved, 2 failure, 3 muted,
// buttons: a list of {name, icon, label, action}), made again when the entry's revision moves.
//
//   DownloadsPage.qml:  ListView { model: page.rows }  PillButton { onClicked: page.clearList() }
//
// Thread safety: UI thread only; the list's observer may fire on any thread and is posted here.

#include "ui/kit/Changes.h"
#include "ui/kit/RowMapsModel.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/downloads/DownloadsRules.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {
class Executor;
}

namespace kelvarin::ui {
class Scheduler;
class ShellActions;
}  // namespace kelvarin::ui

namespace kelvarin::ui::downloads {

class DownloadsUi;

class DownloadsPage : public PageBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(kelvarin::ui::RowMapsModel* rows READ rows CONSTANT)
  Q_PROPERTY(QString savingLine READ savingLine NOTIFY changed)
  Q_PROPERTY(bool showClear READ showClear NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)

 public:
  // The longest wait between a change of the list and the page showing it.
  static constexpr int kUpdateMs = 250;

  // The interface's downloads, the executor the list's changes come on, the scheduler of the
  // update's wait and the shell a row opens its video in; each outlives the page.
  struct Parts {
    DownloadsUi& downloads;
    Executor& executor;
    Scheduler& scheduler;
    ShellActions& shell;
  };

  explicit DownloadsPage(Parts parts, QObject* parent = nullptr);
  ~DownloadsPage() override;

  RowMapsModel* rows() { return &m_rows; }
  // The rows shown, newest first.
  const std::vector<DownloadRow>& shown_rows() const { return m_shown; }
  QString savingLine() const;
  bool showClear() const { return m_show_clear; }
  bool empty() const { return m_shown.empty(); }
  // Reads the list now (the view's first frame, tests).
  void update();
  void refresh() override;

  // The thumbnail: the video's Watch page (with Ctrl held, in a new tab).
  Q_INVOKABLE void openVideo(qulonglong id);
  // A row button by its action (RowAction).
  Q_INVOKABLE void act(qulonglong id, int action);
  Q_INVOKABLE void clearList();
  Q_INVOKABLE void changeFolder();
  Q_INVOKABLE void openFolder();

 private:
  // The list changed: read once the wait is over.
  void list_changed();
  void draw() override;
  const DownloadRow* row(uint64_t id) const;

  Parts m_parts;
  DownloadsUi& m_downloads;
  RowMapsModel m_rows;
  std::vector<DownloadRow> m_shown;
  bool m_waiting = false;  // an update is due on the kit's scheduler
  bool m_show_clear = false;
  Observers<DownloadListChange>::Subscription m_subscription;
};

}  // namespace kelvarin::ui::downloads
