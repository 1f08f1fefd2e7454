/*
 * Turns changes in the dialog host, the sign-in and save state machines, the update status and the
 * prompt into QML change signals. Their callbacks meet in on_change(), which queues one refresh()
 * on the event loop. refresh() compares a fresh Layer with the stored one, emits the signals for
 * what differs and then refreshes the dialog views. The box getters read the host directly, so the
 * stored Layer serves for comparison and is not the source of property values.
 */
#include "ui/dialogs/ShellDialogs.h"

#include "ui/kit/UiContext.h"

#include <QJSEngine>

#include <array>
#include <utility>

namespace kelvarin::ui {

ShellDialogs::ShellDialogs(Parts parts, QObject* parent) : QObject(parent), m_own_parts(parts) {
  m_own_parts.host.set_on_change([this] { on_change(); });
  m_own_parts.device.set_on_change([this] { on_change(); });
  m_own_parts.browser.set_on_change([this] { on_change(); });
  m_own_parts.save.set_on_change([this] { on_change(); });
  m_update_subscription = m_own_parts.updates.subscribe([this] { on_change(); });
  m_prompt.set_on_edit([this] { on_change(); });
  // Stored before any refresh, so what the host shows at construction is the starting point and
  // raises no signal.
  m_layer = layer();
  for (DialogView* view : views()) view->refresh();
}

ShellDialogs::~ShellDialogs() {
  // The parts outlive this object and their callbacks capture it: a change after this destructor
  // would otherwise call into a destroyed object.
  m_own_parts.updates.unsubscribe(m_update_subscription);
  m_own_parts.host.set_on_change({});
  m_own_parts.device.set_on_change({});
  m_own_parts.browser.set_on_change({});
  m_own_parts.save.set_on_change({});
}

ShellDialogs* ShellDialogs::create(QQmlEngine* engine, QJSEngine*) {
  ShellDialogs* dialogs = &UiContext::of(engine).part<ShellDialogs>();
  // The object is held outside the engine. Without this mark the QML engine would own the
  // singleton and delete it.
  QJSEngine::setObjectOwnership(dialogs, QJSEngine::CppOwnership);
  return dialogs;
}

void ShellDialogs::on_change() {
  // One refresh for a burst of changes, after the click or answer that made them has been handled:
  // a view then never loses the element whose handler is still running.
  if (m_change_pending) return;
  m_change_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before refresh(), so a change made by a slot during the refresh queues another
        // pass instead of being lost.
        m_change_pending = false;
        refresh();
      },
      Qt::QueuedConnection);
}

ShellDialogs::Layer ShellDialogs::layer() const { return {kind(), dialog_box(m_own_parts.host.kind()), openings()}; }

void ShellDialogs::refresh() {
  const Layer was = std::exchange(m_layer, layer());
  if (m_layer.kind != was.kind) Q_EMIT kindChanged();
  if (m_layer.box.width != was.box.width) Q_EMIT boxWidthChanged();
  if (m_layer.box.max_height != was.box.max_height) Q_EMIT boxMaxHeightChanged();
  if (m_layer.box.padding != was.box.padding) Q_EMIT boxPaddingChanged();
  if (m_layer.box.radius != was.box.radius) Q_EMIT boxRadiusChanged();
  if (m_layer.box.scrolls != was.box.scrolls) Q_EMIT boxScrollsChanged();
  // A dialog closed and opened again within one turn leaves the kind equal; the count still
  // differs and tells QML of the new opening.
  if (m_layer.openings != was.openings) Q_EMIT openingsChanged();
  for (DialogView* view : views()) view->refresh();
}

QString ShellDialogs::kind() const {
  switch (m_own_parts.host.kind()) {
    case DialogKind::None: return {};
    case DialogKind::DeviceSignIn: return QStringLiteral("deviceSignIn");
    case DialogKind::BrowserSignIn: return QStringLiteral("browserSignIn");
    case DialogKind::SaveToPlaylist: return QStringLiteral("saveToPlaylist");
    case DialogKind::Prompt: return QStringLiteral("prompt");
    case DialogKind::Confirm: return QStringLiteral("confirm");
    case DialogKind::Update: return QStringLiteral("update");
  }
  return {};
}

int ShellDialogs::boxWidth() const { return dialog_box(m_own_parts.host.kind()).width; }
int ShellDialogs::boxMaxHeight() const { return dialog_box(m_own_parts.host.kind()).max_height; }
int ShellDialogs::boxPadding() const { return dialog_box(m_own_parts.host.kind()).padding; }
int ShellDialogs::boxRadius() const { return dialog_box(m_own_parts.host.kind()).radius; }
bool ShellDialogs::boxScrolls() const { return dialog_box(m_own_parts.host.kind()).scrolls; }

void ShellDialogs::close() { m_own_parts.host.close(); }

}  // namespace kelvarin::ui
