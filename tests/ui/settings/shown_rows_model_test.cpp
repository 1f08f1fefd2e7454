// The settings page's content column as one list (SettingsShownRowsModel): a new drawing removes
// the rows gone and inserts the new ones, a run at a time, and changes the others in place, so the
// rows that stay keep their items; with thousands of rows.
#include "ui/pages/settings/SettingsRowsModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvarin::ui::prefs {
namespace {

constexpr int kRows = 3000;  // over 12 sections of 2 cards each

// The drawing of the rows `keep` picks, each card's first and last marked, and the first of each
// section under its name.
std::vector<ShownRow> drawing(const std::function<bool(int)>& keep) {
  std::vector<ShownRow> rows;
  int section = -1;
  for (int n = 0; n < kRows; ++n) {
    if (!keep(n)) continue;
    ShownRow r;
    r.section = n * 12 / kRows;
    r.card = (n * 24 / kRows) % 2;
    r.heading = r.section != section;
    section = r.section;
    // Ids repeat from section to section: a row is known by its section and id.
    r.row.id = "r" + std::to_string(n % (kRows / 12));
    r.row.label = "Row " + std::to_string(n);
    r.row.control = Toggle{n % 2 == 0, {}};
    r.first = rows.empty() || rows.back().section != r.section || rows.back().card != r.card;
    if (r.first && !rows.empty()) rows.back().last = true;
    rows.push_back(std::move(r));
  }
  if (!rows.empty()) rows.back().last = true;
  return rows;
}

std::string key(const ShownRow& r) { return std::to_string(r.section) + "/" + r.row.id; }

TEST(SettingsShownRows, ANewDrawingKeepsTheRowsThatStayAndMovesOnlyTheOthers) {
  const struct {
    const char* name;
    std::function<bool(int)> keep;
  } steps[] = {
      {"all", [](int) { return true; }},
      {"every third", [](int n) { return n % 3 == 0; }},
      {"every sixth", [](int n) { return n % 6 == 0; }},
      {"every other", [](int n) { return n % 2 == 0; }},
      {"the second half", [](int n) { return n >= kRows / 2; }},
      {"the first half", [](int n) { return n < kRows / 2; }},
      {"one", [](int n) { return n == 1234; }},
      {"none", [](int) { return false; }},
      {"all again", [](int) { return true; }},
  };
  SettingsShownRowsModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  std::vector<ShownRow> was;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<ShownRow> now = drawing(step.keep);
    // The rows that stay, as the view holds them, and how many go and come.
    std::set<std::string> now_keys, was_keys;
    for (const ShownRow& r : now) now_keys.insert(key(r));
    std::vector<std::pair<QPersistentModelIndex, std::string>> staying;
    for (int i = 0; i < model.count(); ++i) {
      was_keys.insert(key(was[static_cast<size_t>(i)]));
      if (now_keys.contains(key(was[static_cast<size_t>(i)])))
        staying.emplace_back(QPersistentModelIndex(model.index(i)), key(was[static_cast<size_t>(i)]));
    }
    int gone = 0, coming = 0;
    for (const std::string& k : was_keys) gone += now_keys.contains(k) ? 0 : 1;
    for (const std::string& k : now_keys) coming += was_keys.contains(k) ? 0 : 1;

    int removed = 0, inserted = 0;
    QObject counting;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &counting,
                     [&](const QModelIndex&, int first, int last) { removed += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &counting,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.apply(now);

    EXPECT_EQ(removed, gone);
    EXPECT_EQ(inserted, coming);
    ASSERT_EQ(model.count(), static_cast<int>(now.size()));
    for (int i = 0; i < model.count(); ++i) {
      const QModelIndex at = model.index(i);
      const ShownRow& want = now[static_cast<size_t>(i)];
      ASSERT_EQ(at.data(SettingsRowsModel::LabelRole).toString().toStdString(), want.row.label);
      ASSERT_EQ(at.data(SettingsShownRowsModel::SectionRole).toInt(), want.section);
      ASSERT_EQ(at.data(SettingsShownRowsModel::CardRole).toInt(), want.card);
      ASSERT_EQ(at.data(SettingsShownRowsModel::FirstRole).toBool(), want.first) << i;
      ASSERT_EQ(at.data(SettingsShownRowsModel::LastRole).toBool(), want.last) << i;
      ASSERT_EQ(at.data(SettingsShownRowsModel::HeadingRole).toBool(), want.heading) << i;
    }
    for (const auto& [index, k] : staying) {
      ASSERT_TRUE(index.isValid()) << k << " was taken out";
      EXPECT_EQ(key(model.rows()[static_cast<size_t>(index.row())]), k);
    }
    // A kept row changes only where its place on its card did.
    std::map<std::string, const ShownRow*> was_by_key;
    for (const ShownRow& b : was) was_by_key[key(b)] = &b;
    int moved = 0;
    for (const auto& [index, k] : staying) {
      const ShownRow& a = model.rows()[static_cast<size_t>(index.row())];
      const ShownRow& b = *was_by_key.at(k);
      if (a.first != b.first || a.last != b.last || a.heading != b.heading) ++moved;
    }
    EXPECT_EQ(changed.size(), moved);
    was = std::move(now);
  }
  EXPECT_EQ(resets.size(), 0);
}

}  // namespace
}  // namespace kelvarin::ui::prefs
