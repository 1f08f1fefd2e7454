// The download list and its history: states and their moves, the summary, ids across a restore, and
// the stored history read entry by entry with bad entries skipped.
#include "downloads/DownloadHistory.h"
#include "downloads/DownloadList.h"
#include "model/ItemsJson.h"
#include "store/Store.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// Equal arguments give equal items, which lets the history tests compare an entry read back with a
// freshly built one.
VideoItem video(const std::string& id, const std::string& title = "A title") {
  VideoItem v;
  v.id = id;
  v.title = title;
  v.channel_name = "A channel";
  v.thumbnail = "https://i.ytimg.com/vi/" + id + "/mqdefault.jpg";
  return v;
}

// The states in list order, so one comparison covers both which entries are left and how they are
// sorted.
std::vector<DownloadState> states(const DownloadList& list) {
  std::vector<DownloadState> out;
  for (const Download& d : list.snapshot()) out.push_back(d.state);
  return out;
}

using enum DownloadState;

// The calls come as a download's job and the user might make them, including late and repeated
// ones. start answers whether the entry was Queued and is now Running, so a caller must look at
// the answer before doing the work.
TEST(DownloadList, EntriesMoveThroughTheirStatesOnly) {
  DownloadList list;
  EXPECT_EQ(list.summary().active, 0u);
  const uint64_t a = list.add(video("aaaaaaaaaaa"), "1080");
  const uint64_t b = list.add(video("bbbbbbbbbbb"), "audio");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_TRUE(list.start(a));
  list.report(a, 0.5f, "50%");
  // One Queued at 0 and one Running at 0.5.
  EXPECT_EQ(list.summary().active, 2u);
  // The mean covers Queued entries too: (0.5 + 0) / 2 = 0.25. running() leaves them out and so
  // gives 1.
  EXPECT_FLOAT_EQ(list.summary().mean_progress, 0.25f);
  EXPECT_EQ(list.running(), 1u);

  // Progress of an entry that is not running is not written; a finished entry does not move.
  list.report(b, 0.9f, "no");
  EXPECT_EQ(list.find(b)->progress, 0.0f);
  // Done raises the progress from the reported 0.5 to 1. The first outcome wins: the later Failed
  // changes neither the state nor the stored path, so "late" is written nowhere.
  list.finish(a, Done, "/x/A title [aaaaaaaaaaa].mp4");
  list.finish(a, Failed, "late");
  EXPECT_EQ(list.find(a)->state, Done);
  EXPECT_EQ(list.find(a)->result, "/x/A title [aaaaaaaaaaa].mp4");
  EXPECT_EQ(list.find(a)->progress, 1.0f);

  // Cancelling a Queued entry ends it at once; its turn then finds nothing to start.
  list.cancel(b);
  // Cancelling has two parts, the flag and the state. A Queued entry has no job that could notice
  // the flag, so the state has to change here as well.
  EXPECT_TRUE(list.find(b)->cancel->load());
  EXPECT_EQ(list.find(b)->state, Cancelled);
  EXPECT_FALSE(list.start(b));
  // Cancelling a finished entry only raises its flag.
  list.cancel(a);
  // Turning a finished entry into Cancelled would drop it from the saved history, which keeps Done
  // and Failed.
  EXPECT_EQ(list.find(a)->state, Done);
  EXPECT_FALSE(list.any_active());
}

// Revisions come from one counter for the whole list, and a changed entry takes the new number. A
// reader can thus tell which entries to redraw by comparing numbers, as long as an unchanged entry
// keeps its old one.
TEST(DownloadList, RevisionsMoveForTheChangedEntryOnly) {
  DownloadList list;
  const uint64_t a = list.add(video("aaaaaaaaaaa"), "best");
  const uint64_t b = list.add(video("bbbbbbbbbbb"), "best");
  std::vector<uint64_t> heard;
  // Observing begins after the two adds, so they are not heard. What is left is start and the
  // first report: two changes.
  auto sub = list.observe([&](const DownloadListChange& c) { heard.push_back(c.revision); });
  const uint64_t b_before = list.find(b)->revision;
  list.start(a);
  list.report(a, 0.1f, "10%");
  list.report(a, 0.1f, "10%");  // the same report again changes nothing
  EXPECT_EQ(list.find(b)->revision, b_before);
  EXPECT_EQ(heard.size(), 2u);
  // The last change was to a, so its number is also the newest of the list.
  EXPECT_EQ(list.find(a)->revision, list.revision());
}

