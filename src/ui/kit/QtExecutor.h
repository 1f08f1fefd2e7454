#pragma once
// The interface's Executor: tasks posted from any thread run on the thread of the QtExecutor's
// creator (the UI thread), in the order posted, from its event loop. Once the executor is destroyed,
// posting is still safe and the task is dropped, so a worker that finishes during shutdown does no
// harm. QtExecutor::ui() is the process's one executor of the UI thread; it is never destroyed, so
// workers may keep a reference to it.

#include "ui/kit/Scheduler.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kelvarin::ui {

class QtExecutor final : public Scheduler {
 public:
  QtExecutor();
  ~QtExecutor() override;
  QtExecutor(const QtExecutor&) = delete;
  QtExecutor& operator=(const QtExecutor&) = delete;

  // The UI thread's executor, made on first use (call it first on the UI thread).
  static QtExecutor& ui();

  void post(std::function<void()> task) override;
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;

  struct Inbox;

 private:
  std::shared_ptr<Inbox> m_inbox;
};

}  // namespace kelvarin::ui
