// The kit's keyed diff applied to a list model (apply_keyed_diff): thousands of rows taking inserts,
// removals, moves and changed values, checked against the model tester, against a copy of the rows
// that replays the model's signals, and against what stays: a kept row is never removed, and it is
// reported as changed exactly when it looks different.
#include "ui/kit/KeyedDiff.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::ui {
namespace {

// The key says which row it is, the value how it looks. Equality covers both, so comparing two
// vectors of rows checks order, identity and looks at once.
struct TestRow {
  std::string key;
  int value = 0;
  bool operator==(const TestRow&) const = default;
};

class TestRows : public QAbstractListModel {
 public:
  // The first function gives a row's identity, the second decides whether a kept row looks
  // different and has to be reported. The second need not look at the key, as it is meant for two
  // rows that share one.
  void apply(std::vector<TestRow> rows) {
    apply_keyed_diff(
        *this, m_rows, std::move(rows), [](const TestRow& r) { return r.key; },
        [](const TestRow& a, const TestRow& b) { return a.value == b.value; });
  }
  const std::vector<TestRow>& rows() const { return m_rows; }
  // A valid parent has no rows, as a list has no children; the model tester checks for this.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  // Key and value each have a role, so that Replay can rebuild a whole row through the model's
  // public interface alone.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TestRow& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole) return QString::fromStdString(r.key);
    if (role == Qt::UserRole) return r.value;
    return {};
  }

 private:
  std::vector<TestRow> m_rows;
};

constexpr int kRows = 3000;
// For the drawings that move nearly every row: each move is its own signal, and the checks follow
// every one.
constexpr int kMovedRows = 1000;

// Takes `from` but not `to`: numbered(0, 3) gives k0, k1, k2 with values 0, 1, 2. Another prefix
// gives keys that share nothing with the base rows.
std::vector<TestRow> numbered(int from, int to, const std::string& prefix = "k") {
  std::vector<TestRow> rows;
  for (int n = from; n < to; ++n) rows.push_back({prefix + std::to_string(n), n});
  return rows;
}

// `keep` is asked about the position in the given vector, not the row's number; after a shuffle
// the two differ.
std::vector<TestRow> keep_if(std::vector<TestRow> rows, const std::function<bool(size_t)>& keep) {
  std::vector<TestRow> out;
  for (size_t i = 0; i < rows.size(); ++i)
    if (keep(i)) out.push_back(std::move(rows[i]));
  return out;
}

// The rows as a view that follows the model's signals sees them: only what the signals say.
struct Replay {
  // Starts as a copy of the model's rows, so a Replay must be made after the first fill and before
  // the change under test.
  std::vector<TestRow> rows;
  std::set<std::string> changed;  // keys reported changed
  int removed = 0, inserted = 0, moved = 0;
  // Owns the connections: as the last member it is destroyed first, which cuts them before the
  // rows and keys they write to are gone.
  QObject context;

