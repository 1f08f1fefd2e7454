#pragma once
// Asking the user for a download folder with the window's folder dialog (the desktop's own where
// Qt has one, else Qt Quick's, drawn in the program's palette): folders only, one choice, titled
// "Save downloads here", opened in the folder downloads go to.
//
// Thread safety: UI thread only.

#include <QObject>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>

class QQuickWindow;

namespace kelvarin::ui::downloads {

using FolderChosen = std::function<void(std::optional<std::filesystem::path>)>;

// Opens the picker over the window, in `start` when given; `chosen` gets the folder, or none when it
// was closed (or could not be opened).
void pick_download_folder(QQuickWindow* window, const std::optional<std::filesystem::path>& start, FolderChosen chosen);

// Where the dialog's answer goes (DownloadFolderDialog.qml calls answer()).
class FolderAnswer : public QObject {
  Q_OBJECT

 public:
  explicit FolderAnswer(FolderChosen chosen, QObject* parent = nullptr)
      : QObject(parent), m_chosen(std::move(chosen)) {}
  // The first answer is passed on; the dialog and this object then go.
  Q_INVOKABLE void answer(const QUrl& folder);

 private:
  FolderChosen m_chosen;
};

}  // namespace kelvarin::ui::downloads
