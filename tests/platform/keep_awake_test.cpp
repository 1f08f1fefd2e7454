// Keeping the system awake during playback, against fake inhibiting services on a private session
// bus: the desktop portal's Inhibit first, the screen saver's otherwise, one inhibition for all the
// threads that ask, ended when the last of them stops asking or ends; a warning once where nothing
// answers.
#include "platform/Platform.h"

#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "core/Log.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::platform {
namespace {

using namespace std::chrono_literals;

// One inhibiting service on the bus, recording the calls it answers as short texts:
// the portal's "Inhibit <flags> <reason>" and "Close <request>", the screen saver's
// "Inhibit <application> <path>" and "UnInhibit <cookie>"; a refusing screen saver answers every
// call with an error ("Refused <member> <path>").
class FakeInhibitor {
 public:
  // ScreenSaver and Refusing claim the same bus name, and the name request does not queue, so the
  // two cannot run on one bus together. A Portal can run beside either.
  enum class Kind { Portal, ScreenSaver, Refusing };

  // The name is owned before the thread starts, so a client can find the service as soon as the
  // constructor returns; calls sent earlier wait on the connection until serve() reads them. If
  // the connection cannot be opened, no thread starts and the destructor has nothing to join or
  // close.
  FakeInhibitor(const std::string& address, Kind kind) : m_kind(kind) {
    DBusError err;
    dbus_error_init(&err);
    m_conn = dbus_connection_open_private(address.c_str(), &err);
    EXPECT_NE(m_conn, nullptr);
    if (!m_conn) return;
    dbus_connection_set_exit_on_disconnect(m_conn, FALSE);
    EXPECT_TRUE(dbus_bus_register(m_conn, &err));
    EXPECT_EQ(dbus_bus_request_name(m_conn, name(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    dbus_error_free(&err);
    m_thread = std::thread([this] { serve(); });
  }
  // The thread is joined first, because until then serve() still uses the connection; when idle it
  // notices m_stop within its 20 ms read. Releasing the name lets the next fake on this bus claim
  // it, and libdbus wants a private connection closed before its last reference is dropped.
  ~FakeInhibitor() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_conn) {
      dbus_bus_release_name(m_conn, name(), nullptr);
      dbus_connection_close(m_conn);
      dbus_connection_unref(m_conn);
    }
  }

  // Waits until `n` calls were answered; all of them.
  std::vector<std::string> calls(size_t n) {
    // After 10 s the wait gives up, so a missing call shows as a failed comparison and not as a
    // hang. Extra calls are returned too, and calls(0) is an immediate snapshot.
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, 10s, [&] { return m_calls.size() >= n; });
    return m_calls;
  }

 private:
  const char* name() const {
    return m_kind == Kind::Portal ? "org.freedesktop.portal.Desktop" : "org.freedesktop.ScreenSaver";
  }