  explicit Replay(TestRows& model) : rows(model.rows()) {
    // Reads the model at the moment of the signal, so new rows and values must already be in place
    // when they are announced.
    auto row_at = [&model](int i) {
      const QModelIndex at = model.index(i);
      return TestRow{at.data(Qt::DisplayRole).toString().toStdString(), at.data(Qt::UserRole).toInt()};
    };
    // Qt gives both ends of the range as inclusive, hence the + 1: a signal for 2 to 4 takes out
    // three rows.
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context, [this](const QModelIndex&, int a, int b) {
      rows.erase(rows.begin() + a, rows.begin() + b + 1);
      removed += b - a + 1;
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context,
                     [this, row_at](const QModelIndex&, int a, int b) {
                       for (int i = a; i <= b; ++i) rows.insert(rows.begin() + i, row_at(i));
                       inserted += b - a + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context,
                     [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                       // A failure here leaves only this lambda, and the test runs on. For a move
                       // up, Qt's destination is also the row's final position, which lets the
                       // rotation use it unadjusted.
                       ASSERT_LT(to, a);  // rows move up
                       // With a = 3, b = 4 and to = 1, rows 0 1 2 3 4 5 become 0 3 4 1 2 5.
                       std::rotate(rows.begin() + to, rows.begin() + a, rows.begin() + b + 1);
                       moved += b - a + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                     [this, row_at](const QModelIndex& a, const QModelIndex& b) {
                       for (int i = a.row(); i <= b.row(); ++i) {
                         const TestRow now = row_at(i);
                         // The positions in the signal must fit the rows as replayed so far; a
                         // change announced at an old position would meet another key here.
                         EXPECT_EQ(now.key, rows[size_t(i)].key) << "a changed row keeps its key";
                         rows[size_t(i)] = now;
                         changed.insert(now.key);
                       }
                     });
  }
};

TEST(KeyedDiff, AppliedToAListModelOfThousandsOfRows) {
  // A fixed seed, so that a failing shuffle comes back on the next run. The helpers share this
  // generator, so adding or reordering random steps changes the cases after them.
  std::mt19937 random(56);
  const std::vector<TestRow> base = numbered(0, kRows);
  const std::vector<TestRow> small = numbered(0, kMovedRows);
  auto shuffled = [&](std::vector<TestRow> rows) {
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
  };
  // Changes rows 0, `every`, 2 * `every` and so on. Each gets a different value but keeps its key,
  // so it must be reported, not replaced.
  auto with_values = [](std::vector<TestRow> rows, int every) {
    for (size_t i = 0; i < rows.size(); i += size_t(every)) rows[i].value += 1'000'000;
    return rows;
  };
  auto reversed = [](std::vector<TestRow> rows) {
    std::reverse(rows.begin(), rows.end());
    return rows;
  };
  // `to` counts after the row is taken out, so it is the final position: moving 2100 to 900 puts
  // k2100 at 900 and shifts the rows from 900 to 2099 down by one.
  auto moved = [](std::vector<TestRow> rows, size_t from, size_t to) {
    TestRow r = rows[from];
    rows.erase(rows.begin() + std::ptrdiff_t(from));
    rows.insert(rows.begin() + std::ptrdiff_t(to), std::move(r));
    return rows;
  };
  // Puts one new row before every `every`-th old one until they run out. 3000 rows with a step of
  // 5 have exactly 600 places, enough for all the new rows used below.
  auto interleaved = [](std::vector<TestRow> rows, std::vector<TestRow> more, size_t every) {
    std::vector<TestRow> out;
    size_t m = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i % every == 0 && m < more.size()) out.push_back(more[m++]);
      out.push_back(rows[i]);
    }
    return out;
  };
  // Keys come round again while values do not: with 7 keys, rows 1 and 8 are both r1 but hold 1
  // and 8.
  auto repeated = [](int count, int keys) {
    std::vector<TestRow> rows;
    for (int n = 0; n < count; ++n) rows.push_back({"r" + std::to_string(n % keys), n});
    return rows;
  };
  std::vector<TestRow> appended = base, prepended = numbered(0, 500, "p");
  for (const TestRow& r : numbered(kRows, kRows + 1000)) appended.push_back(r);
  prepended.insert(prepended.end(), base.begin(), base.end());
  // Dropping every fourth position after the shuffle leaves 750 of the 1000 rows, with the lost
  // keys scattered; the 250 new ones bring it back to 1000.
  std::vector<TestRow> mixed = keep_if(shuffled(small), [](size_t i) { return i % 4 != 0; });
  for (const TestRow& r : numbered(0, 250, "n"))
    mixed.insert(mixed.begin() + std::ptrdiff_t(random() % mixed.size()), r);

