#include "store/History.h"

#include "StoreTestSupport.h"

#include <optional>
#include <thread>

namespace kelvarin::test {
namespace {

class ProgressWriterTest : public StoreTest {
 protected:
  std::string progress_of(const std::string& id) {
    return one("SELECT progress, duration FROM history WHERE video_id='" + id + "'");
  }
};

TEST_F(ProgressWriterTest, SavesAreAppliedInTheOrderSent) {
  Store& s = open();
  EXPECT_TRUE(s.record_history(video("a")));
  EXPECT_TRUE(s.record_history(video("b")));
  // A waiting save gives up after its time-out (5 s by default), which a loaded machine can reach
  // with 400 saves before it: this one waits for them however long they take.
  HistoryProgressWriter writer(s, std::chrono::hours(1));
  for (int i = 1; i <= 200; ++i) {
    writer.save("a", i, 1000, false);
    writer.save("b", 1000 - i, 1000, false);
  }
  writer.save("a", 5000, 6000, true);  // returns once everything before it is written
  EXPECT_EQ(progress_of("a"), "5000.0|6000.0");
  EXPECT_EQ(progress_of("b"), "800.0|1000.0");
}

TEST_F(ProgressWriterTest, WaitingSaveGivesUpAfterItsTimeOutAndIsAppliedLater) {
  StoreOptions o = options();
  o.busy_timeout_ms = 30'000;  // the writer waits for the other connection rather than failing
  Store& s = open(o);
  EXPECT_TRUE(s.record_history(video("a")));
  EXPECT_TRUE(s.record_history(video("b")));
  std::optional<HistoryProgressWriter> writer(std::in_place, s, std::chrono::milliseconds(50));

  auto holder = raw();
  ASSERT_TRUE(holder.exec("BEGIN IMMEDIATE").ok());
  writer->save("a", 42, 100, true);  // cannot be written while the file is held: the time-out ends the wait
  {
    auto st = holder.prepare("SELECT progress FROM history WHERE video_id='a'");
    ASSERT_TRUE(st.ok() && *st->step());
    double p = -1;
    ASSERT_TRUE(st->read(0, p));
    EXPECT_EQ(p, 0.0);
  }
  ASSERT_TRUE(holder.exec("COMMIT").ok());
  // The update that timed out for its sender is still written, before the next one. A waiting save
  // may time out on a slow machine too, so the writer's end (which applies everything sent) is
  // what the check waits for.
  writer->save("b", 1, 2, true);
  writer.reset();
  EXPECT_EQ(progress_of("a"), "42.0|100.0");
  EXPECT_EQ(progress_of("b"), "1.0|2.0");
}

TEST_F(ProgressWriterTest, WithoutTheThreadSavesAreWrittenDirectly) {
  Store& s = open();
  EXPECT_TRUE(s.record_history(video("a")));
  EXPECT_TRUE(s.record_history(video("b")));
  {
    HistoryProgressWriter writer(s);
    writer.stop_thread();
    writer.save("a", 10, 20, true);
    EXPECT_EQ(progress_of("a"), "10.0|20.0") << "written on the caller's thread before save returned";
    writer.save("b", 30, 40, false);  // on a detached thread; the writer's end waits for it
  }
  EXPECT_EQ(progress_of("b"), "30.0|40.0");
}

TEST_F(ProgressWriterTest, HistorySwitchedOffWritesNothing) {
  Store& s = open();
  EXPECT_TRUE(s.record_history(video("a")));
  flags.history_enabled = false;
  HistoryProgressWriter writer(s);
  writer.save("a", 10, 20, true);
  EXPECT_EQ(progress_of("a"), "0.0|0.0");
}

TEST_F(ProgressWriterTest, TheSaverWritesTheStoreItIsHandedUntilItsLastCopyGoes) {
  Store& s = open();
  EXPECT_TRUE(s.record_history(video("a")));
  auto save = progress_saver(s);
  auto copy = save;
  save = nullptr;
  copy("a", 7, 8, true);
  EXPECT_EQ(progress_of("a"), "7.0|8.0");
  // Saves sent without waiting land before the last copy is gone.
  for (int i = 1; i <= 2000; ++i) copy("a", i, 4000, false);
  copy = nullptr;
  EXPECT_EQ(progress_of("a"), "2000.0|4000.0");
}

}  // namespace
}  // namespace kelvarin::test
