/*
 * Drives a SearchBox against a FakeSearchHost, which supplies the past searches and records what
 * the box asks of it: remote requests, opened routes, links to resolve and searches to remember.
 * Text goes in through the focus, change, submit and enter calls, and the result is read from the
 * box's rows or the host's records. No remote answer arrives by itself. A test takes the
 * generation stored with a recorded request and hands it back to store_remote_suggestions, so it
 * decides which answer comes and in what order.
 */
#include "ui/app/SearchBox.h"

#include "model/Unicode.h"
#include "ui/app/Links.h"

#include "Fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin::ui {
namespace {

using fakes::FakeSearchHost;

// Counts from 0: numbered("q", 3) gives q0, q1 and q2.
std::vector<std::string> numbered(const std::string& stem, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

TEST(SearchBox, EmptyFocusShowsTenPastSearchesAndAsksNothingRemote) {
  FakeSearchHost host;
  // Two more than an empty field shows, so q10 and q11 have to fall off the end.
  host.history = numbered("q", 12);
  SearchBox box(host);
  box.on_focus_gained("");
  EXPECT_TRUE(box.suggestions_open());
  EXPECT_EQ(box.merged_suggestions(), numbered("q", 10));
  EXPECT_TRUE(host.remote_requests.empty());
}

TEST(SearchBox, HistoryFirstEachTextOnceAtMostFourteenRows) {
  FakeSearchHost host;
  host.history = {"cat", "cat videos", "catalog", "cats", "category"};
  SearchBox box(host);
  box.on_text_changed("cat");
  // All five past searches begin with "cat", but typed text takes four at most, so "category" is
  // left out.
  EXPECT_EQ(box.history_suggestions().size(), 4u);
  ASSERT_EQ(host.remote_requests.size(), 1u);
  auto [text, generation] = host.remote_requests[0];
  std::vector<std::string> answer = {"cats", "cat videos", "Cat"};
  // Of these 23 answers "cats" and "cat videos" repeat history rows and drop out, while "Cat"
  // stays because case counts. Four history rows, "Cat" and "cat 0" to "cat 8" then fill the 14
  // rows.
  for (auto extra : numbered("cat ", 20)) answer.push_back(extra);
  box.store_remote_suggestions(answer, generation);
  auto rows = box.merged_suggestions();
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 6),
            (std::vector<std::string>{"cat", "cat videos", "catalog", "cats", "Cat", "cat 0"}));
  EXPECT_TRUE(box.is_history_row("cats"));
  EXPECT_FALSE(box.is_history_row("Cat"));
}

TEST(SearchBox, AnAnswerForAnOlderTextIsDropped) {
  FakeSearchHost host;
  SearchBox box(host);
  box.on_text_changed("ab");
  box.on_text_changed("abc");
  ASSERT_EQ(host.remote_requests.size(), 2u);
  // The newer request is answered first. The late answer to "ab" carries an older generation and
  // must not replace these rows.
  box.store_remote_suggestions({"abc def"}, host.remote_requests[1].second);
  box.store_remote_suggestions({"ab old"}, host.remote_requests[0].second);  // arrives last
  EXPECT_EQ(box.remote_suggestions(), std::vector<std::string>{"abc def"});
}

TEST(SearchBox, PastedLinksGetHistoryOnlyAndClearOlderRemoteRows) {
  FakeSearchHost host;
  host.history = {"https://youtu.be/x"};
  SearchBox box(host);
  box.on_text_changed("music");
  box.store_remote_suggestions({"music mix"}, host.remote_requests.back().second);
  // A link sends no request, so no answer will come to replace "music mix"; the text change itself
  // has to clear it.
  box.on_text_changed("https://youtu");
  EXPECT_EQ(host.remote_requests.size(), 1u);
  EXPECT_TRUE(box.remote_suggestions().empty());
  EXPECT_EQ(box.merged_suggestions(), std::vector<std::string>{"https://youtu.be/x"});
  box.on_text_changed("   ");  // only spaces: no remote request, but four history rows at most
  EXPECT_EQ(host.remote_requests.size(), 1u);
}