  const struct {
    const char* name;
    std::vector<TestRow> before, after;
    bool unique_keys = true;
  } cases[] = {
      {"from none", {}, base},
      {"the same", base, base},
      {"to none", base, {}},
      {"appended", base, appended},
      {"prepended", base, prepended},
      {"every third gone", base, keep_if(base, [](size_t i) { return i % 3 != 0; })},
      {"the middle gone", base, keep_if(base, [](size_t i) { return i < 1000 || i >= 2000; })},
      {"new rows between", base, interleaved(base, numbered(0, 600, "n"), 5)},
      {"values changed", base, with_values(base, 7)},
      {"the last row first", base, moved(base, kRows - 1, 0)},
      {"the first row last", small, moved(small, 0, kMovedRows - 1)},
      {"one row moved in the middle", base, moved(base, 2100, 900)},
      {"reversed", small, reversed(small)},
      {"shuffled", small, shuffled(small)},
      {"shuffled, a quarter gone, new ones in, values changed", small, with_values(mixed, 5)},
      {"all new", base, numbered(0, kRows, "x")},
      // Keys repeated (rows without their own id): the rows still end as drawn.
      {"repeated keys, fewer rows", repeated(1000, 7), repeated(700, 5), false},
      {"repeated keys, more rows", repeated(700, 5), repeated(1000, 7), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestRows model;
    model.apply(c.before);
    // The fill is itself a diff from an empty list. It must be right before anything else is
    // judged, so a failure stops the test.
    ASSERT_EQ(model.rows(), c.before);
    // Attached after the fill, so it watches only the change under test. In Fatal mode a broken
    // model rule ends the whole process.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Qt keeps persistent indexes on their rows through moves and makes them invalid on removal,
    // so they tell a kept row from one removed and put in again with the same key.
    std::vector<std::pair<QPersistentModelIndex, TestRow>> held;
    for (int i = 0; i < model.rowCount(); ++i)
      held.emplace_back(QPersistentModelIndex(model.index(i)), c.before[size_t(i)]);
    Replay replay(model);

    model.apply(c.after);

    EXPECT_EQ(model.rows(), c.after);
    // The model could hold the right rows after sending wrong signals; only the replayed copy
    // shows that a view would end up with them too.
    EXPECT_EQ(replay.rows, c.after);
    // With repeated keys the sets below would shrink 1000 rows to 7 keys, and a key no longer says
    // which row was kept, so only the final rows are checked.
    if (!c.unique_keys) continue;
    std::set<std::string> before_keys, after_keys;
    for (const TestRow& r : c.before) before_keys.insert(r.key);
    for (const TestRow& r : c.after) after_keys.insert(r.key);
    int gone = 0, coming = 0;
    for (const std::string& k : before_keys) gone += after_keys.contains(k) ? 0 : 1;
    for (const std::string& k : after_keys) coming += before_keys.contains(k) ? 0 : 1;
    // Exact counts: a kept row taken out and put back would raise both numbers. With every third
    // row gone, 1000 are removed and none inserted.
    EXPECT_EQ(replay.removed, gone);
    EXPECT_EQ(replay.inserted, coming);
    // Kept rows stay the same items, now holding their new values; only those that look different
    // are reported.
    std::set<std::string> differ;
    for (const auto& [index, was] : held) {
      if (!after_keys.contains(was.key)) {
        EXPECT_FALSE(index.isValid()) << was.key;
        continue;
      }
      // Has to stop the test: an invalid index has row -1, which would read far outside the rows
      // on the next line.
      ASSERT_TRUE(index.isValid()) << was.key << " was taken out";
      const TestRow& now = model.rows()[size_t(index.row())];
      EXPECT_EQ(now.key, was.key);
      if (now.value != was.value) differ.insert(now.key);
    }
    // Compared both ways, so a missing report fails as much as a needless one. With values changed
    // at every 7th of 3000 rows, exactly 429 keys are expected.
    EXPECT_EQ(replay.changed, differ);
    // Drawing the same rows again must send no structural signal, moves included; the comparison
    // above already rules out reported changes.
    if (c.before == c.after) {
      EXPECT_EQ(replay.removed + replay.inserted + replay.moved, 0);
    }
  }
}

}  // namespace
}  // namespace kelvarin::ui
