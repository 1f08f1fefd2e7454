// The real program's window (see WatchProgramFixture.h) used as a viewer uses it, by the keyboard,
// the mouse and links handed over by later starts: Tab walks the shell and Home with the focus ring
// and Enter opens a card; the part watched shows on that card after a restart, and the settings file
// never holds the test switch's origin; with the host unreachable the pages say so in one sentence,
// and the player's Retry loads the page again once the host is back; the picture-in-picture window
// opened and closed leaves the page's player at its own size.
#include "WatchProgramFixture.h"

#include "DeadPort.h"
#include "ui/cards/CardItem.h"
#include "ui/pages/home/HomePage.h"
#include "ui/player/PipWindow.h"

#include <QTest>

#include <fstream>
#include <optional>

namespace kelvarin::ui {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::read_fixture;

const char* const kNoConnection = "Couldn't reach YouTube. Check your connection.";

class EverydayProgram : public test::WatchProgramFixture {
 protected:
  explicit EverydayProgram(const test::ShortClip& clip = test::short_clip()) : WatchProgramFixture(clip) {
    // Every browse (the Home feed's categories) gets the recorded web Home feed.
    server.on("POST", "/youtubei/v1/browse", [](const FakeRequest&) {
      return FakeResponse{200, read_fixture("innertube/browse/home-web-2023-04-06.json")};
    });
  }

  HomePage* home_page() {
    return session ? qobject_cast<HomePage*>(page_object(session->context().part<ui::AppShell>().navigation().page()))
                   : nullptr;
  }
  // The ids of the video cards Home lists, in its order.
  std::vector<std::string> home_video_ids() {
    std::vector<std::string> out;
    HomePage* home = home_page();
    if (!home) return out;
    for (int r = 0; r < home->rows()->rowCount(); ++r)
      for (const auto& v : home->rows()->row(r).value("items").toList())
        if (const VideoItem* video = v.value<CardItem>().video()) out.push_back(video->id);
    return out;
  }
  // The control holding the keyboard focus: the one around the key focus in it, or a text field.
  QQuickItem* focused() {
    QQuickItem* f = window().activeFocusItem();
    return f && f->objectName().isEmpty() ? f->parentItem() : f;
  }
  std::string press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(&window(), key, mods);
    h.process();
    QQuickItem* f = focused();
    return f ? f->objectName().toStdString() : std::string();
  }
  std::string settings_file() { return test::read_file_bytes(data_dir() / "settings.json"); }
};

