// The comment rows' list model: a change of the page's rows touches only the rows that differ, so
// the delegates of the rows that stay (on screen, measured) are kept.
#include "ui/pages/watch/CommentRowsModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin::ui::watch {
namespace {

// "comment:a" or "comment:a=2": a row's kind, id and (optionally) a changed field.
QVariantList rows_of(const std::vector<std::string>& specs) {
  QVariantList out;
  for (const auto& spec : specs) {
    const QString s = QString::fromStdString(spec);
    // "comment:a=2" splits into the key "comment:a" and the text "2", then the key into row
    // "comment" and id "a". Without an "=" the text is an empty string.
    const QString key = s.section('=', 0, 0);
    out.append(QVariantMap{{"row", key.section(':', 0, 0)}, {"id", key.section(':', 1)}, {"text", s.section('=', 1)}});
  }
  return out;
}

// Turns the model's rows back into the notation rows_of reads, so the result can be compared
// directly with a case's list. An empty text adds no "=".
std::vector<std::string> specs_of(const CommentRowsModel& model) {
  std::vector<std::string> out;
  for (int i = 0; i < model.rowCount(); ++i) {
    QVariantMap row = model.data(model.index(i), CommentRowsModel::RowDataRole).toMap();
    std::string spec = CommentRowsModel::key_of(row).toStdString();
    if (!row["text"].toString().isEmpty()) spec += "=" + row["text"].toString().toStdString();
    out.push_back(spec);
  }
  return out;
}

TEST(CommentRowsModel, ChangesOnlyTheRowsThatDiffer) {
  struct Case {
    const char* what;
    std::vector<std::string> before, after;
    // "+" is inserted, "-" removed and "~" changed, each with its first and last row, inclusive.
    // Row numbers are those at the time of the signal: in "-1..1 +1..3" the spinner leaves row 1,
    // then two replies and the "more" row enter at 1 to 3. An empty string means no signal at all.
    std::string reported;  // what the model reported, in order
  } cases[] = {
      {"a next page appended", {"comment:a", "comment:b"}, {"comment:a", "comment:b", "comment:c"}, "+2..2"},
      {"a thread opened", {"comment:a", "comment:b"}, {"comment:a=open", "spinner:a", "comment:b"}, "~0..0 +1..1"},
      {"its replies arrive",
       {"comment:a", "spinner:a", "comment:b"},
       {"comment:a", "reply:r1", "reply:r2", "more:a", "comment:b"},
       "-1..1 +1..3"},
      {"a thread closed", {"comment:a", "reply:r1", "more:a", "comment:b"}, {"comment:a", "comment:b"}, "-1..2"},
      {"a timed comment reached (shown first)",
       {"timed:b=hi", "timed:a"},
       {"timed:c=hi", "timed:b", "timed:a"},
       "+0..0 ~1..1"},
      {"rows changed in place",
       {"comment:a", "comment:b", "comment:c"},
       {"comment:a=1", "comment:b", "comment:c=1"},
       "~0..0 ~2..2"},
      {"another order", {"comment:a", "comment:b"}, {"comment:x", "comment:y", "comment:z"}, "-0..1 +0..2"},
      {"emptied", {"comment:a", "comment:b"}, {}, "-0..1"},
      {"the same rows", {"comment:a", "reply:r"}, {"comment:a", "reply:r"}, ""},
      {"a repeated key", {"comment:a", "comment:a"}, {"comment:a", "comment:a", "comment:a"}, "+2..2"},
  };
  for (const auto& c : cases) {
    CommentRowsModel model;
    // Attached while the model is still empty, so it checks the model's consistency through both
    // updates. In Warning mode it logs what it finds, and the expectations below decide the test's
    // result.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.update(rows_of(c.before));
    std::string seen;
    // Puts a space between entries but not before the first, so the log matches the table's
    // strings exactly, order included.
    auto add = [&](char what, int first, int last) {
      if (!seen.empty()) seen += " ";
      seen += what + std::to_string(first) + ".." + std::to_string(last);
    };
    // Connected only after the first update, so filling the model with the rows of before leaves
    // nothing in the log.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { add('+', first, last); });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { add('-', first, last); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { add('~', a.row(), b.row()); });
    model.update(rows_of(c.after));
    // Both checks are needed: the rows could end up right after needless signals, and the right
    // signals could go with wrong rows.
    EXPECT_EQ(specs_of(model), c.after) << c.what;
    EXPECT_EQ(seen, c.reported) << c.what;
  }
}

}  // namespace
}  // namespace kelvarin::ui::watch
