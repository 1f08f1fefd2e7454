// Two real processes of the built program, offscreen, over one temporary data folder: a later start
// hands its link to the running one and ends; the running one refuses bad requests and stays usable;
// a record left by a dead process makes a new primary; neither another user's flood of connections
// nor a link too long to hand over makes a later start open a second window; SIGTERM and SIGINT
// end the program as closing its window does; a full disk at start, or a data folder it cannot use,
// is said in a window of its own, and the database is left as it was.
#include "DeadPort.h"
#include "EndedProcess.h"
#include "ForeignFlood.h"
#include "ProgramRun.h"
#include "TempDir.h"
#include "app/SingleInstance.h"
#include "core/Clock.h"
#include "model/Items.h"
#include "platform/Platform.h"
#include "platform/Socket.h"
#include "store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

app::InstanceRecord instance_record(const test::TempDir& dir) {
  auto text = platform::read_file(dir / "data/instance");
  auto record = app::parse_instance_record(text ? *text : "");
  EXPECT_TRUE(record);
  return record.value_or(app::InstanceRecord{});
}

// Sends raw bytes to the primary; what it answered before it closed the connection (nothing when
// it kept the connection open for 10 s).
std::optional<std::string> raw_request(uint16_t port, const std::function<void(platform::TcpSocket&)>& send) {
  auto socket = platform::TcpSocket::connect_ipv4("127.0.0.1", port, 2s);
  EXPECT_TRUE(socket.ok());
  if (!socket) return std::nullopt;
  send(*socket);
  std::string got;
  char buf[256];
  const auto until = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    auto n = socket->recv_some(buf, sizeof buf, until);
    if (!n && std::chrono::steady_clock::now() >= until) return std::nullopt;
    if (!n || *n == 0) return got;
    got.append(buf, *n);
  }
}

TEST(Program, LaterStartsHandTheirLinksToTheRunningInstance) {
  test::TempDir dir;
  RunningProgram primary(dir);
  ASSERT_TRUE(primary.shows("ms  first frame\n")) << primary.err();
  EXPECT_EQ(instance_record(dir).pid, primary.pid());

  EXPECT_EQ(second_start(dir, {"kelvarin://watch?v=dQw4w9WgXcQ"}), 0);
  EXPECT_TRUE(primary.shows("ms  hand-off kelvarin://watch?v=dQw4w9WgXcQ\n")) << primary.err();
  EXPECT_EQ(second_start(dir, {"https://www.youtube.com/watch?v=jNQXAC9IVRw&t=42", "ignored"}), 0);
  EXPECT_TRUE(primary.shows("ms  hand-off https://www.youtube.com/watch?v=jNQXAC9IVRw&t=42\n")) << primary.err();
  EXPECT_EQ(second_start(dir, {}), 0);
  EXPECT_TRUE(primary.shows("ms  hand-off \n")) << primary.err();

  // Refused without an answer: a wrong token, a line of 1 MiB. A client that trickles its line is
  // dropped at its deadline, and later starts are served meanwhile and after.
  const auto record = instance_record(dir);
  std::string wrong = record.token;
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(raw_request(record.port, [&](auto& s) { (void)s.send_all("KELVARIN " + wrong + " kelvarin:x\n"); }),
            std::string());
  EXPECT_EQ(raw_request(record.port, [&](auto& s) { (void)s.send_all("KELVARIN " + std::string(1 << 20, 'x')); }),
            std::string());
  std::atomic<bool> trickled{false};
  std::thread trickler([&] {
    auto answer = raw_request(record.port, [&](auto& s) {
      const std::string line = "KELVARIN " + record.token + " kelvarin:slow";
      for (char c : line) {
        if (!s.send_all(std::string_view(&c, 1))) return;
        std::this_thread::sleep_for(100ms);
      }
    });
    EXPECT_EQ(answer, std::string());
    trickled = true;
  });
  EXPECT_EQ(second_start(dir, {"kelvarin://search?q=beside"}), 0);
  trickler.join();
  EXPECT_TRUE(trickled);
  EXPECT_EQ(second_start(dir, {"kelvarin://search?q=after"}), 0);
  EXPECT_TRUE(primary.shows("ms  hand-off kelvarin://search?q=after\n")) << primary.err();
  const std::string err = primary.err();
  EXPECT_EQ(err.find("kelvarin:x"), std::string::npos);
  EXPECT_EQ(err.find("kelvarin:slow"), std::string::npos);

  // A relaunch becomes a primary beside the running one, and later starts reach the newer one.
  RunningProgram relaunched(dir, {}, {{"KELVARIN_RELAUNCHED", "1"}});
  ASSERT_TRUE(relaunched.shows("ms  first frame\n")) << relaunched.err();
  EXPECT_EQ(instance_record(dir).pid, relaunched.pid());
  EXPECT_EQ(second_start(dir, {"kelvarin://search?q=newest"}), 0);
  EXPECT_TRUE(relaunched.shows("ms  hand-off kelvarin://search?q=newest\n")) << relaunched.err();
}

