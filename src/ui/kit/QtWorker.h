#pragma once
// The worker helper for QObject owners (pages, views, entities on the UI thread): the result is
// applied on the UI thread through the given executor (the context's executor()), unless the owner
// was destroyed meanwhile.
//
//   run_on_worker(this, m_executor, [id = m_id] { return watch_next_job(id, {}); },
//                 [this, n = m_requests.start()](Result<WatchNext> r) {
//                   if (!m_requests.is_current(n)) return;  // a newer load started
//                   ...
//                 });
//
// See Worker.h for the contract (one thread per job, lanes for card jobs, faults).

#include "ui/kit/Worker.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

namespace kelvarin::ui {

namespace worker_detail {
// A reference that never expires: liveness is the QPointer's job here.
inline std::weak_ptr<const void> always() {
  static const std::shared_ptr<const char> token = std::make_shared<const char>(0);
  return token;
}

template <typename Apply>
auto guarded(QObject* owner, Apply apply) {
  return [owner = QPointer<QObject>(owner), apply = std::move(apply)](auto&& value) mutable {
    if (owner) apply(std::forward<decltype(value)>(value));
  };
}
}  // namespace worker_detail

template <typename Job, typename Apply>
void run_on_worker(Worker& worker, QObject* owner, Executor& ui, Job job, Apply apply, FaultHandler on_fault = {}) {
  run_on_worker(worker, ui, worker_detail::always(), std::move(job), worker_detail::guarded(owner, std::move(apply)),
                std::move(on_fault));
}

// The same on the process's pool.
template <typename Job, typename Apply>
void run_on_worker(QObject* owner, Executor& ui, Job job, Apply apply, FaultHandler on_fault = {}) {
  run_on_worker(thread_worker(), owner, ui, std::move(job), std::move(apply), std::move(on_fault));
}

template <typename Job, typename Apply>
void run_on_lane(WorkerLane& lane, QObject* owner, Executor& ui, Job job, Apply apply, FaultHandler on_fault = {}) {
  run_on_lane(lane, ui, worker_detail::always(), std::move(job), worker_detail::guarded(owner, std::move(apply)),
              std::move(on_fault));
}

}  // namespace kelvarin::ui
