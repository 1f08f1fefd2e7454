#pragma once
// The QML singleton `Toasts`: the shown toasts as a list model (oldest first) with the roles
// toastId, message and actions (the button labels: the action first, then the further ones), and
// click(toastId, index) for the buttons. C++ shows a toast through the kit's list (the context's
// toasts()):
//
//   m_toasts.show(std::string(tr("Link copied to clipboard")));
//   m_toasts.show(tr_fmt("Vote failed: {0}", err), {ToastAction{tr("Retry"), [=] { ... }}});
//
// Plain-C++ owners (the player) reach it as a ToastSink (core/ToastSink.h).
//
// Each toast disappears 4 seconds after it was shown, when one of its buttons is clicked (after the
// button's handler ran), or when a fifth newer toast pushes it out.

#include "core/Result.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/ToastList.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

inline constexpr std::chrono::milliseconds kToastLifetime{4000};

class Toasts final : public QAbstractListModel, public ToastSink {
  Q_OBJECT
  QML_NAMED_ELEMENT(Toasts)
  QML_SINGLETON
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, MessageRole, ActionsRole };

  // Expiry timers run on `scheduler`, which must outlive the model.
  explicit Toasts(Scheduler& scheduler, QObject* parent = nullptr);
  static Toasts* create(QQmlEngine*, QJSEngine*);

  uint64_t show(std::string message, std::vector<ToastAction> actions = {});
  void show_toast(std::string message, std::vector<ToastAction> actions) override {
    show(std::move(message), std::move(actions));
  }
  const ToastList& list() const { return m_list; }
  int count() const { return static_cast<int>(m_list.list().size()); }

  // A button of a toast: runs its handler once, then removes that toast.
  Q_INVOKABLE void click(qulonglong toastId, int index);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  void remove(uint64_t id);

  Scheduler& m_scheduler;
  ToastList m_list;
};

// For a library write the user asked for: on a failure shows "The library could not be changed"
// with the error, made friendly, and answers true (the caller then skips what follows the write).
bool toast_if_failed(Toasts& toasts, const Status& status);

}  // namespace kelvarin::ui
