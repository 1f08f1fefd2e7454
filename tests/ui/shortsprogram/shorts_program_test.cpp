// The Shorts page in the real program's window against the fake web host (WatchProgramFixture.h),
// with the recorded Shorts sequence and watch-next answers and a vertical ffmpeg-made clip: the
// Shorts tab plays the first Short through the stream proxy, a wheel turn and the Down key step to
// the next ones, the comments panel opens with the recorded comments; a Shorts link handed over by
// a later start opens the page at that Short; and a regular video that ends on the watch page after
// the user left the tab mid-Short stays where it is.
#include "WatchProgramFixture.h"

#include "ui/pages/shorts/ShortsPage.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::read_fixture;

// The vertical clip of a Short: 180x320, 10 s, longer than a busy machine takes from a Short's
// load to the test seeing it move.
const test::ShortClip& vertical_clip() {
  static const test::ShortClip clip = test::make_clip("testsrc2=size=180x320:rate=25", 180, 320, 10);
  return clip;
}

// The recorded sequence: the seedless start's Short, then the ten of the sequence's first batch.
const char* kFirst = "-wpLMDjkkzo";
const char* kSecond = "FkYZX48J1aM";
const char* kThird = "Tp11alSU26A";

class ShortsProgram : public test::WatchProgramFixture {
 protected:
  ShortsProgram() : WatchProgramFixture(vertical_clip()) {
    through_stream_proxy = true;
    server.on("POST", "/youtubei/v1/reel/reel_item_watch", [](const FakeRequest&) {
      return FakeResponse{200, read_fixture("innertube/reel/reel-item-watch-web-shorts-start-2023-04-28.json")};
    });
    // The first batch, then a batch that ends the sequence.
    server.on("POST", "/youtubei/v1/reel/reel_watch_sequence", [this](const FakeRequest&) {
      if (sequence_batches++ > 0) return FakeResponse{200, "{}"};
      return FakeResponse{200, read_fixture("innertube/reel/reel-watch-sequence-web-2023-04-28.json")};
    });
    EXPECT_TRUE(test::set_settings(services->settings(), R"({"shorts_autoadvance": true, "ryd": false})"));
  }

  shorts::ShortsPage* shorts_page() {
    return session ? qobject_cast<shorts::ShortsPage*>(
                         page_object(session->context().part<ui::AppShell>().navigation().page()))
                   : nullptr;
  }
  shorts::ShortsPage* shown_shorts_page() {
    shorts::ShortsPage* page = nullptr;
    EXPECT_TRUE(h.run_until([&] { return (page = shorts_page()) != nullptr; }));
    return page;
  }
  // The page plays this Short: it is current there and the Player draws it, moving on.
  bool shows(shorts::ShortsPage* page, const std::string& id) {
    return h.run_until([&] { return page->videoId().toStdString() == id; }, 20s) && plays(id);
  }
  void key_down() {
    QTest::keyClick(&window(), Qt::Key_Down);
    h.process();
  }
  // Past the page's cooldown between steps, in real time.
  void pause() {
    h.run_until([] { return false; }, 400ms);
  }
  // The Short shown stays the one shown until the test steps on: paused, it cannot end and
  // advance by itself while the test looks at it.
  void hold() {
    if (!player().paused()) player().toggle_pause();
    ASSERT_TRUE(h.run_until([&] { return player().paused(); }));
  }

  // The sidebar's Shorts entry; the page once it plays the sequence's first Short.
  shorts::ShortsPage* open_shorts_tab() {
    if (!h.run_until([&] { return item("s-shorts") || item("r-shorts"); })) return nullptr;
    click(item("s-shorts") ? "s-shorts" : "r-shorts");
    shorts::ShortsPage* page = shown_shorts_page();
    if (!page || !shows(page, kFirst)) {
      ADD_FAILURE() << "the Shorts tab plays nothing: " << player().error().value_or("no error");
      return nullptr;
    }
    return page;
  }

  int sequence_batches = 0;
};