TEST_F(EverydayProgram, ARestartKeepsTheWatchedPartsAndTheKeyboardWalksTheWindowAndOpensACard) {
  // The video every watch page lists first among its related ones.
  auto recorded = JsonDocument::parse(read_fixture("innertube/next/next-video-chapters-2024-11.json"));
  ASSERT_TRUE(recorded);
  std::string next_id;
  for (const Item& i : read_watch_next("ud9d5cMDP_0", recorded->root()).related)
    if (const auto* v = std::get_if<VideoItem>(&i); v && !v->is_short && !v->is_live && next_id.empty())
      next_id = v->id;
  ASSERT_FALSE(next_id.empty());

  // An earlier run: the built program, with the test switch, plays that video for a while and ends.
  // (libmpv's sound output through SDL keeps a few small blocks to the end, as in this process.)
  const auto suppressions = dir / "leaks.supp";
  std::ofstream(suppressions) << "leak:libSDL2\n";
  {
    RunningProgram earlier(
        dir, {}, {{"KELVARIN_ENDPOINTS", server.origin()}, {"LSAN_OPTIONS", "suppressions=" + suppressions.string()}});
    ASSERT_TRUE(earlier.shows("ms  first frame\n")) << earlier.err();
    hand_over("https://www.youtube.com/watch?v=" + next_id);
    ASSERT_TRUE(h.run_until(
        [&] {
          const auto watched = store->history_progress(next_id);
          return watched && watched->progress > 0.5;
        },
        std::chrono::seconds(60)))
        << earlier.err();
    EXPECT_EQ(earlier.end_by(SIGTERM), 0) << earlier.err();
  }
  std::filesystem::remove(data_dir() / "instance");
  // Nothing of the switch was saved.
  const std::string file = settings_file();
  EXPECT_NE(file.find(R"("sponsorblock_server": "https://sponsor.ajay.app")"), std::string::npos) << file;
  EXPECT_EQ(file.find(server.origin()), std::string::npos) << file;

  // This run: Tab walks the bar, the sidebar and Home in reading order, each control with the ring.
  start();
  ASSERT_TRUE(h.run_until([&] { return !home_video_ids().empty(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(h.run_until([&] { return item(QString::fromStdString("vc-" + home_video_ids().front())); }));
  std::vector<std::string> walked;
  for (int i = 0; i < 60 && (walked.empty() || !walked.back().starts_with("vc-")); ++i) {
    walked.push_back(press(Qt::Key_Tab));
    if (walked.back() != "search-input") {  // a field has its caret
      EXPECT_TRUE(test::shown_focus_ring(window())) << walked.back();
    }
  }
  ASSERT_GE(walked.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(walked.begin(), walked.begin() + 5),
            (std::vector<std::string>{"menu", "back", "refresh", "logo", "search-input"}));
  auto at = [&](const std::string& name) { return std::find(walked.begin(), walked.end(), name) - walked.begin(); };
  EXPECT_LT(at("s-home"), at("chip-all"));  // the sidebar before the page
  EXPECT_LT(at("chip-all"), at("chip-recent"));
  const std::string id = home_video_ids().front();
  ASSERT_EQ(walked.back(), "vc-" + id);  // the first card after the chips
  screenshot("everyday-program-keyboard");

  // Enter opens the focused card's video; its up-next card of the video watched in the earlier run
  // shows the part watched.
  press(Qt::Key_Return);
  ASSERT_TRUE(page_of(id));
  const QString next_card = QString::fromStdString("cr-" + next_id);
  QQuickItem* card = nullptr;
  ASSERT_TRUE(h.run_until([&] { return (card = item(next_card)) != nullptr; }, std::chrono::seconds(30)));
  QQuickItem* watched = test::find_item(card, "watched", test::Find::Visible);
  ASSERT_TRUE(watched) << "no watched bar on the card after the restart";
  EXPECT_GT(watched->property("fraction").toDouble(), 0.0);
  screenshot("everyday-program-watched-after-restart");
}

TEST_F(EverydayProgram, AnUnreachableHostReadsAsNoConnectionAndRetryLoadsThePageOnceItIsBack) {
  test::DeadPort nowhere;
  std::optional<ScopedEndpoints> down(std::in_place, endpoints_at(nowhere.origin()));
  start();
  ASSERT_TRUE(h.run_until([&] { return item("home-error") != nullptr; }, std::chrono::seconds(60)));
  EXPECT_TRUE(shows_text("home-error", kNoConnection));
  screenshot("everyday-program-home-unreachable");

  const std::string id = "ud9d5cMDP_0";
  hand_over("https://www.youtube.com/watch?v=" + id);
  watch::WatchPage* page = page_of(id);
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return item("w-error") && item("retry"); }, std::chrono::seconds(60)));
  EXPECT_TRUE(text_of("w-error").endsWith(kNoConnection)) << text_of("w-error").toStdString();
  EXPECT_FALSE(text_of("w-error").contains("http")) << text_of("w-error").toStdString();
  EXPECT_FALSE(text_of("player-error-text").contains("http://")) << text_of("player-error-text").toStdString();
  screenshot("everyday-program-watch-unreachable");

  // The host is back: the player's Retry plays the video and loads the page's details too.
  down.reset();
  click("retry");
  ASSERT_TRUE(plays(id));
  ASSERT_TRUE(h.run_until([&] { return item("w-title") != nullptr && item("w-error") == nullptr; }));
  EXPECT_FALSE(text_of("w-title").isEmpty());
  screenshot("everyday-program-watch-back");
}

// A clip larger than the page's player, so the size the player renders at shows in its frames.
const test::ShortClip& hd_clip() {
  static const test::ShortClip clip = test::make_clip("testsrc=size=1280x720:rate=25", 1280, 720, 8);
  return clip;
}

class EverydayProgramHd : public EverydayProgram {
 protected:
  EverydayProgramHd() : EverydayProgram(hd_clip()) {}
};

TEST_F(EverydayProgramHd, PictureInPictureOpenedAndClosedLeavesThePagePlayerSharp) {
  const std::string id = "ud9d5cMDP_0";
  start("https://www.youtube.com/watch?v=" + id);
  ASSERT_TRUE(page_of(id));
  ASSERT_TRUE(plays(id));
  player().toggle_pause();
  auto frame_width = [&] {
    h.process();
    const auto frame = player().frame();
    return frame ? frame->width : 0u;
  };
  // The page's player renders at its own size, larger than the small window's.
  unsigned page_width = 0;
  ASSERT_TRUE(h.run_until([&] { return (page_width = frame_width()) > 480; })) << frame_width();

  click("c-pip");
  QQuickWindow* pip = session->context().part<ui::PipWindows>().window();
  ASSERT_TRUE(pip);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pip));
  ASSERT_TRUE(h.run_until([&] { return item("pip-placeholder") != nullptr; }));
  ASSERT_TRUE(h.run_until([&] { return frame_width() == static_cast<unsigned>(pip->width()); })) << frame_width();
  screenshot("everyday-program-pip-open");

  session->context().part<ui::PipWindows>().close();
  ASSERT_TRUE(h.run_until([&] { return item("player-video") != nullptr && item("pip-placeholder") == nullptr; }));
  EXPECT_TRUE(h.run_until([&] { return frame_width() == page_width; })) << frame_width() << " " << page_width;
  screenshot("everyday-program-pip-closed");
}

}  // namespace
}  // namespace kelvarin::ui