TEST(SearchBox, SubmittedTextsBecomeTheirPages) {
  // routes are pages opened at once, resolved are links passed to the host because they name no
  // channel id, and added are texts put into the past searches.
  struct Case {
    const char* text;
    std::vector<std::string> routes;
    std::vector<std::string> resolved;
    std::vector<std::string> added;
  };
  // "t=90s" gives a start of 90, but "1m30s" gives none, and "t=0" stays an explicit start of 0.
  // An empty "list=" counts as absent. Only the texts that end as a search are added to the
  // history.
  const Case cases[] = {
      {"  lo-fi beats  ", {"Search(lo-fi beats)"}, {}, {"lo-fi beats"}},
      {"   ", {}, {}, {}},
      {"https://youtu.be/dQw4w9WgXcQ?t=90s", {"Watch(dQw4w9WgXcQ start=90)"}, {}, {}},
      {"https://youtu.be/dQw4w9WgXcQ?t=1m30s", {"Watch(dQw4w9WgXcQ)"}, {}, {}},
      {"https://youtu.be/dQw4w9WgXcQ?t=0", {"Watch(dQw4w9WgXcQ start=0)"}, {}, {}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=", {"Watch(dQw4w9WgXcQ)"}, {}, {}},
      {"https://www.youtube.com/channel/UC1", {"Channel(UC1)"}, {}, {}},
      {"https://www.youtube.com/playlist?list=PL1", {"Playlist(PL1)"}, {}, {}},
      {"https://www.youtube.com/channel/../x", {}, {}, {}},  // recognised, but the id fails its check
      {"@SomeHandle", {}, {"https://www.youtube.com/@SomeHandle"}, {}},
      {"https://www.youtube.com/c/Custom", {}, {"https://www.youtube.com/c/Custom"}, {}},
      {"@x youtube.com/y", {}, {"https://www.youtube.com/@x youtube.com/y"}, {}},
      {"youtube.com", {"Search(youtube.com)"}, {}, {"youtube.com"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FakeSearchHost host;
    SearchBox box(host);
    // Opens the list first, so that the last check can tell a submit that closed it from a blank
    // one that left it open.
    box.on_focus_gained("");
    box.submit_search(c.text);
    EXPECT_EQ(host.routes, c.routes);
    EXPECT_EQ(host.resolved, c.resolved);
    EXPECT_EQ(host.added, c.added);
    // Any text that is not blank closes the list and is written back bare into the field.
    std::string bare(trim_unicode(c.text));
    EXPECT_EQ(host.field, bare);
    EXPECT_EQ(box.suggestions_open(), bare.empty());
  }
}

TEST(SearchBox, ArrowsWrapAndEnterSubmitsTheHighlightedRow) {
  FakeSearchHost host;
  host.history = {"alpha", "beta", "gamma"};
  SearchBox box(host);
  box.on_focus_gained("");
  // Nothing is highlighted yet, so one step down lands on row 0; a step up from there wraps to row
  // 2, the last of three.
  box.move_highlight(1);
  EXPECT_EQ(box.suggestion_highlight(), 0u);
  box.move_highlight(-1);
  EXPECT_EQ(box.suggestion_highlight(), 2u);
  box.move_highlight(1);
  EXPECT_EQ(box.suggestion_highlight(), 0u);
  box.move_highlight(-1);
  // The highlighted "gamma" wins over the text passed in, and submitting drops the highlight.
  box.on_enter("typed text");
  EXPECT_EQ(host.routes, std::vector<std::string>{"Search(gamma)"});
  EXPECT_FALSE(box.suggestion_highlight());

  FakeSearchHost empty_host;
  SearchBox empty(empty_host);
  empty.on_focus_gained("");
  // With no rows there is nothing to wrap to, so the highlight stays unset.
  empty.move_highlight(1);
  EXPECT_FALSE(empty.suggestion_highlight());
}

TEST(SearchBox, AHighlightPastTheShrunkListSubmitsNothing) {
  FakeSearchHost host;
  host.history = numbered("q", 6);
  SearchBox box(host);
  box.on_focus_gained("");
  for (int i = 0; i < 6; ++i) box.move_highlight(1);  // row 5
  host.history = numbered("q", 3);
  box.update_suggestions("");  // the list shrinks; the highlight stays
  // Row 5 no longer exists among three rows. Enter must neither read past the list nor fall back
  // to searching for "q".
  box.on_enter("q");
  EXPECT_TRUE(host.routes.empty());
}

TEST(SearchBox, RemovingAPastSearchRebuildsTheListWithoutSubmitting) {
  FakeSearchHost host;
  host.history = {"one", "two"};
  SearchBox box(host);
  box.on_focus_gained("");
  // A submit of "one" would open a search page and close the list, so the checks below look at
  // both.
  box.remove_history_row("one", "");
  EXPECT_EQ(box.merged_suggestions(), std::vector<std::string>{"two"});
  EXPECT_TRUE(host.routes.empty());
  EXPECT_TRUE(box.suggestions_open());
}

}  // namespace
}  // namespace kelvarin::ui
