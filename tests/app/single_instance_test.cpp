// The single-instance hand-off over real loopback sockets and a real instance file.
#include "app/SingleInstance.h"

#include "EndedProcess.h"
#include "ForeignFlood.h"
#include "RefusedFlushes.h"
#include "TempDir.h"
#include "platform/Platform.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace kelvarin::app {
namespace {

using namespace std::chrono_literals;
using platform::TcpSocket;

struct RecordCase {
  const char* text;
  bool valid;
  uint16_t port;
  std::optional<uint32_t> pid;
  const char* token;
};

TEST(InstanceRecord, FieldsAreReadByTheirRules) {
  const RecordCase cases[] = {
      {"", false, 0, {}, ""},
      {"   \n", false, 0, {}, ""},
      {"abc 12 tok", false, 0, {}, ""},
      {"65536 12 tok", false, 0, {}, ""},
      {"+ 12 tok", false, 0, {}, ""},
      {"-1 12 tok", false, 0, {}, ""},
      {"65535", true, 65535, {}, ""},
      {"+8080 12 tok", true, 8080, 12, "tok"},
      {"  8080\t\t12\n tok extra fields\n", true, 8080, 12, "tok"},
      {"8080 notapid tok", true, 8080, {}, "tok"},
      {"8080 4294967296 tok", true, 8080, {}, "tok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto record = parse_instance_record(c.text);
    ASSERT_EQ(record.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(record->port, c.port);
    EXPECT_EQ(record->pid, c.pid);
    EXPECT_EQ(record->token, c.token);
  }
  EXPECT_EQ(format_instance_record(8080, 12, "ab"), "8080 12 ab");
}

TEST(InstanceRequest, OnlyTheRightTokenBehindTheExactPrefixIsAccepted) {
  const std::string token(64, 'a');
  struct Case {
    std::string line;
    std::optional<std::string> link;
  } cases[] = {
      {"KELVARIN " + token + " https://youtu.be/x\n", "https://youtu.be/x"},
      {"KELVARIN " + token + " \n", ""},
      {"KELVARIN " + token + "\n", ""},
      {"KELVARIN " + token + " kelvarin:search a b  c \r\n", "kelvarin:search a b  c"},
      {"KELVARIN " + std::string(63, 'a') + "b link\n", std::nullopt},
      {"KELVARIN " + std::string(63, 'a') + " link\n", std::nullopt},
      {"KELVARIN " + token + "a link\n", std::nullopt},
      {"kelvarin " + token + " link\n", std::nullopt},
      {"KELVARIN  " + token + " link\n", std::nullopt},
      {token + " link\n", std::nullopt},
      {"KELVARIN " + token + " \xff\xfe\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(accept_request_line(c.line, token), c.link);
  }
}

TEST(InstanceRequest, LineFeedsInsideTheLinkBecomeSpaces) {
  EXPECT_EQ(hand_off_request("t", "a\nb\rc"), "KELVARIN t a b\rc\n");
  EXPECT_EQ(hand_off_request("t", ""), "KELVARIN t \n");
}

class InstanceHandOff : public ::testing::Test {
 protected:
  // The listener thread outlives the test; nothing may reach the executor after it.
  ~InstanceHandOff() override {
    if (queue) queue->close();
  }

  // The links the primary has received, drained by hand.
  std::vector<std::string> received() {
    executor.run_pending();
    return links;
  }

  void start_primary(ListenerLimits limits = {}) {
    queue = become_primary(dir.path(), limits);
    ASSERT_TRUE(queue);
    queue->attach(executor, [this](std::string link) { links.push_back(std::move(link)); });
  }

  InstanceRecord record() {
    auto text = platform::read_file(dir / "instance");
    EXPECT_TRUE(text.ok());
    auto parsed = parse_instance_record(text ? *text : "");
    EXPECT_TRUE(parsed);
    return parsed.value_or(InstanceRecord{});
  }

  TcpSocket connect() {
    auto socket = TcpSocket::connect_ipv4("127.0.0.1", record().port, 2s);
    EXPECT_TRUE(socket.ok());
    return socket ? std::move(socket).value() : TcpSocket();
  }

  // What the primary sent before it closed the connection; nothing when it kept it open for 10 s.
  static std::optional<std::string> read_to_close(TcpSocket& socket) {
    std::string got;
    char buf[256];
    auto until = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      auto n = socket.recv_some(buf, sizeof buf, until);
      if (!n && std::chrono::steady_clock::now() >= until) return std::nullopt;
      if (!n || *n == 0) return got;
      got.append(buf, *n);
    }
  }

  test::TempDir dir;
  ManualExecutor executor;
  std::shared_ptr<HandOffQueue> queue;
  std::vector<std::string> links;
};

TEST_F(InstanceHandOff, SecondStartHandsItsLinkToThePrimary) {
  start_primary();
  struct stat st {};
  ASSERT_EQ(::stat((dir / "instance").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto rec = record();
  EXPECT_EQ(rec.pid, platform::current_pid());
  EXPECT_EQ(rec.token.size(), 64u);
  EXPECT_EQ(rec.token.find_first_not_of("0123456789abcdef"), std::string::npos);

  // The interface takes each link before the next start comes.
  for (const char* link : {"kelvarin://watch?v=dQw4w9WgXcQ", "", "line\nfeeds"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(try_hand_off(dir.path(), link), HandOff::Handed);
    received();
  }
  EXPECT_EQ(links, (std::vector<std::string>{"kelvarin://watch?v=dQw4w9WgXcQ", "", "line feeds"}));
}

// Regression: the record was flushed to the disk before the start went on, a wait as long as the
// disk was busy (tens to hundreds of milliseconds under other writers) for a file that matters only
// while this process lives. Where a flush cannot be made, the start still becomes the primary.
TEST_F(InstanceHandOff, APrimaryStartsWithoutFlushingItsRecordToTheDisk) {
  ASSERT_TRUE(test::with_refused_flushes([&] { queue = become_primary(dir.path()); }));
  ASSERT_TRUE(queue);
  queue->attach(executor, [this](std::string link) { links.push_back(std::move(link)); });
  EXPECT_EQ(record().pid, platform::current_pid());
  EXPECT_EQ(try_hand_off(dir.path(), "kelvarin://watch?v=dQw4w9WgXcQ"), HandOff::Handed);
  EXPECT_EQ(received(), (std::vector<std::string>{"kelvarin://watch?v=dQw4w9WgXcQ"}));
}

TEST_F(InstanceHandOff, TheNewestLinkThatArrivedBeforeTheInterfaceWaitsForIt) {
  queue = become_primary(dir.path());
  ASSERT_TRUE(queue);
  EXPECT_EQ(try_hand_off(dir.path(), "first"), HandOff::Handed);
  EXPECT_EQ(try_hand_off(dir.path(), "second"), HandOff::Handed);
  queue->attach(executor, [this](std::string link) { links.push_back(std::move(link)); });
  EXPECT_EQ(received(), (std::vector<std::string>{"second"}));
}

// Regression: every accepted link was posted to the interface on its own, so a burst of later
// starts (2,000 links on as many connections) opened 2,000 pages one after the other. Links that
// arrive before the interface took the last one are one link, the newest; each is answered "ok".
TEST_F(InstanceHandOff, ABurstOfTwoThousandLinksReachesTheInterfaceAsItsNewest) {
  start_primary();
  constexpr size_t kLinks = 2000;
  const std::string token = record().token;
  std::vector<TcpSocket> sockets;
  for (size_t i = 0; i < kLinks; ++i) sockets.push_back(connect());
  // The listener serves several connections at once: the last few links sent are all the same.
  for (size_t i = 0; i < kLinks; ++i)
    ASSERT_TRUE(sockets[i].send_all(hand_off_request(token, i + 100 >= kLinks ? "last" : std::to_string(i))));
  size_t answered = 0;
  for (auto& s : sockets) answered += read_to_close(s) == "ok\n";
  EXPECT_EQ(answered, kLinks);
  EXPECT_EQ(executor.pending(), 1u);
  EXPECT_EQ(received(), (std::vector<std::string>{"last"}));
  // A later link is handed over as before.
  EXPECT_EQ(try_hand_off(dir.path(), "after"), HandOff::Handed);
  EXPECT_EQ(received(), (std::vector<std::string>{"last", "after"}));
}

// A closed receiver (the window going) ends the listener and its thread at once: a later start finds
// nobody and becomes the primary with its link, rather than having it answered "ok" and lost; a queue
// let go without a close ends its listener too.
TEST_F(InstanceHandOff, ClosedOrDroppedReceiverStopsTheListenerAtOnce) {
  start_primary();
  queue->close();
  EXPECT_EQ(try_hand_off(dir.path(), "nobody listens"), HandOff::NoPrimary);
  EXPECT_TRUE(received().empty());

  start_primary();
  std::weak_ptr<HandOffQueue> weak = queue;
  queue.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(try_hand_off(dir.path(), "nobody listens either"), HandOff::NoPrimary);
}

TEST_F(InstanceHandOff, WrongOrMissingTokenIsRefusedWithoutAnswer) {
  start_primary();
  auto rec = record();
  std::string wrong = rec.token;
  wrong[10] = wrong[10] == '0' ? '1' : '0';
  ASSERT_TRUE(platform::write_file_atomic(dir / "instance", format_instance_record(rec.port, *rec.pid, wrong)));
  // The recorded primary lives: no second primary, however long it keeps refusing.
  EXPECT_EQ(try_hand_off(dir.path(), "wrong token", HandOffTimes{400ms, 1500ms, 600ms}), HandOff::Unanswered);
  // A record with only the port: tried once without a liveness check, with an empty token.
  ASSERT_TRUE(platform::write_file_atomic(dir / "instance", std::to_string(rec.port)));
  EXPECT_EQ(try_hand_off(dir.path(), "no token"), HandOff::NoPrimary);
  EXPECT_TRUE(received().empty());
}

TEST_F(InstanceHandOff, OverlongLineIsRefusedAndTheListenerStaysUsable) {
  start_primary();
  auto socket = connect();
  (void)socket.send_all("KELVARIN " + std::string(1 << 20, 'x'));  // the primary may hang up midway
  EXPECT_EQ(read_to_close(socket), std::string());
  // A line of exactly the cap still counts; one byte more does not.
  auto rec = record();
  std::string head = "KELVARIN " + rec.token + " ";
  for (size_t total : {size_t(8192), size_t(8193)}) {
    auto s = connect();
    ASSERT_TRUE(s.send_all(head + std::string(total - head.size() - 1, 'y') + "\n"));
    EXPECT_EQ(read_to_close(s), std::string(total == 8192 ? "ok\n" : "")) << total;
    received();
  }
  EXPECT_EQ(try_hand_off(dir.path(), "after the long lines"), HandOff::Handed);
  auto got = received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got.back(), "after the long lines");
}

TEST_F(InstanceHandOff, TricklingClientIsDroppedAtItsDeadlineWithoutBlockingOthers) {
  start_primary();
  auto trickler = connect();
  std::atomic<bool> closed{false};
  std::thread drip([&] {
    // One byte of a valid-looking request every 100 ms, until the primary hangs up.
    std::string line = "KELVARIN " + record().token + " slow";
    for (size_t i = 0; !closed && i < 200; ++i) {
      if (!trickler.send_all(std::string_view(&line[i % line.size()], 1))) break;
      std::this_thread::sleep_for(100ms);
    }
  });
  // While it trickles, other starts are served at once.
  EXPECT_EQ(try_hand_off(dir.path(), "served beside the trickler"), HandOff::Handed);
  received();
  EXPECT_EQ(read_to_close(trickler), std::string());  // closed at the deadline, unanswered
  closed = true;
  drip.join();
  EXPECT_EQ(try_hand_off(dir.path(), "after the trickler"), HandOff::Handed);
  EXPECT_EQ(received(), (std::vector<std::string>{"served beside the trickler", "after the trickler"}));
}

TEST_F(InstanceHandOff, ManySilentClientsCannotStarveTheListener) {
  ListenerLimits limits;
  limits.max_connections = 4;
  limits.deadline = 500ms;
  start_primary(limits);
  std::vector<TcpSocket> silent;
  for (int i = 0; i < 8; ++i) silent.push_back(connect());
  // Queued behind the silent ones, the hand-off still gets through once their time is up.
  EXPECT_EQ(try_hand_off(dir.path(), "eventually", HandOffTimes{2s, 5s}), HandOff::Handed);
  EXPECT_EQ(received(), std::vector<std::string>{"eventually"});
}

TEST_F(InstanceHandOff, RecordOfADeadProcessOrMissingFileMakesAPrimary) {
  EXPECT_EQ(try_hand_off(dir.path(), "no file yet"), HandOff::NoPrimary);
  // A listener that would answer anything, recorded under a process that has ended.
  auto listener = platform::TcpListener::bind_ipv4("127.0.0.1");
  ASSERT_TRUE(listener.ok());
  const uint32_t dead = test::ended_process_id();
  ASSERT_NE(dead, 0u);
  ASSERT_TRUE(platform::write_file_atomic(dir / "instance", format_instance_record((*listener)->port(), dead, "t")));
  EXPECT_EQ(try_hand_off(dir.path(), "stale"), HandOff::NoPrimary);
  // No connection was even tried.
  auto waiting = platform::wait_readable(std::vector<intptr_t>{(*listener)->native()}, 0ms);
  ASSERT_TRUE(waiting.ok());
  EXPECT_FALSE((*waiting)[0]);

  start_primary();
  EXPECT_EQ(record().pid, platform::current_pid());
  EXPECT_EQ(try_hand_off(dir.path(), "new primary"), HandOff::Handed);
}

// Regression: 300 silent connections made a normal second start give up and open a second primary,
// and the stale record it left made every later start do the same. Another user's connections are
// closed as they come and take no room.
TEST_F(InstanceHandOff, AnotherUsersFloodDoesNotKeepTheOwnerOut) {
  start_primary();
  test::ForeignFlood flood(record().port, 300);
  if (!flood.started()) GTEST_SKIP() << "needs root to connect as another user";
  EXPECT_EQ(try_hand_off(dir.path(), "through the flood"), HandOff::Handed);
  EXPECT_EQ(received(), std::vector<std::string>{"through the flood"});
}

// Regression: a start that could not hand over while the primary lived became a second primary and
// overwrote the record; a link over 8 KiB did the same.
TEST_F(InstanceHandOff, WhileThePrimaryLivesNoStartReplacesIt) {
  // A listener that takes connections and never answers, recorded for this (live) process.
  auto mute = platform::TcpListener::bind_ipv4("127.0.0.1");
  ASSERT_TRUE(mute.ok());
  ASSERT_TRUE(platform::write_file_atomic(dir / "instance",
                                          format_instance_record((*mute)->port(), platform::current_pid(), "t")));
  EXPECT_EQ(try_hand_off(dir.path(), "unanswered", HandOffTimes{400ms, 300ms, 1s}), HandOff::Unanswered);
  // Nothing listens on the recorded port any more: the record is stale.
  const uint16_t gone = (*mute)->port();
  mute->reset();
  ASSERT_TRUE(
      platform::write_file_atomic(dir / "instance", format_instance_record(gone, platform::current_pid(), "t")));
  EXPECT_EQ(try_hand_off(dir.path(), "stale port"), HandOff::NoPrimary);

  // A link that does not fit a request line is refused; the primary only comes to the front.
  start_primary();
  const std::string head = hand_off_request(record().token, "");
  const std::string fits(kMaxRequestLine - head.size(), 'y');
  EXPECT_EQ(try_hand_off(dir.path(), fits), HandOff::Handed);
  received();
  EXPECT_EQ(try_hand_off(dir.path(), fits + "y"), HandOff::TooLong);
  EXPECT_EQ(received(), (std::vector<std::string>{fits, ""}));
}

TEST_F(InstanceHandOff, OnlyTheOwnersOwnRecordIsTrusted) {
  // A listener that would answer anything, in a record others may read and change.
  auto listener = platform::TcpListener::bind_ipv4("127.0.0.1");
  ASSERT_TRUE(listener.ok());
  ASSERT_TRUE(platform::write_file_atomic(dir / "instance",
                                          format_instance_record((*listener)->port(), platform::current_pid(), "t")));
  ASSERT_EQ(::chmod((dir / "instance").c_str(), 0644), 0);
  EXPECT_EQ(try_hand_off(dir.path(), "planted"), HandOff::NoPrimary);
  auto waiting = platform::wait_readable(std::vector<intptr_t>{(*listener)->native()}, 0ms);
  ASSERT_TRUE(waiting.ok());
  EXPECT_FALSE((*waiting)[0]) << "the start connected to a record it should not trust";
}

}  // namespace
}  // namespace kelvarin::app