// The finished entry sits between active ones, so that clearing has to close a gap without
// reordering the rest.
TEST(DownloadList, RemovingAndClearingTakeFinishedEntriesOnly) {
  DownloadList list;
  const uint64_t queued = list.add(video("aaaaaaaaaaa"), "best");
  const uint64_t running = list.add(video("bbbbbbbbbbb"), "best");
  const uint64_t done = list.add(video("ccccccccccc"), "best");
  const uint64_t queued2 = list.add(video("ddddddddddd"), "best");
  list.start(running);
  list.start(done);
  list.finish(done, Done, "/x");
  // A refusal is told by the return value alone; the entry stays, as the count of 4 shows.
  EXPECT_FALSE(list.remove(running));
  EXPECT_EQ(list.snapshot().size(), 4u);
  EXPECT_TRUE(list.clear_finished());
  EXPECT_EQ(states(list), (std::vector{Queued, Running, Queued}));
  // Ids are not positions: after the gap closes, the entry with id 4 is at index 2 and keeps its
  // id.
  EXPECT_EQ(list.snapshot()[2].id, queued2);
  EXPECT_FALSE(list.clear_finished()) << "only active entries are left";
  EXPECT_EQ(list.snapshot()[0].id, queued);
}

// Five entries end in five different states, and two of them reach the text.
TEST(DownloadHistory, SavesDoneAndFailedInListOrder) {
  DownloadList list;
  EXPECT_EQ(write_download_history(list.snapshot()), "[]");
  for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ddddddddddd", "eeeeeeeeeee"})
    list.add(video(id), "720");
  // The literal ids rely on a new list counting from 1.
  list.start(1);
  list.finish(1, Done, "/d/a.mp4");
  list.start(2);
  list.finish(2, Failed, "HTTP 403");
  list.start(3);
  list.finish(3, Cancelled);
  list.start(4);  // Running, 5 Queued
  const std::string text = write_download_history(list.snapshot());
  const std::string v1 = write_video_item_json(video("aaaaaaaaaaa"));
  // An entry has one result string, and its state decides where it goes: under "path" for Done,
  // under "error" for Failed, with null for the other.
  const std::string first =
      "[{\"video\":" + v1 + ",\"format\":\"720\",\"path\":\"/d/a.mp4\",\"error\":null},{\"video\":";
  EXPECT_EQ(text.substr(0, first.size()), first);
  // The closing "}]" matters: it shows that the failed entry is the last one, so nothing was
  // written for the Cancelled, Running and Queued ones.
  EXPECT_NE(text.find(",\"format\":\"720\",\"path\":null,\"error\":\"HTTP 403\"}]"), std::string::npos) << text;
  const auto back = read_download_history(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], (SavedDownload{video("aaaaaaaaaaa"), "720", "/d/a.mp4", std::nullopt}));
  EXPECT_EQ(back[1], (SavedDownload{video("bbbbbbbbbbb"), "720", std::nullopt, "HTTP 403"}));
}

