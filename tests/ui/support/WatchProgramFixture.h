#pragma once
// The real program's window (the interface session the program starts, with its real Player, libmpv,
// stream resolver and stream proxy) against a fake web host on 127.0.0.1: the recorded watch-next,
// comments and live-chat answers, and player answers whose streams are a short ffmpeg-made clip
// (3 s, picture and sound apart) served with byte ranges by a local origin. Links come in through
// the program's own hand-off listener, sent by later starts of the built program.

#include "UiHarness.h"

#include "ClipAnswer.h"
#include "FakeServer.h"
#include "Fixtures.h"
#include "Media.h"
#include "ProgramRun.h"
#include "SettingsKeys.h"
#include "TempDir.h"
#include "TestUpstream.h"
#include "api/innertube/Comments.h"
#include "api/innertube/WatchNext.h"
#include "app/AppServices.h"
#include "app/SingleInstance.h"
#include "core/Endpoints.h"
#include "core/Worker.h"
#include "model/JsonView.h"
#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "store/History.h"
#include "store/Store.h"
#include "ui/app/PageObject.h"
#include "ui/pages/watch/WatchPage.h"
#include "ui/player/PlayerEntity.h"
#include "ui/shell/AppShell.h"
#include "ui/startup/Startup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace kelvarin::test {

// The clip's picture alone and its sound alone, as a video platform serves adaptive streams.
struct ShortClip {
  std::string video;  // H.264
  std::string audio;  // AAC
  int width = 0, height = 0;
};

inline std::string read_file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A clip made by ffmpeg from a lavfi source of the given size ("testsrc=size=320x240:rate=25").
inline ShortClip make_clip(const std::string& source, int width, int height, int seconds) {
  TempDir dir;
  auto video = dir / "video.mp4";
  auto audio = dir / "audio.m4a";
  const std::string length = std::to_string(seconds);
  run_ffmpeg({"-f", "lavfi", "-i", source, "-t", length, "-an", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
              "-pix_fmt", "yuv420p", "-movflags", "+faststart", video.string()});
  run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440", "-t", length, "-c:a", "aac", "-movflags", "+faststart",
              audio.string()});
  return ShortClip{read_file_bytes(video), read_file_bytes(audio), width, height};
}

// 320x240, 25 fps, 3 s.
inline const ShortClip& short_clip() {
  static const ShortClip clip = make_clip("testsrc=size=320x240:rate=25", 320, 240, 3);
  return clip;
}

// 320x240, 25 fps, 60 s: for a test whose steps must all happen while one video plays, which on a
// busy machine take longer than the short clip lasts.
inline const ShortClip& long_clip() {
  static const ShortClip clip = make_clip("testsrc=size=320x240:rate=25", 320, 240, 60);
  return clip;
}

// Switches off playing the next related video at a video's end; the outcome of the settings' save.
Status turn_off_autoplay(SettingsHolder& settings);

