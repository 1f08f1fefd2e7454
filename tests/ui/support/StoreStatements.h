#pragma once
// Every statement a store's connection runs while this lives, with the thread that ran it: what a
// view reads of the library, and where, told by SQLite itself.

#include "store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvarin::test {

class StoreStatements {
 public:
  struct Run {
    std::thread::id thread;
    std::string sql;
  };

  explicit StoreStatements(Store& store) : m_store(store) { trace(this); }
  ~StoreStatements() { trace(nullptr); }
  StoreStatements(const StoreStatements&) = delete;
  StoreStatements& operator=(const StoreStatements&) = delete;

  std::vector<Run> runs() const {
    std::lock_guard lock(m_mutex);
    return m_runs;
  }
  // The statements holding `text`, on `thread` only when one is given.
  std::vector<std::string> matching(std::string_view text, std::optional<std::thread::id> thread = {}) const {
    std::vector<std::string> out;
    for (const Run& r : runs())
      if (r.sql.find(text) != std::string::npos && (!thread || r.thread == *thread)) out.push_back(r.sql);
    return out;
  }
  void clear() {
    std::lock_guard lock(m_mutex);
    m_runs.clear();
  }

 private:
  void trace(StoreStatements* to) {
    EXPECT_TRUE(m_store.batch([to](StoreBatch& b) -> Status {
      sqlite3_trace_v2(b.connection().handle(), to ? SQLITE_TRACE_STMT : 0, to ? &StoreStatements::heard : nullptr, to);
      return ok_status();
    }));
  }
  static int heard(unsigned, void* self, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    auto* me = static_cast<StoreStatements*>(self);
    std::lock_guard lock(me->m_mutex);
    me->m_runs.push_back({std::this_thread::get_id(), sql ? sql : ""});
    return 0;
  }

  Store& m_store;
  mutable std::mutex m_mutex;
  std::vector<Run> m_runs;
};

}  // namespace kelvarin::test
