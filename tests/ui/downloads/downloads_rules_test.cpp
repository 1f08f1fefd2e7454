// The downloads page's rules without a window: each state's line, colour, progress and buttons, the
// newest first order, "Clear list", the folder and engine line, and which rows changed.
#include "ui/pages/downloads/DownloadsRules.h"

#include <gtest/gtest.h>

namespace kelvarin::ui::downloads {
namespace {

using enum DownloadState;

// The revision is set to the id, so entries with different ids never share a revision. Title,
// channel and format are fixed, which lets one subtitle check serve every state.
Download entry(uint64_t id, DownloadState state, float progress = 0, std::string status = {}, std::string result = {}) {
  Download d;
  d.id = id;
  d.revision = id;
  d.video.id = "abcdefghijk";
  d.video.title = "Clip";
  d.video.channel_name = "Tester";
  d.format = "720";
  d.state = state;
  d.progress = progress;
  d.status = std::move(status);
  d.result = std::move(result);
  return d;
}

// Flattens each button to "name:label", or to the bare name when the label is empty, so a single
// vector comparison covers names, labels and order: "dlo-5:Open" has a label, "dlf-5" has none.
std::vector<std::string> names(const std::vector<RowButton>& buttons) {
  std::vector<std::string> out;
  for (const RowButton& b : buttons) out.push_back(b.name + (b.label.empty() ? "" : ":" + std::string(b.label)));
  return out;
}

// The cases also pin the edges: progress 1.7 fills to 1 and -0.5 to 0, a running entry with an
// empty status reads "Starting…", and a raw "HTTP 403" is replaced by a sentence the user can act
// on. The failed entry keeps its 0.3 fill although its bar is hidden.
TEST(DownloadsRules, EachStateHasItsLineColourAndButtons) {
  const struct Case {
    Download d;
    std::string line;
    LineColour colour;
    bool bar;
    double fill;
    std::vector<std::string> buttons;
  } cases[] = {
      {entry(1, Queued), "Queued", LineColour::Secondary, true, 0, {"dlc-1:Cancel"}},
      {entry(2, Running, 0.4f), "Starting\xE2\x80\xA6", LineColour::Secondary, true, 0.4, {"dlc-2:Cancel"}},
      {entry(3, Running, 1.7f, "45%, 2MiB/s, 00:12 left"),
       "45%, 2MiB/s, 00:12 left",
       LineColour::Secondary,
       true,
       1,
       {"dlc-3:Cancel"}},
      {entry(4, Running, -0.5f, "x"), "x", LineColour::Secondary, true, 0, {"dlc-4:Cancel"}},
      {entry(5, Done, 1, "", "/d/Clip [abcdefghijk].mp4"),
       "Saved to /d/Clip [abcdefghijk].mp4",
       LineColour::Saved,
       false,
       1,
       {"dlo-5:Open", "dlf-5", "dld-5", "dlr-5"}},
      {entry(6, Failed, 0.3f, "", "HTTP 403"),
       "Failed: YouTube blocked the download. Try again later or turn on \"Use IPv4 only\" in Settings.",
       LineColour::Failure,
       false,
       0.3,
       {"dly-6:Retry", "dlr-6"}},
      {entry(7, Cancelled), "Cancelled", LineColour::Muted, false, 0, {"dlr-7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const DownloadRow r = download_row(c.d);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.colour, c.colour);
    EXPECT_EQ(r.progress_bar, c.bar);
    // Progress is a float and fill a double: 0.4f widens to about 0.400000006, so an exact
    // comparison with 0.4 would fail.
    EXPECT_NEAR(r.fill, c.fill, 1e-6);
    EXPECT_EQ(names(r.buttons), c.buttons);
    EXPECT_EQ(r.subtitle, "Tester, format 720");
  }
}

TEST(DownloadsRules, NewestFirstAndClearListForFinishedOnes) {
  const std::vector<Download> list = {entry(1, Done, 1, "", "/a"), entry(2, Queued), entry(3, Running)};
  const auto rows = download_rows(list);
  // ASSERT stops the test here on a wrong size, before rows[0] and rows[2] could read past the
  // end.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 3u);
  EXPECT_EQ(rows[2].id, 1u);
  // One finished entry is enough, even with others still queued or running.
  EXPECT_TRUE(shows_clear(list));
  EXPECT_FALSE(shows_clear({entry(2, Queued), entry(3, Running)}));
  EXPECT_FALSE(shows_clear({}));
}

TEST(DownloadsRules, TheSavingLineNamesFolderAndEngine) {
  EXPECT_EQ(saving_line("/home/u/Downloads", true),
            "Saving to /home/u/Downloads. Engine yt-dlp (all qualities, SponsorBlock chapters)");
  EXPECT_EQ(saving_line("/d", false),
            "Saving to /d. Engine built-in (combined 360p/720p or audio only). Install yt-dlp for more");
  // The engine flag has three states: nullopt means the answer is not known yet, which must not
  // read as "built-in".
  EXPECT_EQ(saving_line("/d", std::nullopt), "Saving to /d. Engine Checking\xE2\x80\xA6");
}

TEST(DownloadsRules, OnlyChangedRowsAreRedrawn) {
  // Sets just id and revision, the two fields these cases vary; everything else stays at its
  // default and equal.
  auto rows = [](std::vector<std::pair<uint64_t, uint64_t>> id_rev) {
    std::vector<DownloadRow> out;
    for (auto [id, rev] : id_rev) {
      DownloadRow r;
      r.id = id;
      r.revision = rev;
      out.push_back(r);
    }
    return out;
  };
  const auto shown = rows({{3, 30}, {2, 20}, {1, 10}});
  const struct Case {
    const char* what;
    std::vector<DownloadRow> next;
    RowsChange::Kind kind;
    size_t prepended;
    // Indexes count in the new list, after any prepended rows: with 4 on top, the changed download
    // 2 is at index 2, though it was at index 1 before.
    std::vector<size_t> changed;
  } cases[] = {
      {"nothing moved", rows({{3, 30}, {2, 20}, {1, 10}}), RowsChange::None, 0, {}},
      {"two progressed", rows({{3, 31}, {2, 20}, {1, 12}}), RowsChange::Update, 0, {0, 2}},
      {"a new download on top", rows({{4, 40}, {3, 30}, {2, 21}, {1, 10}}), RowsChange::Prepend, 1, {2}},
      {"one removed", rows({{3, 30}, {1, 10}}), RowsChange::Reset, 0, {}},
      {"cleared and a new one", rows({{4, 40}, {3, 30}, {2, 20}}), RowsChange::Reset, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shown list goes first. The last case has three rows like the shown list, but ids 4, 3, 2
    // against 3, 2, 1: the new row on top does not make it a Prepend, because row 1 is gone from
    // the end.
    const RowsChange change = rows_change(shown, c.next);
    EXPECT_EQ(change.kind, c.kind);
    EXPECT_EQ(change.prepended, c.prepended);
    EXPECT_EQ(change.changed, c.changed);
  }
}

}  // namespace
}  // namespace kelvarin::ui::downloads
