#pragma once
// Observers of one kind of change: a writer notifies every subscribed callback after its change,
// on the writer's own thread. A Qt view model subscribes once and posts what it hears to its own
// thread through an Executor (core/Executor.h), where it emits its NOTIFY signal or refreshes its
// list model.
//
//   m_subscription = services.settings().observe([executor, self = weak_from_this()](const SettingsChange& c) {
//     if (c.changed("theme")) executor->post([self] { if (auto s = self.lock()) s->reload_theme(); });
//   });
//
// A Subscription ends the callbacks when it is reset or destroyed: once that returns, the callback
// is not running on any other thread and is never called again (when it is reset from inside its own
// callback, that one call runs to its end). So a callback may touch what the subscriber owns, as long
// as the subscriber resets its subscription first; it must not wait for another thread that could be
// resetting the same subscription.
//
// Thread safety: subscribe, notify and reset may be called from any thread. Callbacks run outside the
// list's lock, so they may subscribe, reset and cause further changes. Two writers notifying at once
// may reach a callback in either order; an event carries what it needs to be read on its own.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kelvarin {

template <typename Event>
class Observers {
  struct Entry {
    explicit Entry(std::function<void(const Event&)> f) : callback(std::move(f)) {}
    std::function<void(const Event&)> callback;
    std::recursive_mutex calling;  // held while the callback runs
    bool alive = true;             // guarded by `calling`
  };
  struct List {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
  };

 public:
  using Callback = std::function<void(const Event&)>;

  class [[nodiscard]] Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        reset();
        m_list = std::move(other.m_list);
        m_entry = std::move(other.m_entry);
      }
      return *this;
    }
    ~Subscription() { reset(); }

    // Ends the callbacks (see above). Nothing happens on an empty subscription.
    void reset() {
      if (!m_entry) return;
      {
        std::lock_guard wait_for_a_running_call(m_entry->calling);
        m_entry->alive = false;
      }
      if (auto list = m_list.lock()) {
        std::lock_guard lock(list->mutex);
        std::erase(list->entries, m_entry);
      }
      m_entry.reset();
      m_list.reset();
    }

    explicit operator bool() const { return m_entry != nullptr; }

   private:
    friend class Observers;
    Subscription(std::weak_ptr<List> list, std::shared_ptr<Entry> entry)
        : m_list(std::move(list)), m_entry(std::move(entry)) {}

    std::weak_ptr<List> m_list;
    std::shared_ptr<Entry> m_entry;
  };

  Observers() = default;
  Observers(const Observers&) = delete;
  Observers& operator=(const Observers&) = delete;

  // Adds a callback; it hears every notify() that starts after this returns.
  Subscription subscribe(Callback callback) {
    auto entry = std::make_shared<Entry>(std::move(callback));
    std::lock_guard lock(m_list->mutex);
    m_list->entries.push_back(entry);
    return Subscription(m_list, std::move(entry));
  }

  // Calls every subscribed callback with the event, in the order they subscribed.
  void notify(const Event& event) const {
    std::vector<std::shared_ptr<Entry>> entries;
    {
      std::lock_guard lock(m_list->mutex);
      if (m_list->entries.empty()) return;
      entries = m_list->entries;
    }
    for (const auto& entry : entries) {
      std::lock_guard call(entry->calling);
      if (entry->alive) entry->callback(event);
    }
  }

 private:
  std::shared_ptr<List> m_list = std::make_shared<List>();
};

}  // namespace kelvarin
