// The desktop's light or dark preference, read from a fake desktop portal on a private session bus.
#include "platform/Appearance.h"

#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvarin::platform {
namespace {

using namespace std::chrono_literals;

// The Settings interface of a desktop portal, answering for one colour scheme. An older portal
// knows only Read, whose answer wraps the value in one more variant.
class FakePortal {
 public:
  // Returns with the name already owned and the serving thread running, so a query made right
  // after construction finds the portal. If the bus can't be reached the test fails and no thread
  // starts; the destructor copes with that half-built state.
  FakePortal(const std::string& address, uint32_t scheme, bool read_one = true)
      : m_scheme(scheme), m_read_one(read_one) {
    DBusError err;
    dbus_error_init(&err);
    // A private connection is not shared with other users of libdbus in this process, and its
    // owner must close it before the last unref. Opening it by address skips the bus handshake, so
    // dbus_bus_register has to come before the name request.
    m_conn = dbus_connection_open_private(address.c_str(), &err);
    EXPECT_NE(m_conn, nullptr);
    if (!m_conn) return;
    dbus_connection_set_exit_on_disconnect(m_conn, FALSE);
    EXPECT_TRUE(dbus_bus_register(m_conn, &err));
    // Without queueing, a name still held by an earlier portal shows up here as a failed
    // expectation instead of a silent wait.
    EXPECT_EQ(dbus_bus_request_name(m_conn, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    dbus_error_free(&err);
    m_thread = std::thread([this] { serve(); });
  }
  ~FakePortal() {
    // The thread must have ended before the connection is closed under it. It looks at the flag
    // after waiting at most 50 ms for traffic.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_conn) {
      dbus_bus_release_name(m_conn, "org.freedesktop.portal.Desktop", nullptr);  // free for the next portal
      dbus_connection_close(m_conn);
      dbus_connection_unref(m_conn);
    }
  }

  // Changes a setting and announces it as the portal does.
  void change(const char* ns, const char* key, uint32_t scheme) {
    // Guards m_scheme against the serving thread. The value is stored before the signal leaves, so
    // a client that reads back on the signal gets the new scheme.
    std::lock_guard lock(m_mutex);
    if (std::string(key) == "color-scheme") m_scheme = scheme;
    DBusMessage* signal =
        dbus_message_new_signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    DBusMessageIter it, variant;
    dbus_message_iter_init_append(signal, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &ns);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "u", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &scheme);
    dbus_message_iter_close_container(&it, &variant);
    dbus_connection_send(m_conn, signal, nullptr);
    // Writes the signal out now instead of leaving it to the serving thread's next round.
    dbus_connection_flush(m_conn);
    dbus_message_unref(signal);
  }

 private:
  void serve() {
    // The call returns false once the connection is lost, which also ends the thread.
    while (!m_stop && dbus_connection_read_write(m_conn, 50)) {
      while (DBusMessage* msg = dbus_connection_pop_message(m_conn)) {
        std::lock_guard lock(m_mutex);
        const bool read_one = dbus_message_is_method_call(msg, "org.freedesktop.portal.Settings", "ReadOne");
        const bool read = dbus_message_is_method_call(msg, "org.freedesktop.portal.Settings", "Read");
        DBusMessage* reply = nullptr;
        // With m_read_one false, ReadOne falls through to the unknown-method error below, as on a
        // portal that has only Read.
        if ((read_one && m_read_one) || read) {
          reply = dbus_message_new_method_return(msg);
          DBusMessageIter it, outer, inner;
          dbus_message_iter_init_append(reply, &it);
          if (read_one) {
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "u", &outer);
            dbus_message_iter_append_basic(&outer, DBUS_TYPE_UINT32, &m_scheme);
          } else {
            // The old answer is a variant holding a variant holding the number; the inner one must
            // be closed before the outer.
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "v", &outer);
            dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, "u", &inner);
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_UINT32, &m_scheme);
            dbus_message_iter_close_container(&outer, &inner);
          }
          dbus_message_iter_close_container(&it, &outer);
        } else if (dbus_message_get_type(msg) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
          reply = dbus_message_new_error(msg, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
        }
        if (reply) {
          dbus_connection_send(m_conn, reply, nullptr);
          dbus_message_unref(reply);
        }
        dbus_message_unref(msg);
      }
    }
  }

  DBusConnection* m_conn = nullptr;
  std::mutex m_mutex;
  uint32_t m_scheme;
  bool m_read_one;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
};

TEST(Appearance, PortalSchemeDecidesAndAnythingUnknownIsLight) {
  {
    test::ScopedEnv none("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_FALSE(system_prefers_dark());
  }
  test::TempDir dir;
  test::PrivateBus bus(dir);
  test::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  EXPECT_FALSE(system_prefers_dark());  // no portal on the bus

  // 1 means dark, 2 light and 0 no preference; 7 is outside the defined values. The last two rows
  // refuse ReadOne, so {1, false, true} passes only if the code goes on to try Read.
  const struct {
    uint32_t scheme;
    bool read_one;
    bool dark;
  } cases[] = {{1, true, true},  {2, true, false}, {0, true, false},
               {7, true, false}, {1, false, true}, {2, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scheme << (c.read_one ? " ReadOne" : " Read only"));
    FakePortal portal(bus.address(), c.scheme, c.read_one);
    EXPECT_EQ(system_prefers_dark(), c.dark);
  }
}

TEST(Appearance, WatcherFollowsTheColourSchemeOnly) {
  test::TempDir dir;
  test::PrivateBus bus(dir);
  test::ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address());
  FakePortal portal(bus.address(), 2);

  // Declared before the watcher, so that they outlive it and its callback.
  std::mutex m;
  std::condition_variable cv;
  std::vector<bool> seen;
  AppearanceWatcher watcher([&](bool dark) {
    std::lock_guard lock(m);
    seen.push_back(dark);
    cv.notify_all();
  });
  // Waits until at least n changes were reported; the 10 s are only the limit for a failure.
  auto wait_for = [&](size_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 10s, [&] { return seen.size() >= n; });
  };
  // Sent first on the same connection, so it arrives before the next signal. Were it reported, the
  // list would hold an extra entry and the exact comparison at the end would fail.
  portal.change("org.freedesktop.appearance", "accent-color", 1);  // another setting: ignored
  portal.change("org.freedesktop.appearance", "color-scheme", 1);
  ASSERT_TRUE(wait_for(1));
  EXPECT_TRUE(system_prefers_dark());
  portal.change("org.freedesktop.appearance", "color-scheme", 2);
  ASSERT_TRUE(wait_for(2));
  // Declared after the watcher, so it is released before the watcher is destroyed.
  std::lock_guard lock(m);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kelvarin::platform
