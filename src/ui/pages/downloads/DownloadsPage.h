#pragma once
// The downloads page (the Downloads route): the download list newest first, each entry with its
// thumbnail, title, channel and format, progress and state, and the actions of its state; above it
// the download folder and engine with "Clear list", "Change folder" and "Open folder".
//
// The page follows the list by listening: a change starts a 250 ms wait, after which the page reads
// one copy of the list and tells its view which rows changed (only those are drawn again; a new
// download is inserted on top). So it updates at most four times a second however often the
// downloads report.
//
//   DownloadsPage.qml:  ListView { model: page.rows }  PillButton { onClicked: page.clearList() }
//
// Thread safety: UI thread only; the list's observer may fire on any thread and is posted here.

#include "ui/app/PageObject.h"
#include "ui/pages/downloads/DownloadsRules.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <atomic>
#include <memory>

namespace kelvarin::ui {
class UiContext;
}

namespace kelvarin::ui::downloads {

class DownloadsUi;

// The rows. Roles: downloadId, videoId, title, thumbnail, subtitle, progressBar, fill, line,
// colour (0 secondary, 1 saved, 2 failure, 3 muted), buttons (list of {name, icon, label, action}).
class DownloadRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the downloads page")

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    VideoIdRole,
    TitleRole,
    ThumbnailRole,
    SubtitleRole,
    ProgressBarRole,
    FillRole,
    LineRole,
    ColourRole,
    ButtonsRole,
  };

  explicit DownloadRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Takes the new rows, telling the view only what changed.
  void apply(std::vector<DownloadRow> rows);
  const std::vector<DownloadRow>& rows() const { return m_rows; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  std::vector<DownloadRow> m_rows;
};

class DownloadsPage : public PageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(kelvarin::ui::downloads::DownloadRows* rows READ rows CONSTANT)
  Q_PROPERTY(QString savingLine READ savingLine NOTIFY headerChanged)
  Q_PROPERTY(bool showClear READ showClear NOTIFY headerChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY headerChanged)

 public:
  // The longest wait between a change of the list and the page showing it.
  static constexpr int kUpdateMs = 250;

  explicit DownloadsPage(UiContext& ui, QObject* parent = nullptr);
  ~DownloadsPage() override;

  DownloadRows* rows() { return &m_rows; }
  QString savingLine() const;
  bool showClear() const { return m_show_clear; }
  bool empty() const { return m_rows.rows().empty(); }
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

 Q_SIGNALS:
  void headerChanged();

 private:
  void changed();
  const DownloadRow* row(uint64_t id) const;

  UiContext& m_ui;
  DownloadsUi& m_downloads;
  DownloadRows m_rows;
  bool m_waiting = false;  // an update is due on the kit's scheduler
  bool m_show_clear = false;
  std::shared_ptr<std::atomic<bool>> m_posted = std::make_shared<std::atomic<bool>>(false);
  Observers<DownloadListChange>::Subscription m_subscription;
};

}  // namespace kelvarin::ui::downloads