TEST(Program, RecordOfADeadProcessMakesTheNewStartPrimary) {
  test::TempDir dir;
  // A port that would accept a connection, recorded under a process that has ended.
  auto listener = platform::TcpListener::bind_ipv4("127.0.0.1");
  ASSERT_TRUE(listener.ok());
  const uint32_t dead = test::ended_process_id();
  ASSERT_NE(dead, 0u);
  ASSERT_TRUE(platform::create_private_dir(dir / "data").ok());
  ASSERT_TRUE(platform::write_file_atomic(dir / "data/instance",
                                          app::format_instance_record((*listener)->port(), dead, "token"))
                  .ok());

  RunningProgram primary(dir, {"kelvarin://watch?v=dQw4w9WgXcQ"});
  ASSERT_TRUE(primary.shows("ms  first frame\n")) << primary.err();
  EXPECT_EQ(instance_record(dir).pid, primary.pid());
  auto waiting = platform::wait_readable(std::vector<intptr_t>{(*listener)->native()}, 0ms);
  ASSERT_TRUE(waiting.ok());
  EXPECT_FALSE((*waiting)[0]) << "the new start tried the dead instance's port";
}

// Regression: a link over 8 KiB, or 300 silent connections, made a normal later start open a
// second primary window, and the record it left made every later start do the same.
TEST(Program, ALongLinkOrAnotherUsersFloodOpensNoSecondWindow) {
  test::TempDir dir;
  RunningProgram primary(dir);
  ASSERT_TRUE(primary.shows("ms  first frame\n")) << primary.err();

  // Refused: the running window only comes to the front.
  EXPECT_EQ(second_start(dir, {"kelvarin://search?q=" + std::string(9000, 'x')}), 1);
  EXPECT_TRUE(primary.shows("ms  hand-off \n")) << primary.err();
  EXPECT_EQ(instance_record(dir).pid, primary.pid());

  test::ForeignFlood flood(instance_record(dir).port, 300);
  if (!flood.started()) GTEST_SKIP() << "needs root to connect as another user";
  EXPECT_EQ(second_start(dir, {"kelvarin://search?q=through"}), 0);
  EXPECT_TRUE(primary.shows("ms  hand-off kelvarin://search?q=through\n")) << primary.err();
  EXPECT_EQ(instance_record(dir).pid, primary.pid());
}

