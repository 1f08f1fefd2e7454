/*
 * Checks how a finished file is shown to the user: through the desktop's file manager on D-Bus, or
 * by opening its folder when none answers. Each test runs a private session bus and points the
 * session address at it, so the real desktop is not involved. A fake file manager serves that bus
 * from its own thread and keeps the URIs it is asked to show, which the test reads back under a
 * lock. For the fallback, a script placed first on PATH logs how it was called.
 */
#include "platform/Platform.h"

#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarin::platform {
namespace {

using namespace std::chrono_literals;

using test::PrivateBus;
using test::ScopedEnv;

// A file manager on the bus that records the ShowItems calls it answers.
class FakeFileManager {
 public:
  // Owns the bus name before the thread starts and before returning, so a call made right
  // afterwards reaches this object. A failed connection is reported and leaves no thread behind.
  explicit FakeFileManager(const std::string& address) {
    DBusError err;
    dbus_error_init(&err);
    m_conn = dbus_connection_open_private(address.c_str(), &err);
    EXPECT_NE(m_conn, nullptr) << (dbus_error_is_set(&err) ? err.message : "");
    if (!m_conn) return;
    dbus_connection_set_exit_on_disconnect(m_conn, FALSE);
    EXPECT_TRUE(dbus_bus_register(m_conn, &err));
    int owned = dbus_bus_request_name(m_conn, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    EXPECT_EQ(owned, DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    dbus_error_free(&err);
    m_thread = std::thread([this] { serve(); });
  }
  ~FakeFileManager() {
    // Stop and join come first because the thread uses the connection. Closing it also makes the
    // bus drop the name.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_conn) {
      dbus_connection_close(m_conn);
      dbus_connection_unref(m_conn);
    }
  }
  // Returns a copy taken under the lock, as the serving thread may still add calls.
  std::vector<std::vector<std::string>> calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  void serve() {
    while (!m_stop && dbus_connection_read_write(m_conn, 50)) {
      while (DBusMessage* msg = dbus_connection_pop_message(m_conn)) {
        if (dbus_message_is_method_call(msg, "org.freedesktop.FileManager1", "ShowItems")) {
          std::vector<std::string> uris;
          DBusMessageIter args, array;
          // A first argument that is not an array leaves the list empty, but the call is still
          // recorded.
          if (dbus_message_iter_init(msg, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(&args, &array);
            while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRING) {
              const char* s = nullptr;
              // The string belongs to the message, so it is copied into uris before the message is
              // released.
              dbus_message_iter_get_basic(&array, &s);
              uris.emplace_back(s);
              dbus_message_iter_next(&array);
            }
          }
          {
            // Recorded before the reply is sent, so a caller that has its reply can count on
            // finding the call in calls().
            std::lock_guard lock(m_mutex);
            m_calls.push_back(uris);
          }
          DBusMessage* reply = dbus_message_new_method_return(msg);
          dbus_connection_send(m_conn, reply, nullptr);
          dbus_message_unref(reply);
        }
        dbus_message_unref(msg);
      }
    }
  }

  DBusConnection* m_conn = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::vector<std::string>> m_calls;
};

TEST(ShowInFileManager, AsksTheFileManagerOnTheSessionBusWithTheFilesUri) {
  test::TempDir dir;
  PrivateBus bus(dir);
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  FakeFileManager manager(bus.address());
  // A name made from a video title: spaces, a quote, "#", "?", "%", a semicolon and non-ASCII.
  auto file = dir.write("Downloads/Bob's \"live\" #1? 100% ; caf\xc3\xa9.mp4", "x");

  ASSERT_TRUE(show_in_file_manager(file).ok());
  auto calls = manager.calls();
  ASSERT_EQ(calls.size(), 1u);
  // The temporary folder's path goes in unescaped, so this comparison needs a path without
  // characters that a URI must escape.
  std::string folder_uri = "file://" + dir.path().string() + "/Downloads/";
  // Each reserved character becomes its byte in hex, as "#" to %23 and "%" to %25, and the é its
  // two UTF-8 bytes, %C3%A9. The slashes between folders stay.
  EXPECT_EQ(calls[0],
            std::vector<std::string>{folder_uri + "Bob%27s%20%22live%22%20%231%3F%20100%25%20%3B%20caf%C3%A9.mp4"});
}

TEST(ShowInFileManager, ShowsOnlyExistingRegularFiles) {
  test::TempDir dir;
  PrivateBus bus(dir);
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  FakeFileManager manager(bus.address());
  std::filesystem::create_directories(dir / "folder");
  // One path that doesn't exist, one folder and one device; /dev/null exists, so a check for
  // existence alone would let it through.
  for (auto path : {dir / "missing.mp4", dir / "folder", std::filesystem::path("/dev/null")}) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(show_in_file_manager(path).ok());
  }
  // The refusal must come before the bus is asked: the file manager is there and would have
  // answered.
  EXPECT_TRUE(manager.calls().empty());
}

TEST(ShowInFileManager, OpensTheFolderWhenNoFileManagerAnswers) {
  // No FileManager1 on the bus: the folder goes to the default opener (a stand-in first on PATH).
  test::TempDir dir;
  PrivateBus bus(dir);
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  auto log = dir / "opened";
  // Logs the number of arguments and the first one, so a folder split into several arguments would
  // not give "1:".
  auto script = dir.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> '" + log.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  // Copied before PATH is changed, since the pointer from getenv may not outlive the change.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ScopedEnv path("PATH", (dir / "bin").string() + ":" + old_path);
  // The semicolon and spaces would show up as damage if the name were ever passed through a shell.
  auto file = dir.write("video; rm -rf ~.mp4", "x");

  ASSERT_TRUE(show_in_file_manager(file).ok());
  std::string expected = "1:" + dir.path().string() + "\n";
  // The opener is a process of its own and may still be running, so its log is polled for up to
  // 3000 times 10 ms, or 30 s.
  for (int i = 0; i < 3000 && test::read_text(log).size() < expected.size(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(test::read_text(log), expected);
}

}  // namespace
}  // namespace kelvarin::platform
