// The kit's keyed diff and the row-maps model over it: the rows both lists start and end with stay,
// only the run between them is removed and inserted, and rows keyed by their content are made only
// when they come in, at thousands of rows as at a few.
#include "ui/kit/KeyedDiff.h"
#include "ui/kit/RowMapsModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <array>
#include <string>
#include <vector>

namespace kelvarin::ui {
namespace {

TEST(KeyedDiff, SameEndsOfTwoLists) {
  struct Case {
    std::string before, after;
    SameEnds ends;
  } cases[] = {
      {"", "", {0, 0}},        {"abc", "abc", {3, 0}},     {"abc", "abcde", {3, 0}}, {"abcde", "abc", {3, 0}},
      {"bcd", "abcd", {0, 3}}, {"abxde", "abyde", {2, 2}}, {"abcde", "ae", {1, 1}},  {"ae", "abcde", {1, 1}},
      {"aaa", "aaaa", {3, 0}}, {"abc", "xyz", {0, 0}},     {"", "abc", {0, 0}},      {"abab", "ab", {2, 0}},
  };
  for (const auto& c : cases) {
    const SameEnds ends =
        same_ends(c.before.size(), c.after.size(), [&](size_t i, size_t j) { return c.before[i] == c.after[j]; });
    EXPECT_EQ(ends, c.ends) << c.before << " -> " << c.after;
    EXPECT_LE(ends.head + ends.tail, std::min(c.before.size(), c.after.size())) << c.before << " -> " << c.after;
  }
}

using RowKey = RowMapsModel::RowKey;

std::vector<RowKey> keys(int from, int to) {
  std::vector<RowKey> out;
  for (int i = from; i < to; ++i) out.push_back({QString::number(i)});
  return out;
}

TEST(RowMapsModel, KeyedRowsAreMadeOnlyAsTheyComeInAtThousandsOfRows) {
  RowMapsModel model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  size_t made = 0;
  auto make = [&](const std::vector<RowKey>& k) {
    return [&made, &k](size_t i) {
      ++made;
      return QVariantMap{{"id", k[i].key}, {"n", k[i].key.toInt()}, {"version", qulonglong(k[i].version)}};
    };
  };
  // Page after page of 50 rows, each with a loading row at the end, up to 5,000 rows.
  std::vector<RowKey> shown;
  for (int page = 1; page <= 100; ++page) {
    shown = keys(0, page * 50);
    shown.push_back({"loading"});
    made = 0;
    model.update(shown, make(shown));
    // The loading row stays; only the page's new rows are made and inserted before it.
    ASSERT_EQ(made, page == 1 ? 51u : 50u) << page;
    ASSERT_EQ(model.count(), page * 50 + 1);
    ASSERT_EQ(inserted.size(), page);
    const QList<QVariant> last = inserted.back();
    ASSERT_EQ(last.at(1).toInt(), (page - 1) * 50);
    ASSERT_EQ(last.at(2).toInt(), page == 1 ? 50 : page * 50 - 1);
  }
  EXPECT_EQ(removed.size(), 0);
  EXPECT_EQ(changed.size(), 0);
  EXPECT_EQ(reset.size(), 0);
  for (int i = 0; i < 5000; i += 499) EXPECT_EQ(model.row(i).value("n").toInt(), i);
  EXPECT_EQ(model.row(5000).value("id").toString(), "loading");

  // The same rows again change nothing; the loading row going removes it alone.
  made = 0;
  model.update(shown, make(shown));
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(inserted.size(), 100);
  EXPECT_EQ(removed.size(), 0);
  shown.pop_back();
  model.update(shown, make(shown));
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed.back().at(1).toInt(), 5000);
  EXPECT_EQ(removed.back().at(2).toInt(), 5000);

  // One row in the middle replaced: that row goes and its new one comes, the others stay.
  shown[2500] = {"other"};
  made = 0;
  model.update(shown, make(shown));
  EXPECT_EQ(made, 1u);
  ASSERT_EQ(removed.size(), 2);
  EXPECT_EQ(removed.back().at(1).toInt(), 2500);
  EXPECT_EQ(removed.back().at(2).toInt(), 2500);
  EXPECT_EQ(inserted.back().at(1).toInt(), 2500);
  EXPECT_EQ(inserted.back().at(2).toInt(), 2500);
  EXPECT_EQ(model.row(2500).value("id").toString(), "other");
  EXPECT_EQ(model.count(), 5000);

  // Three rows of a new version: made again and reported in place, each.
  for (size_t i : {10u, 11u, 4000u}) shown[i].version = 1;
  made = 0;
  model.update(shown, make(shown));
  EXPECT_EQ(made, 3u);
  EXPECT_EQ(removed.size(), 2);
  ASSERT_EQ(changed.size(), 3);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(changed.at(n).at(0).toModelIndex().row(), (std::array{10, 11, 4000})[n]);
    EXPECT_EQ(changed.at(n).at(1).toModelIndex().row(), (std::array{10, 11, 4000})[n]);
  }
  for (int i : {10, 11, 4000}) EXPECT_EQ(model.row(i).value("version").toULongLong(), 1u) << i;
  EXPECT_EQ(model.row(12).value("version").toULongLong(), 0u);
}

TEST(RowMapsModel, MapsWhoseKeysStayReportTheirChangesInPlace) {
  RowMapsModel model;
  auto rows = [](int count, int changed_at) {
    QVariantList out;
    for (int i = 0; i < count; ++i)
      out.push_back(QVariantMap{{"id", QString::number(i)}, {"title", i == changed_at ? "new" : "old"}});
    return out;
  };
  model.update(rows(3000, -1));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  model.update(rows(3000, 1234));
  EXPECT_EQ(inserted.size(), 0);
  EXPECT_EQ(removed.size(), 0);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.back().at(0).toModelIndex().row(), 1234);
  EXPECT_EQ(changed.back().at(1).toModelIndex().row(), 1234);
  EXPECT_EQ(model.row(1234).value("title").toString(), "new");
}

}  // namespace
}  // namespace kelvarin::ui