TEST_F(ShortsProgram, TheShortsTabPlaysStepsAndShowsComments) {
  start();
  shorts::ShortsPage* page = open_shorts_tab();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->count(), 11);
  // Through the stream proxy: the engine opened the proxy's loopback addresses, not the origin's.
  ASSERT_TRUE(player().engine());
  const std::string path = player().engine_text("path").value_or("");
  EXPECT_NE(path.find("http://127.0.0.1:"), std::string::npos) << path;
  EXPECT_EQ(path.find(media.origin()), std::string::npos) << path;
  // The Player plays it from the start, looping off for auto-advance, as a Short without a queue.
  EXPECT_TRUE(player().video()->is_short);
  EXPECT_FALSE(player().loop_video());
  EXPECT_TRUE(player().queue().empty());
  hold();
  // The next Short's details and streams were asked for while this one plays.
  ASSERT_TRUE(h.run_until([&] { return requests_with("/youtubei/v1/next", kSecond) >= 1; }));
  ASSERT_TRUE(h.run_until([&] { return requests_with("/youtubei/v1/player", kSecond) >= 1; }));
  screenshot("shorts-program");

  // A wheel notch down over the video, then the Down key: the next Shorts.
  pause();
  wheel_down("sh-frame");
  ASSERT_TRUE(shows(page, kSecond)) << player().error().value_or("no error");
  hold();
  pause();
  key_down();
  ASSERT_TRUE(shows(page, kThird)) << player().error().value_or("no error");
  hold();

  // Its comments: the recorded page behind the token of its details.
  click("sh-comments");
  ASSERT_TRUE(h.run_until([&] { return page->comments()->status() == 2; }, 20s)) << page->comments()->status();
  ASSERT_TRUE(h.run_until([&] { return page->comments()->model()->rowCount() > 0; }));
  const QString first_row =
      page->comments()->model()->data(page->comments()->model()->index(0), 0x0101).toMap()["id"].toString();
  ASSERT_TRUE(h.run_until([&] { return item("sct-" + first_row) != nullptr; })) << first_row.toStdString();
  screenshot("shorts-program-comments");
}

TEST_F(ShortsProgram, AShortsLinkOpensThePageAtThatShort) {
  start();
  hand_over("https://www.youtube.com/shorts/dfhC1RLt4SI");
  shorts::ShortsPage* page = shown_shorts_page();
  ASSERT_TRUE(page);
  ASSERT_TRUE(shows(page, "dfhC1RLt4SI")) << player().error().value_or("no error");
  EXPECT_EQ(page->index(), 0);
  // The sequence starts from it and follows it.
  ASSERT_TRUE(h.run_until([&] { return page->count() > 1; }));
  EXPECT_EQ(page->model().items().front().id, "dfhC1RLt4SI");

  // Its history row has what its details say (regression: no title, no channel, a "?" avatar).
  ASSERT_TRUE(h.run_until([&] { return page->model().details_loaded("dfhC1RLt4SI"); }));
  const WatchNext* details = page->model().details("dfhC1RLt4SI");
  ASSERT_TRUE(details);
  std::optional<HistoryEntry> row;
  ASSERT_TRUE(h.run_until([&] {
    auto rows = services->store().list_history("", 10);
    row.reset();
    if (rows)
      for (HistoryEntry& e : *rows)
        if (e.video.id == "dfhC1RLt4SI") row = e;
    return row && !row->video.title.empty();
  }));
  EXPECT_EQ(row->video.title, details->title);
  EXPECT_EQ(row->video.channel_name, details->channel_name);
  EXPECT_EQ(row->video.channel_avatar, details->channel_avatar);
  EXPECT_FALSE(details->channel_name.empty());
}

// Regression: the end of a regular video on the watch page made the Player jump to a Short of a
// Shorts page left in the back stack, and that video looped with the Shorts' loop flag.
TEST_F(ShortsProgram, ARegularVideoEndingAfterLeavingTheTabMidShortStaysPut) {
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"shorts_autoadvance": false, "loop_video": false})"));
  start();
  shorts::ShortsPage* page = open_shorts_tab();
  ASSERT_TRUE(page);
  EXPECT_TRUE(player().loop_video());
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"shorts_autoadvance": true})"));

  // A regular video opens on the watch page, as a card's click opens it.
  session->context().part<ui::AppShell>().navigation().navigate(
      route::Watch{"ud9d5cMDP_0", std::nullopt, std::nullopt});
  ASSERT_TRUE(page_of("ud9d5cMDP_0"));
  ASSERT_TRUE(plays("ud9d5cMDP_0")) << player().error().value_or("no error");
  EXPECT_FALSE(player().loop_video());
  // The clip ends: the Player stays on it, ended.
  player().seek(player().duration() - 0.5);
  ASSERT_TRUE(h.run_until([&] { return player().ended(); }, 30s));
  h.run_until([] { return false; }, 1500ms);
  EXPECT_EQ(player().video()->id, "ud9d5cMDP_0");
  EXPECT_TRUE(player().ended());
}

}  // namespace
}  // namespace kelvarin::ui
