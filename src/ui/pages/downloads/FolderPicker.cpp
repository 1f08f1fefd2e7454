/*
 * Builds the folder dialog from QML over a window and gives it a receiver that passes the answer
 * to the waiting callback once and then schedules the dialog for deletion. Without an engine or a
 * dialog the callback gets none at once.
 */
#include "ui/pages/downloads/FolderPicker.h"

#include "platform/Platform.h"
#include "ui/kit/UiApp.h"

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kelvarin::ui::downloads {

void FolderAnswer::answer(const QUrl& folder) {
  if (!m_chosen) return;
  // Emptied before the call, so a second answer stops at the guard above.
  auto chosen = std::exchange(m_chosen, {});
  const QString local = folder.isLocalFile() ? folder.toLocalFile() : QString();
  if (parent()) parent()->deleteLater();
  if (local.isEmpty()) chosen(std::nullopt);
  else chosen(platform::path_from_utf8(local.toStdString()));
}

void pick_download_folder(QQuickWindow* window, FolderChosen chosen) {
  QQmlEngine* engine = window ? qmlEngine(window->contentItem()) : nullptr;
  if (!engine && window) engine = qmlEngine(window);
  if (!engine) {
    chosen(std::nullopt);
    return;
  }
  QQmlComponent component(engine, module_url(QStringLiteral("DownloadFolderDialog")));
  QObject* dialog = component.beginCreate(engine->rootContext());
  if (!dialog) {
    chosen(std::nullopt);
    return;
  }
  dialog->setParent(window->contentItem());
  // The dialog owns the receiver, so deleting the dialog deletes both.
  auto* receiver = new FolderAnswer(std::move(chosen), dialog);
  // Set before completeCreate(), so the dialog's completion handlers already find both properties.
  dialog->setProperty("receiver", QVariant::fromValue<QObject*>(receiver));
  dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
  component.completeCreate();
  QMetaObject::invokeMethod(dialog, "open");
}

}  // namespace kelvarin::ui::downloads
