/*
 * Turns tasks into Qt events for a receiver object, which runs them from the event loop of its
 * thread. The receiver's pointer sits in a shared Inbox behind a mutex.
 */
#include "ui/kit/QtExecutor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <mutex>

namespace kelvarin::ui {

namespace {

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TaskEvent final : public QEvent {
 public:
  explicit TaskEvent(std::function<void()> task) : QEvent(kTaskEvent), m_task(std::move(task)) {}
  void run() { if (m_task) m_task(); }

 private:
  std::function<void()> m_task;
};

class Receiver final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kTaskEvent) return QObject::event(e);
    static_cast<TaskEvent*>(e)->run();
    return true;
  }
};

}  // namespace

struct QtExecutor::Inbox {
  std::mutex mutex;
  Receiver* receiver = nullptr;  // null once the executor is gone
};

QtExecutor::QtExecutor() : m_inbox(std::make_shared<Inbox>()) { m_inbox->receiver = new Receiver(); }

QtExecutor::~QtExecutor() {
  Receiver* receiver;
  {
    std::lock_guard lock(m_inbox->mutex);
    receiver = m_inbox->receiver;
    m_inbox->receiver = nullptr;
  }
  // Deleted outside the lock: dropping queued tasks destroys their captures, and a destructor
  // there that called post() would otherwise deadlock on the mutex.
  delete receiver;  // its queued events go with it
}

QtExecutor& QtExecutor::ui() {
  static QtExecutor* executor = new QtExecutor();
  return *executor;
}

void QtExecutor::post(std::function<void()> task) {
  // Held through postEvent, so the destructor cannot delete the receiver in between.
  std::lock_guard lock(m_inbox->mutex);
  if (!m_inbox->receiver) return;
  QCoreApplication::postEvent(m_inbox->receiver, new TaskEvent(std::move(task)));
}

void QtExecutor::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::weak_ptr<Inbox> weak = m_inbox;
  // The timer is started from a posted task because it needs the receiver's event loop; the delay
  // counts from when that task runs.
  post([weak, delay, task = std::move(task)]() mutable {
    auto inbox = weak.lock();
    if (!inbox || !inbox->receiver) return;
    QTimer::singleShot(delay, inbox->receiver, std::move(task));
  });
}

}  // namespace kelvarin::ui
