/*
 * Keeps the plain toast list and the model signals in step: each change to the list is bracketed
 * by the matching begin and end calls. A toast leaves by expiry, by a click or by being pushed
 * out, and its id, not its row, identifies it throughout, since rows shift as older toasts go.
 */
#include "ui/kit/Toasts.h"

#include "core/Text.h"
#include "ui/kit/ErrorText.h"
#include "ui/kit/QtText.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"

#include <QPointer>

namespace kelvarin::ui {

Toasts::Toasts(Scheduler& scheduler, QObject* parent) : QAbstractListModel(parent), m_scheduler(scheduler) {}

Toasts* Toasts::create(QQmlEngine* engine, QJSEngine*) { return UiKit::expose(&UiContext::of(engine).toasts()); }

uint64_t Toasts::show(std::string message, std::vector<ToastAction> actions) {
  if (m_list.list().size() >= kMaxToasts) {
    // The oldest goes first, so the model never holds five.
    beginRemoveRows({}, 0, 0);
    m_list.remove(m_list.list().front().id);
    endRemoveRows();
  }
  const int row = count();
  beginInsertRows({}, row, row);
  // A message that quotes outside text (a name, an error) keeps its reading order.
  const uint64_t id = m_list.show(without_direction_controls(message), std::move(actions));
  endInsertRows();
  Q_EMIT countChanged();
  // The timer is not cancelled when a toast leaves early: its task then finds no such id and does
  // nothing, and the QPointer is null once the model is destroyed.
  QPointer<Toasts> self(this);
  m_scheduler.post_after(kToastLifetime, [self, id] {
    if (self) self->remove(id);
  });
  return id;
}

void Toasts::click(qulonglong toastId, int index) {
  if (index < 0) return;
  // A copy of the action, so the handler stays alive even if it shows toasts that push this one
  // out; the removal below then finds nothing.
  auto action = m_list.action_of(toastId, static_cast<size_t>(index));
  if (!action) return;
  if (action->handler) action->handler();
  remove(toastId);
}

void Toasts::remove(uint64_t id) {
  const auto& l = m_list.list();
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].id != id) continue;
    const int row = static_cast<int>(i);
    beginRemoveRows({}, row, row);
    m_list.remove(id);
    endRemoveRows();
    Q_EMIT countChanged();
    return;
  }
}

int Toasts::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant Toasts::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Toast& t = m_list.list()[static_cast<size_t>(index.row())];
  switch (role) {
    case IdRole: return QVariant::fromValue<qulonglong>(t.id);
    case MessageRole: return qs(t.message);
    case ActionsRole: {
      QStringList labels;
      // The label order must match action_of: index 0 is `action`, and index 1 is the first of
      // `more_actions`.
      if (t.action) labels << qs(t.action->label);
      for (const auto& a : t.more_actions) labels << qs(a.label);
      return labels;
    }
    default: return {};
  }
}

QHash<int, QByteArray> Toasts::roleNames() const {
  return {{IdRole, "toastId"}, {MessageRole, "message"}, {ActionsRole, "actions"}};
}

bool toast_if_failed(Toasts& toasts, const Status& status) {
  if (status) return false;
  toasts.show(friendly_error_text(status.error().context("The library could not be changed").to_string()));
  return true;
}

}  // namespace kelvarin::ui