  // Returns a reply the caller must unref, or nullptr when none is due. Calls are recorded before
  // serve() sends the reply, so a test may see a call in calls() before its client has the answer.
  DBusMessage* answer(DBusMessage* msg) {
    const std::string path = dbus_message_get_path(msg) ? dbus_message_get_path(msg) : "";
    if (m_kind == Kind::Refusing && dbus_message_get_type(msg) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
      record(std::string("Refused ") + dbus_message_get_member(msg) + " " + path);
      return dbus_message_new_error(msg, DBUS_ERROR_FAILED, "refused");
    }
    if (m_kind == Kind::Portal && dbus_message_is_method_call(msg, "org.freedesktop.portal.Inhibit", "Inhibit")) {
      DBusMessageIter it, options, entry, value;
      // The arguments are window, flags and an array of key and variant pairs. The iterators go
      // down into the first pair and past its key, so the reason must be the first option sent.
      dbus_message_iter_init(msg, &it);
      dbus_message_iter_next(&it);  // the window
      dbus_uint32_t flags = 0;
      dbus_message_iter_get_basic(&it, &flags);
      dbus_message_iter_next(&it);
      dbus_message_iter_recurse(&it, &options);
      dbus_message_iter_recurse(&options, &entry);
      dbus_message_iter_next(&entry);  // the key, "reason"
      dbus_message_iter_recurse(&entry, &value);
      const char* reason = "";
      dbus_message_iter_get_basic(&value, &reason);
      record("Inhibit " + std::to_string(flags) + " " + reason);
      const std::string handle = "/org/freedesktop/portal/desktop/request/1_1/t" + std::to_string(++m_next);
      DBusMessage* reply = dbus_message_new_method_return(msg);
      const char* h = handle.c_str();
      dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &h, DBUS_TYPE_INVALID);
      return reply;
    }
    if (m_kind == Kind::Portal && dbus_message_is_method_call(msg, "org.freedesktop.portal.Request", "Close")) {
      record("Close " + path);
      return dbus_message_new_method_return(msg);
    }
    if (m_kind == Kind::ScreenSaver && dbus_message_is_method_call(msg, "org.freedesktop.ScreenSaver", "Inhibit")) {
      const char* application = "";
      const char* reason = "";
      dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
      record(std::string("Inhibit ") + application + " " + path);
      DBusMessage* reply = dbus_message_new_method_return(msg);
      // The first cookie is 40 + 1 = 41 and the second 42, which lets a test tell which inhibition
      // an UnInhibit ends.
      dbus_uint32_t cookie = 40 + ++m_next;
      dbus_message_append_args(reply, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
      return reply;
    }
    if (m_kind == Kind::ScreenSaver && dbus_message_is_method_call(msg, "org.freedesktop.ScreenSaver", "UnInhibit")) {
      dbus_uint32_t cookie = 0;
      dbus_message_get_args(msg, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
      record("UnInhibit " + std::to_string(cookie));
      return dbus_message_new_method_return(msg);
    }
    // Signals and replies get no answer. An unknown call gets an error, so its sender need not
    // wait for a reply timeout.
    if (dbus_message_get_type(msg) != DBUS_MESSAGE_TYPE_METHOD_CALL) return nullptr;
    return dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
  }

  void record(std::string call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    m_changed.notify_all();
  }

  void serve() {
    // The 20 ms limit on each read keeps m_stop checked while the bus is quiet. The inner loop
    // then empties the queue, since one read can bring in several messages.
    while (!m_stop && dbus_connection_read_write(m_conn, 20)) {
      while (DBusMessage* msg = dbus_connection_pop_message(m_conn)) {
        if (DBusMessage* reply = answer(msg)) {
          dbus_connection_send(m_conn, reply, nullptr);
          dbus_message_unref(reply);
        }
        dbus_message_unref(msg);
      }
    }
  }

  Kind m_kind;
  DBusConnection* m_conn = nullptr;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_calls;
  int m_next = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

// The member order matters: the bus is built from dir and env from the bus's address, and they are
// destroyed the other way round.
class KeepAwakeTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::PrivateBus bus{dir};
  test::ScopedEnv env{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
};

TEST_F(KeepAwakeTest, ThePortalInhibitsSuspendAndIdleForAPictureAndSuspendForSound) {
  FakeInhibitor screen_saver(bus.address(), FakeInhibitor::Kind::ScreenSaver);
  FakeInhibitor portal(bus.address(), FakeInhibitor::Kind::Portal);
  const std::string request = "Close /org/freedesktop/portal/desktop/request/1_1/t";
  set_thread_keep_awake(KeepAwake::SystemAndDisplay);  // a video plays
  // 12 is the portal's suspend flag, 4, plus its idle flag, 8. Sound alone leaves the 4, and
  // changing the flags takes a Close and a new Inhibit.
  EXPECT_EQ(portal.calls(1), (std::vector<std::string>{"Inhibit 12 Playing media"}));
  set_thread_keep_awake(KeepAwake::System);  // the same, audio only
  EXPECT_EQ(portal.calls(3),
            (std::vector<std::string>{"Inhibit 12 Playing media", request + "1", "Inhibit 4 Playing media"}));
  set_thread_keep_awake(KeepAwake::Nothing);  // paused
  EXPECT_EQ(portal.calls(4).back(), request + "2");
  EXPECT_EQ(screen_saver.calls(0), std::vector<std::string>{}) << "the portal answered";
}

// The steps fix the order of the two threads: 1, the main engine has asked; 2, the preview has
// asked too, and the main engine may end; 3, the preview may stop; 4, it has stopped. wait_step()
// compares with >=, so a thread that arrives late does not miss its step.
TEST_F(KeepAwakeTest, TheScreenSaverHoldsOneInhibitionUntilTheLastThreadStopsAsking) {
  FakeInhibitor screen_saver(bus.address(), FakeInhibitor::Kind::ScreenSaver);
  std::mutex m;
  std::condition_variable cv;
  int step = 0;
  auto wait_step = [&](int n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return step >= n; });
  };
  auto next_step = [&] {
    std::lock_guard lock(m);
    ++step;
    cv.notify_all();
  };
  // The main engine's thread plays and ends while asking; the preview's plays meanwhile.
  std::thread main_engine([&] {
    set_thread_keep_awake(KeepAwake::SystemAndDisplay);
    next_step();
    wait_step(2);
  });
  wait_step(1);
  const std::string inhibit = "Inhibit Kelvarin /org/freedesktop/ScreenSaver";
  EXPECT_EQ(screen_saver.calls(1), std::vector<std::string>{inhibit});
  std::thread preview([&] {
    set_thread_keep_awake(KeepAwake::SystemAndDisplay);
    // The main engine still asks for the display here, so neither of the preview's two requests
    // may reach the bus. Such a call would show up in the list of three compared below.
    set_thread_keep_awake(KeepAwake::System);
    next_step();
    wait_step(3);
    set_thread_keep_awake(KeepAwake::Nothing);
    next_step();
  });
  wait_step(2);
  main_engine.join();  // its request ends with it; the preview's still holds
  EXPECT_EQ(screen_saver.calls(3), (std::vector<std::string>{inhibit, "UnInhibit 41", inhibit}))
      << "one inhibition, made again for the preview's sound alone";
  next_step();
  wait_step(4);
  preview.join();
  EXPECT_EQ(screen_saver.calls(4), (std::vector<std::string>{inhibit, "UnInhibit 41", inhibit, "UnInhibit 42"}));
}

TEST_F(KeepAwakeTest, WhereNothingAnswersAWarningSaysSoOnce) {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> warnings;
  ScopedLogSink sink([&](const LogRecord& r) {
    std::lock_guard lock(m);
    if (r.category == "power") warnings.emplace_back(r.message);
    cv.notify_all();
  });
  // Returns a copy at once if a warning is already there, so the size check at the end of the test
  // counts those logged up to then.
  auto warned = [&] {
    std::unique_lock lock(m);
    cv.wait_for(lock, 10s, [&] { return !warnings.empty(); });
    return warnings;
  };
  {
    // A service that answers ends whatever was said before.
    FakeInhibitor screen_saver(bus.address(), FakeInhibitor::Kind::ScreenSaver);
    set_thread_keep_awake(KeepAwake::System);
    ASSERT_EQ(screen_saver.calls(1).size(), 1u);
    // Waiting for the UnInhibit before the fake goes away means the next block starts with nothing
    // inhibited.
    set_thread_keep_awake(KeepAwake::Nothing);
    ASSERT_EQ(screen_saver.calls(2).size(), 2u);
  }
  {
    test::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    set_thread_keep_awake(KeepAwake::System);
    ASSERT_EQ(warned().size(), 1u);
    EXPECT_EQ(warned()[0], "playback cannot keep the system awake: no session bus");
  }
  // A screen saver that refuses: each request is tried on both of its paths, and fails silently now.
  FakeInhibitor refusing(bus.address(), FakeInhibitor::Kind::Refusing);
  const std::vector<std::string> both = {"Refused Inhibit /org/freedesktop/ScreenSaver",
                                         "Refused Inhibit /ScreenSaver"};
  // The thread still asks for System from the block above, so this is a change and is tried anew.
  // Two changes on two paths each give the four refusals.
  set_thread_keep_awake(KeepAwake::SystemAndDisplay);
  EXPECT_EQ(refusing.calls(2), both);
  set_thread_keep_awake(KeepAwake::System);
  EXPECT_EQ(refusing.calls(4).size(), 4u);
  set_thread_keep_awake(KeepAwake::Nothing);
  EXPECT_EQ(warned().size(), 1u);
}

}  // namespace
}  // namespace kelvarin::platform
