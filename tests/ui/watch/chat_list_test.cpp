// The live chat's list model: a batch that drops the oldest messages and appends newer ones changes
// only those rows (the list keeps its place), anything else starts the list over.
#include "ui/pages/watch/ChatMessageList.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace kelvarin::ui::watch {
namespace {

// Runs a table of cases against a fresh list each time: one batch is set, spies are attached, a
// second batch is set, and the signals and the final ids are compared. The helper builds messages
// that differ only by id and the author made from it, so the ids tell the rows apart.
std::vector<ChatMessage> messages(std::initializer_list<const char*> ids) {
  std::vector<ChatMessage> out;
  for (const char* id : ids)
    out.push_back(ChatMessage{id, std::string("Viewer ") + id, std::nullopt, "hi", {}, false, {}});
  return out;
}

TEST(ChatMessageList, ChangesOnlyTheRowsABatchAddsAndDrops) {
  struct Case {
    const char* what;
    std::vector<ChatMessage> before, after;
    // Numbers of signals, not of rows: going from a, b, c to c, d takes out two rows but expects
    // one removal, because adjacent rows go in one signal.
    int removed, inserted, resets;
  } cases[] = {
      {"first batch", {}, messages({"a", "b"}), 0, 1, 0},
      {"appended", messages({"a", "b"}), messages({"a", "b", "c"}), 0, 1, 0},
      {"oldest dropped, newer appended", messages({"a", "b", "c"}), messages({"c", "d"}), 1, 1, 0},
      {"unchanged", messages({"a", "b"}), messages({"a", "b"}), 0, 0, 0},
      {"another chat", messages({"a", "b"}), messages({"x", "y"}), 0, 0, 1},
      {"emptied", messages({"a", "b"}), {}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    ChatMessageList list;
    list.set_messages(c.before);
    // Attached after the first batch, so the counts cover only the step from before to after.
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    list.set_messages(c.after);
    EXPECT_EQ(removed.count(), c.removed) << c.what;
    EXPECT_EQ(inserted.count(), c.inserted) << c.what;
    EXPECT_EQ(resets.count(), c.resets) << c.what;
    // Stops the test on a wrong size, since the loop below indexes c.after by the list's rows.
    ASSERT_EQ(list.rowCount(), int(c.after.size())) << c.what;
    for (int i = 0; i < list.rowCount(); ++i)
      EXPECT_EQ(list.data(list.index(i), ChatMessageList::IdRole).toString().toStdString(), c.after[size_t(i)].id)
          << c.what;
  }
}

}  // namespace
}  // namespace kelvarin::ui::watch
