#pragma once
// A real store in a fresh folder, a second plain connection for looking at the tables behind its
// back, and the lines it meant for the error stream.

#include "core/Clock.h"
#include "store/Sqlite.h"
#include "store/Store.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::test {

namespace fs = std::filesystem;

// A video with the fields the store looks at.
inline VideoItem video(std::string id, std::string title = "", std::string channel = "",
                       std::optional<int64_t> published_ts = std::nullopt) {
  VideoItem v;
  v.id = std::move(id);
  v.title = title.empty() ? "Title of " + v.id : std::move(title);
  v.channel_name = std::move(channel);
  v.thumbnail = "https://i.ytimg.com/vi/" + v.id + "/hq.jpg";
  v.published_ts = published_ts;
  return v;
}

inline std::vector<std::string> ids_of(const std::vector<VideoItem>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

class StoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  ManualClock clock{1'700'000'000};
  RecordingFlags flags;
  std::vector<std::string> reports;
  std::unique_ptr<Store> db;

  fs::path db_path() const { return dir / "kelvarin.db"; }

  StoreOptions options() {
    StoreOptions o;
    o.recording_flags = [this] { return flags; };
    o.report = [this](std::string_view line) { reports.emplace_back(line); };
    return o;
  }

  Store& open(StoreOptions o) {
    auto r = Store::open(db_path(), clock, std::move(o));
    if (!r) ADD_FAILURE() << r.error().to_string();
    db = r ? std::move(r).value() : nullptr;
    return *db;
  }
  Store& open() { return open(options()); }
  void close() { db.reset(); }

  // A plain connection to the same file.
  sqlite::Connection raw(const fs::path& path) const {
    auto c = sqlite::Connection::open(path);
    EXPECT_TRUE(c.ok()) << c.error().to_string();
    return std::move(c).value();
  }
  sqlite::Connection raw() const { return raw(db_path()); }

  // Every row of a query, columns as texts ("NULL" for NULL), joined by "|".
  std::vector<std::string> rows(const std::string& sql) const { return rows(db_path(), sql); }
  static std::vector<std::string> rows(const fs::path& path, const std::string& sql) {
    auto c = sqlite::Connection::open(path);
    std::vector<std::string> out;
    if (!c) {
      ADD_FAILURE() << c.error().to_string();
      return out;
    }
    auto st = c->prepare_once(sql);
    if (!st) {
      ADD_FAILURE() << sql << ": " << st.error().to_string();
      return out;
    }
    for (;;) {
      auto row = st->step();
      if (!row) {
        ADD_FAILURE() << sql << ": " << row.error().to_string();
        break;
      }
      if (!*row) break;
      std::string line;
      for (int i = 0; i < st->column_count(); ++i) {
        if (i) line += '|';
        if (st->column_type(i) == SQLITE_NULL) {
          line += "NULL";
        } else {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st->handle(), i));
          line += p ? p : "";
        }
      }
      out.push_back(line);
    }
    return out;
  }
  std::string one(const std::string& sql) const {
    auto r = rows(sql);
    return r.empty() ? std::string("<no row>") : r.front();
  }

  // Runs statements on a plain connection.
  void exec(const std::string& sql) const {
    auto c = raw();
    auto st = c.exec(sql);
    ASSERT_TRUE(st.ok()) << sql << ": " << st.error().to_string();
  }
};

}  // namespace kelvarin::test