// Regression: SIGTERM (what logging out sends) ended the program at once, so kelvarin.db alone
// lacked the rows still in its write-ahead log. Both signals now close the window, and the log is
// folded into the database file.
TEST(Program, SigtermAndSigintEndItAsClosingTheWindowDoes) {
  test::DeadPort nowhere;
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    test::TempDir dir;
    // Opening a video writes its history row (the streams themselves fail, nothing answers).
    RunningProgram program(dir, {"https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
                           {{"KELVARIN_ENDPOINTS", nowhere.origin()}});
    ASSERT_TRUE(program.shows("ms  first frame\n")) << program.err();
    ASSERT_TRUE(program.shows("ms  route Watch(dQw4w9WgXcQ)\n")) << program.err();
    EXPECT_EQ(program.end_by(signal), 0) << program.err();
    std::error_code ec;
    EXPECT_EQ(fs::exists(dir / "data/kelvarin.db-wal", ec) ? fs::file_size(dir / "data/kelvarin.db-wal", ec) : 0, 0u);
    // The history row is in the database file itself.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "data/kelvarin.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM history WHERE video_id = 'dQw4w9WgXcQ'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
}

TEST(Program, SaysWhichSceneRendererItDrawsWithAndLeavesItToQtsOwnVariable) {
  const std::pair<Env, std::string> cases[] = {
      {{}, "scene renderer "},
      {{{"QT_QUICK_BACKEND", "software"}}, "scene renderer as QT_QUICK_BACKEND=software chooses"},
  };
  for (const auto& [env, said] : cases) {
    SCOPED_TRACE(said);
    test::TempDir dir;
    RunningProgram program(dir, {}, env);
    ASSERT_TRUE(program.shows("ms  first frame\n")) << program.err();
    EXPECT_NE(program.err().find(said), std::string::npos) << program.err();
    EXPECT_EQ(program.end_by(SIGTERM), 0) << program.err();
  }
}

// The database's check is left until after opening: a file damaged in its middle opens unchecked,
// the window shows, and the check (run once the first frame is out, or by a write before that) finds
// the damage and rebuilds the file as a check at once did: the rows on both sides of the damage are
// kept, the damaged file is set aside, and the program goes on with the rebuilt one.
TEST(Program, ADamagedDatabaseIsRebuiltAfterOpeningUnchecked) {
  test::TempDir dir;
  fs::create_directories(dir / "data");
  const fs::path db = dir / "data/kelvarin.db";
  constexpr int kRows = 3000;
  {
    ManualClock clock;
    auto store = Store::open(db, clock);
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE((*store)
                    ->batch([](StoreBatch& b) -> Status {
                      for (int i = 0; i < kRows; ++i) {
                        VideoItem v;
                        v.id = fmt::format("v{:010}", i);
                        v.title = fmt::format("Video {} {}", i, std::string(200, 'x'));
                        KEL_TRY_STATUS(b.record_history(v));
                      }
                      return Status();
                    })
                    .ok());
  }  // closed: the file alone holds the rows
  std::vector<int64_t> leaves;
  {
    auto c = sqlite::Connection::open(db);
    ASSERT_TRUE(c.ok());
    auto st = c->prepare_once("SELECT pageno FROM dbstat WHERE name='history' AND pagetype='leaf' ORDER BY pageno");
    ASSERT_TRUE(st.ok());
    while (st->step().value_or(false)) {
      int64_t page = 0;
      if (st->read(0, page)) leaves.push_back(page);
    }
  }
  ASSERT_GT(leaves.size(), 50u);
  {
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(4096, 'Z');
    for (size_t i = 0; i < 5; ++i) {
      f.seekp((leaves[leaves.size() / 2 + i] - 1) * 4096);
      f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ASSERT_TRUE(f.good());
  }

  RunningProgram program(dir);
  ASSERT_TRUE(program.shows("ms  first frame\n")) << program.err();
  ASSERT_TRUE(program.shows("kelvarin: the damaged database was kept as")) << program.err();
  const std::string err = program.err();
  // Opened unchecked: the services were ready before any check had run.
  EXPECT_LT(err.find("ms  store\n"), err.find("kelvarin: the database failed its check, rebuilding it")) << err;
  EXPECT_EQ(program.end_by(SIGTERM), 0) << program.err();

  int damaged_copies = 0;
  for (const auto& entry : fs::directory_iterator(dir / "data")) {
    const std::string name = entry.path().filename().string();
    const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
    damaged_copies += name.starts_with("kelvarin.db.damaged-") && !companion;
  }
  EXPECT_EQ(damaged_copies, 1);
  auto c = sqlite::Connection::open(db);
  ASSERT_TRUE(c.ok());
  auto text = [&](const std::string& sql) {
    auto st = c->prepare_once(sql);
    std::string out;
    if (st && st->step().value_or(false)) (void)st->read(0, out);
    return out;
  };
  EXPECT_EQ(text("PRAGMA quick_check"), "ok");
  EXPECT_EQ(text("SELECT video_id FROM history WHERE video_id='v0000000000'"), "v0000000000") << "before the damage";
  EXPECT_EQ(text(fmt::format("SELECT video_id FROM history WHERE video_id='v{:010}'", kRows - 1)),
            fmt::format("v{:010}", kRows - 1))
      << "after the damage";
  EXPECT_EQ(text("SELECT name FROM playlists WHERE id=1"), "Watch later");
}

// Regression: with the disk full at start, a healthy database was reported damaged, a rebuild was
// tried and the program ended without a word. The program runs in a mount namespace of its own with
// its data folder on a full tmpfs (root only: skipped elsewhere); once its window has said why, it
// is asked to end as logging out would.
TEST(Program, AFullDiskAtStartIsSaidAndTheDatabaseKept) {
  if (::geteuid() != 0 || !platform::find_program_on_path("unshare")) GTEST_SKIP() << "needs root and unshare";
  test::TempDir dir;
  {
    ManualClock clock;
    auto store = Store::open(dir / "kelvarin.db", clock);
    ASSERT_TRUE(store.ok());
    VideoItem v;
    v.id = "aaaaaaaaaaa";
    v.title = "Kept";
    ASSERT_TRUE((*store)->record_history(v));
  }  // closed: the file alone holds the row
  fs::create_directories(dir / "full");
  const std::string script =
      "mount -t tmpfs -o size=2m tmpfs \"$FULL\" && mkdir -m 700 \"$FULL/data\" &&"
      " cp \"$SOURCE\" \"$FULL/data/kelvarin.db\" && { dd if=/dev/zero of=\"$FULL/fill\" bs=4k 2>/dev/null; true; } &&"
      " { KELVARIN_DATA_DIR=\"$FULL/data\" \"$PROGRAM\" 2> \"$ERR\" & p=$!;"
      "   until grep -q 'start failure shown' \"$ERR\" || ! kill -0 $p 2>/dev/null; do sleep 0.05; done;"
      "   kill -TERM $p 2>/dev/null; wait $p; echo \"exit $?\"; cat \"$ERR\" >&2; } ;"
      " cmp -s \"$SOURCE\" \"$FULL/data/kelvarin.db\" && echo \"database unchanged\"; ls \"$FULL/data\"";
  platform::SpawnOptions opts;
  opts.program = "unshare";
  opts.args = {"--mount", "sh", "-c", script};
  opts.env = program_env(dir, {{"FULL", (dir / "full").string()},
                               {"SOURCE", (dir / "kelvarin.db").string()},
                               {"PROGRAM", KELVARIN_PROGRAM},
                               {"ERR", (dir / "err").string()}});
  auto run = platform::run_process(opts, std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error().to_string();
  EXPECT_NE(run->out.find("exit 1\n"), std::string::npos) << run->out << run->err;
  EXPECT_NE(run->err.find("disk is full"), std::string::npos) << run->err;
  EXPECT_NE(run->err.find("ms  start failure shown\n"), std::string::npos) << run->err;
  EXPECT_EQ(run->err.find("rebuild"), std::string::npos) << run->err;
  EXPECT_NE(run->out.find("database unchanged\n"), std::string::npos) << run->out;
  EXPECT_EQ(run->out.find("damaged"), std::string::npos) << run->out;  // no damaged copy beside it
  EXPECT_EQ(run->err.find("first frame"), std::string::npos) << "the program opened a window on a full disk";
}

// Regression: a data folder the program cannot use was said on the error stream only, so a start
// from the desktop showed nothing at all. Its path names a file here, which no one can write into,
// root included. The window says why; asked to end (as logging out does), the program ends with 1.
TEST(Program, ADataFolderItCannotUseIsSaidInAWindowBeforeItEnds) {
  test::TempDir dir;
  ASSERT_TRUE(platform::write_file_atomic(dir / "data", "not a folder").ok());
  RunningProgram program(dir);
  ASSERT_TRUE(program.shows("ms  start failure shown\n")) << program.err();
  EXPECT_EQ(program.end_by(SIGTERM), 1) << program.err();
  EXPECT_NE(program.err().find("kelvarin.db"), std::string::npos) << program.err();
  EXPECT_EQ(program.err().find("first frame"), std::string::npos) << program.err();
}

}  // namespace
}  // namespace kelvarin
