// The desktop upkeep: one worker, the newest shortcut request wins, and the stamp in a real store
// names what was applied.
#include "app/Upkeep.h"

#include "ScopedEnv.h"
#include "TempDir.h"
#include "core/Clock.h"
#include "core/Version.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvarin::app {
namespace {

namespace fs = std::filesystem;

ShortcutRequest request_for(const fs::path& exe, uint32_t preset, int id) {
  return {exe, preset, {id, fmt::format("kelvarin-{:06x}", preset), fmt::format("<svg fill='#{:06x}'/>", preset)}};
}

TEST(Upkeep, StampNamesPathPresetVersionAndModificationTime) {
  EXPECT_EQ(shortcut_stamp("C:\\Apps\\kelvarin.exe", 0x00BFA5, "0.7.3-alpha", 1'700'000'000),
            "C:\\Apps\\kelvarin.exe|00bfa5|0.7.3-alpha|1700000000");
  EXPECT_EQ(shortcut_stamp("/k", 0xFF0033, "v", 0), "/k|ff0033|v|0");
}

// Two accent changes while the first run is still busy: only the newest waits, and the stamp that
// ends up stored is the one of the preset applied last.
TEST(Upkeep, NewestShortcutRequestReplacesAWaitingOne) {
  test::TempDir dir;
  const fs::path exe = dir.write("kelvarin", "x");
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::vector<int> applied;
  std::optional<std::string> stamp;
  UpkeepActions actions;
  actions.register_scheme = [](const fs::path&) { return Status(); };
  actions.update_icons = [&](const fs::path&, const platform::ShortcutIcon& icon) {
    std::unique_lock lock(m);
    applied.push_back(icon.resource_id);
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    return Status();
  };
  actions.read_stamp = [&] {
    std::lock_guard lock(m);
    return stamp;
  };
  actions.write_stamp = [&](const std::string& s) {
    std::lock_guard lock(m);
    stamp = s;
  };
  Upkeep upkeep(actions);
  upkeep.update_shortcuts(request_for(exe, 0xFF0033, 101));
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return !applied.empty(); });
  }
  upkeep.update_shortcuts(request_for(exe, 0xF0307E, 102));
  upkeep.update_shortcuts(request_for(exe, 0x00BFA5, 105));
  {
    std::lock_guard lock(m);
    release = true;
    cv.notify_all();
  }
  upkeep.wait_idle();
  EXPECT_EQ(applied, (std::vector<int>{101, 105}));
  ASSERT_TRUE(stamp);
  EXPECT_NE(stamp->find("|00bfa5|"), std::string::npos) << *stamp;
}

// Regression: the program folds the store's log into its file after the window's session ends.
// A shortcut job still running then wrote its stamp afterwards, so the log was left non-empty.
// Ending the upkeep now lets the running job finish first and drops the jobs that wait.
TEST(Upkeep, EndingLetsTheRunningJobWriteItsStampFirstAndDropsWaitingOnes) {
  test::TempDir dir;
  const fs::path exe = dir.write("kelvarin", "x");
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, ending = false;
  std::vector<std::string> events;
  UpkeepActions actions;
  actions.register_scheme = [&](const fs::path&) {
    std::lock_guard lock(m);
    events.push_back("scheme");
    return Status();
  };
  actions.update_icons = [&](const fs::path&, const platform::ShortcutIcon&) {
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return ending; });
    lock.unlock();
    // Widens the window in which an end that does not wait would already have returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Status();
  };
  actions.read_stamp = [] { return std::optional<std::string>(); };
  actions.write_stamp = [&](const std::string&) {
    std::lock_guard lock(m);
    events.push_back("stamp");
  };
  auto upkeep = std::make_unique<Upkeep>(actions);
  upkeep->update_shortcuts(request_for(exe, 0xFF0033, 101));
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  upkeep->register_scheme(exe);  // waits behind the running job
  {
    std::lock_guard lock(m);
    ending = true;
    cv.notify_all();
  }
  upkeep.reset();
  std::lock_guard lock(m);
  events.push_back("ended");
  EXPECT_EQ(events, (std::vector<std::string>{"stamp", "ended"}));
}

class RealUpkeep : public ::testing::Test {
 protected:
  test::TempDir home;
  test::ScopedEnv h{"HOME", home.path().string()};
  test::ScopedEnv d{"XDG_DATA_HOME", std::nullopt};
  test::ScopedEnv c{"XDG_CONFIG_HOME", std::nullopt};
  ManualClock clock;
  std::unique_ptr<Store> store = std::move(Store::open(home / "kelvarin.db", clock).value());
  fs::path exe = home.write("bin/kelvarin", "x");
  fs::path launcher = home / ".local/share/applications/kelvarin.desktop";
};

TEST_F(RealUpkeep, ShortcutsRunOnlyWhenTheStampDiffers) {
  Upkeep upkeep(platform_upkeep_actions(*store));
  upkeep.register_scheme(exe);
  upkeep.update_shortcuts(request_for(exe, 0xFF0033, 101));
  upkeep.wait_idle();
  auto stamp = store->kv_get("shortcut_icon");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(*stamp, shortcut_stamp(exe.string(), 0xFF0033, kAppVersion, *platform::file_mtime_unix(exe)));
  EXPECT_NE(test::read_text(launcher).find("\nIcon=kelvarin-ff0033\n"), std::string::npos);

  // The same preset again: nothing is written (the launcher is not even replaced).
  const auto before = fs::last_write_time(launcher);
  fs::last_write_time(launcher, before - std::chrono::hours(1));
  upkeep.update_shortcuts(request_for(exe, 0xFF0033, 101));
  upkeep.wait_idle();
  EXPECT_EQ(fs::last_write_time(launcher), before - std::chrono::hours(1));

  // Another preset: the launcher's icon follows and the stamp names it.
  upkeep.update_shortcuts(request_for(exe, 0x2BA640, 106));
  upkeep.wait_idle();
  EXPECT_NE(test::read_text(launcher).find("\nIcon=kelvarin-2ba640\n"), std::string::npos);
  EXPECT_NE(store->kv_get("shortcut_icon")->find("|2ba640|"), std::string::npos);
}

TEST_F(RealUpkeep, FailedRunKeepsTheOldStampAndIsTriedAgain) {
  EXPECT_TRUE(store->kv_set("shortcut_icon", "old"));
  auto actions = platform_upkeep_actions(*store);
  int calls = 0;
  actions.update_icons = [&](const fs::path&, const platform::ShortcutIcon&) {
    ++calls;
    return Status(Error("PowerShell exited with 1"));
  };
  Upkeep upkeep(actions);
  for (int i = 0; i < 2; ++i) {
    upkeep.update_shortcuts(request_for(exe, 0xFF0033, 101));
    upkeep.wait_idle();
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(store->kv_get("shortcut_icon"), "old");
}

}  // namespace
}  // namespace kelvarin::app
