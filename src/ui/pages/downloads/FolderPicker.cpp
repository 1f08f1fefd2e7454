#include "ui/pages/downloads/FolderPicker.h"

#include "platform/Platform.h"
#include "ui/kit/UiApp.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPalette>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace kelvarin::ui::downloads {

namespace {

// Qt Quick's own folder dialog (where the desktop has none) loads its style as it opens, and the
// style's light palette then stands over the program's: the program's palette is installed again,
// which hands it to the open dialog. The dialog's path bar leaves its background white whatever the
// palette; it takes the palette's field colour.
void theme_toolkit_dialog(QQuickWindow* window) {
  renew_application_palette();
  const QColor field = QGuiApplication::palette().color(QPalette::Base);
  for (QObject* bar : window->findChildren<QObject*>()) {
    if (!bar->inherits("QQuickFolderBreadcrumbBar")) continue;
    if (auto* background = bar->property("background").value<QQuickItem*>()) background->setProperty("color", field);
  }
}

}  // namespace

void FolderAnswer::answer(const QUrl& folder) {
  if (!m_chosen) return;
  // Emptied before the call, so a second answer stops at the guard above.
  auto chosen = std::exchange(m_chosen, {});
  const QString local = folder.isLocalFile() ? folder.toLocalFile() : QString();
  if (parent()) parent()->deleteLater();
  if (local.isEmpty()) chosen(std::nullopt);
  else chosen(platform::path_from_utf8(local.toStdString()));
}

void pick_download_folder(QQuickWindow* window, const std::optional<std::filesystem::path>& start,
                          FolderChosen chosen) {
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
  auto* receiver = new FolderAnswer(std::move(chosen), dialog);
  dialog->setProperty("receiver", QVariant::fromValue<QObject*>(receiver));
  dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(window));
  if (start) {
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(platform::path_to_utf8(*start)));
    dialog->setProperty("currentFolder", folder);
    dialog->setProperty("selectedFolder", folder);
  }
  component.completeCreate();
  QMetaObject::invokeMethod(dialog, "open");
  theme_toolkit_dialog(window);
}

}  // namespace kelvarin::ui::downloads