class WatchProgramFixture : public ::testing::Test {
 protected:
  // Every video plays `clip`.
  explicit WatchProgramFixture(const ShortClip& clip = short_clip())
      : m_clip(clip), media([&clip](const UpstreamRequest& r) {
          std::string path = r.target.substr(0, r.target.find('?'));
          if (path == "/video.mp4") return TestUpstream::serve_bytes(r, clip.video, "video/mp4");
          if (path == "/audio.m4a") return TestUpstream::serve_bytes(r, clip.audio, "audio/mp4");
          return TestUpstream::status_only(404, "Not Found");
        }) {
    std::filesystem::create_directories(data_dir());
    // The first comments page of the recorded video page.
    auto video = JsonDocument::parse(read_fixture("innertube/next/next-video-chapters-2024-11.json"));
    EXPECT_TRUE(video.ok());
    if (video) {
      auto token = read_watch_next("ud9d5cMDP_0", video->root()).comments_continuation;
      EXPECT_TRUE(token);
      if (token) answer_token(*token, read_fixture("innertube/comments/comments-top-pinned-2026-01.json"));
      // And its next page.
      auto first = JsonDocument::parse(read_fixture("innertube/comments/comments-top-pinned-2026-01.json"));
      if (auto next = first ? read_comments_page(first->root()).continuation : std::nullopt)
        answer_token(*next, read_fixture("innertube/comments/comments-legacy-renderer-2024-03-26.json"));
    }
    server.on("POST", "/youtubei/v1/next", [this](const FakeRequest& r) { return next_answer(r); });
    server.on("POST", "/youtubei/v1/player", [this](const FakeRequest& r) {
      nlohmann::json answer = player_answer(nlohmann::json::parse(r.body).value("videoId", ""));
      if (spoil_player_answer) spoil_player_answer(answer);
      return FakeResponse{200, answer.dump()};
    });
    server.on("POST", "/youtubei/v1/visitor_id", FakeResponse{200, "{}"});
    server.fallback([](const FakeRequest&) { return FakeResponse{404, "{}"}; });
    // The end of a video stays the end: no related video opens by itself.
    EXPECT_TRUE(turn_off_autoplay(services->settings()));
  }
  ~WatchProgramFixture() override {
    if (session) h.run_until([&] { return !session->context().part<ui::PlayerEntity>().loading(); });
    session.reset();
    // A job of the session still running (a page's load, a lookup) posts to the harness's executor,
    // which goes with this test: the next test of the process would meet its freed memory.
    (void)wait_for_thread_worker_jobs(std::chrono::seconds(30));
    EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
  }

  // The window of the program, listening for later starts like the program's first start.
  void start(std::string link = {}) {
    ui::InterfaceStart s;
    s.link = std::move(link);
    s.hand_off = app::become_primary(data_dir());
    ASSERT_TRUE(s.hand_off);
    auto started = ui::InterfaceSession::start(h.engine(), h.kit(), *services, std::move(s), nullptr);
    ASSERT_TRUE(started.ok()) << (started.ok() ? "" : started.error().to_string());
    session = std::move(started).value();
    ASSERT_TRUE(h.run_until([&] { return session->window()->isExposed(); }));
    session->window()->resize(1400, 900);
  }
  // A later start of the built program with the link: it hands the link over and ends.
  void hand_over(const std::string& link) {
    EXPECT_EQ(second_start(dir, {link}, {{"KELVARIN_ENDPOINTS", server.origin()}}), 0);
  }

  std::filesystem::path data_dir() const { return dir / "data"; }
  ui::watch::WatchPage* watch_page() {
    if (!session) return nullptr;
    ui::AppShell& shell = session->context().part<ui::AppShell>();
    return qobject_cast<ui::watch::WatchPage*>(ui::page_object(shell.navigation().page()));
  }
  // The watch page of this video once the shell shows it.
  ui::watch::WatchPage* page_of(const std::string& video_id) {
    ui::watch::WatchPage* page = nullptr;
    EXPECT_TRUE(h.run_until([&] {
      page = watch_page();
      return page && page->video_id() == video_id;
    })) << video_id;
    return page && page->video_id() == video_id ? page : nullptr;
  }
  player::Player& player() { return session->context().part<ui::PlayerEntity>().player(); }
  // The player has drawn a picture of this video and its position has moved on since: forward,
  // round to the start of a loop, or to the end. A short clip can be over before a busy machine
  // lets the test look, and its end is as sure a sign that it played as a moving position.
  bool plays(const std::string& video_id) {
    double first = -1;
    return h.run_until(
        [&] {
          const player::Player& p = player();
          if (!p.video() || p.video()->id != video_id || !p.frame() || p.loading()) return false;
          if (p.ended()) return true;
          if (first < 0) first = p.position();
          return p.position() > first + 0.5 || p.position() < first - 0.5;
        },
        std::chrono::seconds(60));
  }