TEST(DownloadHistory, ReadsEachEntryOnItsOwn) {
  // Regression: one unreadable entry made the whole history unreadable, and the next save erased
  // every entry the user had.
  const std::string good = write_video_item_json(video("aaaaaaaaaaa"));
  const std::string other = write_video_item_json(video("bbbbbbbbbbb"));
  // Text that is not one JSON array gives nothing. Inside an array, a bad entry costs only itself:
  // in the row with three entries the middle one lacks its format, and "a" and "b" remain. A key
  // given twice drops the entry instead of letting either value win.
  const struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> formats;  // of the entries restored, in order
  } cases[] = {
      {"not JSON", "[{", {}},
      {"not an array", "{\"video\":" + good + "}", {}},
      {"text after the array", "[] x", {}},
      {"an entry without its format between two good ones",
       "[{\"video\":" + good + ",\"format\":\"a\",\"path\":\"/p\",\"error\":null},{\"video\":" + good +
           ",\"path\":\"/p\"},{\"video\":" + other + ",\"format\":\"b\",\"path\":null,\"error\":\"e\"}]",
       {"a", "b"}},
      {"a key given twice", "[{\"video\":" + good + ",\"format\":\"a\",\"format\":\"b\"}]", {}},
      {"a wrong type",
       "[{\"video\":" + good + ",\"format\":1080},{\"video\":" + good + ",\"format\":\"c\",\"path\":7}]",
       {}},
      {"a video the item reader refuses and one without video",
       "[{\"video\":{\"id\":\"x\"},\"format\":\"a\"},{\"format\":\"b\",\"path\":\"/p\"}]",
       {}},
      {"an entry that is no object",
       "[1,null,\"s\",{\"video\":" + good + ",\"format\":\"ok\",\"path\":\"/p\"}]",
       {"ok"}},
      {"unknown keys are skipped", "[{\"added\":5,\"video\":" + good + ",\"format\":\"a\",\"path\":\"/p\"}]", {"a"}},
      {"the array form needs all four", "[[" + good + ",\"a\",\"/p\",null],[" + good + ",\"b\",\"/p\"]]", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> formats;
    // The formats serve as names for the entries, so the comparison shows which were kept and in
    // what order.
    for (const SavedDownload& s : read_download_history(c.text)) formats.push_back(s.format);
    EXPECT_EQ(formats, c.formats);
  }
}

// No state is stored, so it is worked out again from the path. A path means Done even beside an
// error; without one the entry is Failed, with an empty result if there is no error text. A
// missing key counts like null, as the third entry shows.
TEST(DownloadHistory, PathAndErrorDecideDoneOrFailed) {
  const std::string v = write_video_item_json(video("aaaaaaaaaaa"));
  DownloadList list;
  list.restore(read_download_history("[{\"video\":" + v + ",\"format\":\"a\",\"path\":\"/p\",\"error\":\"e\"}," +
                                     "{\"video\":" + v + ",\"format\":\"b\",\"path\":null,\"error\":null}," +
                                     "{\"video\":" + v + ",\"format\":\"c\"}]"));
  const auto entries = list.snapshot();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].state, Done);
  EXPECT_EQ(entries[0].result, "/p");
  EXPECT_EQ(entries[1].state, Failed);
  EXPECT_EQ(entries[1].result, "");
  EXPECT_EQ(entries[2].state, Failed);
  // Restored entries are finished, so their progress is full although the history does not hold
  // it.
  for (const Download& d : entries) EXPECT_EQ(d.progress, 1.0f);
}

TEST(DownloadHistory, SurvivesARestartInTheStoreWithIdsFromOne) {
  test::TempDir dir;
  ManualClock clock;
  auto store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  {
    // This list ends with the block, so that the second one can get its entries from the store
    // alone.
    DownloadList list;
    load_download_history(list, *store);  // no row: nothing
    EXPECT_TRUE(list.snapshot().empty());
    for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"}) {
      const uint64_t n = list.add(video(id), "best");
      list.start(n);
      list.finish(n, Done, std::string("/d/") + id);
    }
    list.add(video("ddddddddddd"), "best");  // still Queued when the program ends: not kept
    ASSERT_TRUE(save_download_history(list, *store).ok());
  }
  DownloadList list;
  load_download_history(list, *store);
  const auto entries = list.snapshot();
  ASSERT_EQ(entries.size(), 3u);
  // The history holds no ids; restoring numbers the entries from 1 in their stored order.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(entries[i].id, i + 1);
  EXPECT_EQ(entries[2].result, "/d/ccccccccccc");
  // New ids go on after the restored ones. Starting again at 1 would give two entries the same id,
  // and find or cancel could reach the wrong one. The 4 is free because the Queued entry that had
  // it was not saved.
  EXPECT_EQ(list.add(video("eeeeeeeeeee"), "best"), 4u);
  EXPECT_EQ(list.snapshot().back().video.id, "eeeeeeeeeee");
}

}  // namespace
}  // namespace kelvarin
