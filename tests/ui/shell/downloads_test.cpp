/*
 * Feeds hand-built download entries to plain functions and compares the values the interface would
 * draw from them: the button's badge and fill, the rows of the pop-over, their status text and
 * their actions. The entries come from a helper, so no download runs. The button's values take two
 * steps, the list being summed up first and the summary then turned into what is drawn. The last
 * test stands apart: it changes the environment of the process to steer which folder an empty
 * setting resolves to.
 */
#include "FakeDownloads.h"

#include "downloads/DownloadFolder.h"
#include "platform/Platform.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::shell {
namespace {

// Queued and running entries count as active; done, failed and cancelled ones enter neither the
// count nor the mean. With 0, 0.5 and a finished 1 the fill is (0 + 0.5) / 2 = 0.25, where
// counting the finished one would give 0.5. The result is then held between 0.04 and 1, but stays
// 0 when nothing is active.
TEST(DownloadsButton, CountsActiveDownloadsAndFillsAtLeastFourPercent) {
  struct Case {
    const char* what;
    std::vector<DownloadEntry> list;
    bool active;
    size_t count;
    double fill;
  };
  using S = DownloadState;
  const Case cases[] = {
      {"no downloads", {}, false, 0, 0},
      {"only finished ones", {download(1, S::Done), download(2, S::Failed), download(3, S::Cancelled)}, false, 0, 0},
      {"one at 1 %", {download(1, S::Running, 0.01)}, true, 1, 0.04},
      {"one at 100 %", {download(1, S::Running, 1.0)}, true, 1, 1.0},
      {"a progress above one is capped", {download(1, S::Running, 3.0)}, true, 1, 1.0},
      {"the mean of queued and running",
       {download(1, S::Queued, 0), download(2, S::Running, 0.5), download(3, S::Done, 1)},
       true,
       2,
       0.25},
      {"a progress that is no number counts as none", {download(1, S::Running, std::nan(""))}, true, 1, 0.04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto b = downloads_button(download_queue_summary(c.list));
    EXPECT_EQ(b.active, c.active);
    EXPECT_EQ(b.count, c.count);
    EXPECT_DOUBLE_EQ(b.fill, c.fill);
    // The key carries the count, so it changes whenever the number does: two active entries give
    // "dl-badge-2". With none active it is empty.
    EXPECT_EQ(b.badge_key, c.active ? "dl-badge-" + std::to_string(c.count) : "");
  }
}

TEST(DownloadsModel, ListsTheFiftyNewestAndOffersClearingForAnyFinishedEntry) {
  std::vector<DownloadEntry> list;
  list.push_back(download(1, DownloadState::Done));  // the oldest, not shown
  // Ids are appended in rising order, so finding 60 at the front below proves that the result is
  // turned round, newest first. Fifty entries down from 60 end at 11.
  for (uint64_t id = 2; id <= 60; ++id) list.push_back(download(id, DownloadState::Running, 0.5));
  const auto shown = popover_entries(list);
  ASSERT_EQ(shown.size(), 50u);
  EXPECT_EQ(shown.front().id, 60u);
  EXPECT_EQ(shown.back().id, 11u);
  EXPECT_TRUE(any_finished(list));  // counted over the whole list
  // Entry 1 was the sole finished one; the 59 left are all running, so the answer must flip.
  list.erase(list.begin());
  EXPECT_FALSE(any_finished(list));
  EXPECT_TRUE(popover_entries({}).empty());
}

TEST(DownloadsModel, StatusLinesByState) {
  struct Case {
    const char* what;
    DownloadEntry d;
    // Matters for a finished entry, where no value means that the file is gone. It is passed in,
    // so the test needs no file on disk.
    std::optional<uint64_t> size;
    std::string text;
    bool failed;
    bool bar;
  };
  using S = DownloadState;
  DownloadEntry failed = download(4, S::Failed);
  failed.result = "HTTP 403";
  // The percentage comes from the progress number and is rounded: 0.455 gives "46%" although the
  // log line says 45.5%. From the log line comes just the part after the first "at", trimmed and
  // ending before a second "at"; without one the percentage stands alone. Sizes use decimal units,
  // so 12,345,678 bytes read "12.3 MB".
  const Case cases[] = {
      {"queued", download(1, S::Queued), {}, "Waiting…", false, true},
      {"running without an \"at\"",
       download(2, S::Running, 0.45, {}, "[download] 45.0% of 10MiB"),
       {},
       "45%",
       false,
       true},
      {"running with a rate",
       download(2, S::Running, 0.455, {}, "[download]  45.5% of 10.00MiB at  2.31MiB/s ETA 00:05"),
       {},
       "46%, 2.31MiB/s ETA 00:05",
       false,
       true},
      {"up to the next \"at\"", download(2, S::Running, 0.1, {}, "x at 1MiB/s at y"), {}, "10%, 1MiB/s", false, true},
      {"done", download(3, S::Done), 12'345'678, "12.3 MB, 1080", false, false},
      {"done but the file is gone", download(3, S::Done), std::nullopt, "File missing", false, false},
      {"failed",
       failed,
       {},
       "Failed: YouTube blocked the download. Try again later or turn on \"Use IPv4 only\" in Settings.",
       true,
       false},
      {"cancelled", download(5, S::Cancelled), {}, "Cancelled", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto line = download_status_line(c.d, c.size);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.failed, c.failed);
    EXPECT_EQ(line.progress_bar, c.bar);
  }
}

// A row has its own lower limit of 0.02, not the button's 0.04, and the same cap of 1.
TEST(DownloadsModel, RowFillLabelAndButtons) {
  EXPECT_DOUBLE_EQ(row_progress_fill(0), 0.02);
  EXPECT_DOUBLE_EQ(row_progress_fill(0.5), 0.5);
  EXPECT_DOUBLE_EQ(row_progress_fill(1.7), 1.0);

  DownloadEntry untitled = download(9, DownloadState::Queued);
  untitled.title.clear();
  EXPECT_EQ(download_label(untitled), "vid9");

  using A = DownloadAction;
  EXPECT_EQ(download_actions(DownloadState::Queued), std::vector<A>{A::Cancel});
  EXPECT_EQ(download_actions(DownloadState::Running), std::vector<A>{A::Cancel});
  // The vectors are compared in order, so this also fixes the sequence of the actions. Those that
  // need a file are offered for a finished download alone.
  EXPECT_EQ(download_actions(DownloadState::Done), (std::vector<A>{A::ShowInFolder, A::DeleteFile, A::Remove}));
  EXPECT_EQ(download_actions(DownloadState::Failed), std::vector<A>{A::Remove});
  EXPECT_EQ(download_actions(DownloadState::Cancelled), std::vector<A>{A::Remove});
  EXPECT_EQ(download_action_prefix(A::ShowInFolder), "dlp-f-");
  EXPECT_EQ(download_action_icon(A::DeleteFile), "trash-2");
}

// Regression: "Open folder" opened the download_dir setting, which is empty until a folder is chosen.
TEST(DownloadFolder, AnEmptySettingMeansTheDownloadsFolder) {
  test::TempDir home;
  const char* old_home = std::getenv("HOME");
  // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved_home = old_home ? old_home : "";
  ::setenv("HOME", home.path().c_str(), 1);
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_config = old_config ? old_config : "";
  ::unsetenv("XDG_CONFIG_HOME");

  auto empty = effective_download_dir("");
  ASSERT_TRUE(empty.ok()) << empty.error().to_string();
  EXPECT_EQ(*empty, home.path() / "Downloads");
  // A chosen folder comes back as given, without "Downloads" added to it.
  auto chosen = effective_download_dir((home.path() / "Videos").string());
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(*chosen, home.path() / "Videos");

  ::setenv("HOME", saved_home.c_str(), 1);
  // Set again only if it existed before; an empty value would differ from the unset state the test
  // found.
  if (old_config) ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

}  // namespace
}  // namespace kelvarin::shell