  QQuickWindow& window() { return *session->window(); }
  // Keys reach the window the user works in: on an X server once it is the active one, which there
  // no window manager makes it and which under load can take the server a while.
  void make_active() {
    window().requestActivate();
    ASSERT_TRUE(h.run_until([&] { return window().isActive(); }, std::chrono::seconds(60)));
  }
  QQuickItem* item(const QString& name) { return find_drawn(h, window(), name, Find::Visible); }
  QString text_of(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("text").toString() : QString();
  }
  // Whether a visible item at or below the named one shows exactly this text.
  bool shows_text(const QString& name, const QString& text) {
    QQuickItem* i = item(name);
    return i && find_shown_text(i, text);
  }
  void click(const QString& name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name.toStdString();
    QTest::mouseClick(&window(), Qt::LeftButton, {}, i->mapToScene({i->width() / 2, i->height() / 2}).toPoint());
    h.process();
  }
  // One notch of the mouse wheel down over the item.
  void wheel_down(const QString& name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name.toStdString();
    const QPointF p = i->mapToScene({i->width() / 2, std::min(i->height() / 2, 400.0)});
    QWheelEvent e(p, window().mapToGlobal(p), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window(), &e);
    h.process();
  }
  // The window's next frame drawn: what a click or a look then meets is laid out where it is shown.
  void drawn() {
    h.process();
    (void)grab_window(window());
    h.process();
  }
  void screenshot(const std::string& name) {
    h.process();
    save_screenshot(window(), name);
  }

  // An answer to a continuation token of a comments or replies page, given by the test once it
  // knows the token from an earlier answer.
  void answer_token(const std::string& token, std::string body) {
    std::lock_guard lock(m_mutex);
    m_pages[token] = std::move(body);
  }
  size_t requests_with(const std::string& path, const std::string& token) {
    size_t n = 0;
    for (const auto& r : server.requests_to(path)) n += r.body.find(token) != std::string::npos;
    return n;
  }

  // Watch-next: the recorded page of a video, of a mix (with a playlist) or of a live stream; a
  // continuation token is a comments page the test named (the video page's first one from the start).
  FakeResponse next_answer(const FakeRequest& r) {
    auto body = nlohmann::json::parse(r.body);
    FakeResponse response{200, {}, "application/json; charset=UTF-8"};
    if (body.contains("continuation")) {
      std::string token = body.value("continuation", "");
      std::lock_guard lock(m_mutex);
      auto it = m_pages.find(token);
      response.body = it != m_pages.end() ? it->second : "{}";  // other tokens: an empty last page
      return response;
    }
    if (body.contains("playlistId")) response.body = read_fixture("innertube/next/next-mix-2026-01.json");
    else if (body.value("videoId", "") == "X4VbdwhkE10")
      response.body = read_fixture("innertube/next/next-live-2026-06.json");
    else response.body = read_fixture("innertube/next/next-video-chapters-2024-11.json");
    if (spoil_next_answer) {
      auto answer = nlohmann::json::parse(response.body);
      spoil_next_answer(answer);
      response.body = answer.dump();
    }
    return response;
  }

  nlohmann::json player_answer(const std::string& id) {
    return clip_player_answer(id, {media.origin(), m_clip.video.size(), m_clip.audio.size(), m_clip.width,
                                   m_clip.height, through_stream_proxy});
  }

  // Change every player answer and every watch-next page before they are sent (set before start()).
  std::function<void(nlohmann::json&)> spoil_player_answer;
  std::function<void(nlohmann::json&)> spoil_next_answer;
  const ShortClip& m_clip;
  // Streams are served through the program's stream proxy (else the engine opens them directly).
  bool through_stream_proxy = false;
  TestUpstream media;
  FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  TempDir dir;
  ManualClock clock;
  // The program's services in the data folder: the Player's progress saves go to its store and are
  // written before it closes.
  std::unique_ptr<app::AppServices> services = start_app_services(data_dir(), clock);
  Store* store = &services->store();
  UiHarness h;
  std::unique_ptr<ui::InterfaceSession> session;

 private:
  std::mutex m_mutex;
  std::map<std::string, std::string> m_pages;
};

}  // namespace kelvarin::test
