// Keeping the system awake on Linux: one inhibition for the whole process, held while any thread
// asks for one, over the session bus. The desktop portal's Inhibit comes first (suspend, and idle
// too when a picture plays, so the screen stays on), then org.freedesktop.ScreenSaver's Inhibit,
// which keeps the session from going idle either way. The bus calls run on a thread of their own:
// a playing engine's event thread never waits for the bus.
#include "core/Log.h"
#include "platform/PlatformDetail.h"
#include "platform/posix/DBusUtil.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace kelvarin::platform {

namespace {

using dbus::kPortal;
using dbus::kPortalPath;
constexpr const char* kPortalInhibit = "org.freedesktop.portal.Inhibit";
constexpr const char* kPortalRequest = "org.freedesktop.portal.Request";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
// The standard path, and the one older desktops serve only.
constexpr const char* kScreenSaverPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
constexpr uint32_t kPortalSuspend = 4;
constexpr uint32_t kPortalIdle = 8;
constexpr int kCallTimeoutMs = 2000;
constexpr const char* kApplication = "Kelvarin";
constexpr const char* kReason = "Playing media";

int rank(KeepAwake what) {
  switch (what) {
    case KeepAwake::Nothing: return 0;
    case KeepAwake::System: return 1;
    case KeepAwake::SystemAndDisplay: return 2;
  }
  return 0;
}

// What the process holds: the connection the inhibition lives on, and how to end it.
struct Held {
  dbus::Connection bus;
  bool portal = false;
  std::string request;       // the portal's request object
  std::string path;          // the screen saver's object
  dbus_uint32_t cookie = 0;  // the screen saver's cookie
};

// Sends a call and waits for its reply; none on an error answer or no answer.
dbus::Message call(DBusConnection* bus, dbus::Message message) {
  dbus::ErrorHolder err;
  return dbus::Message(dbus_connection_send_with_reply_and_block(bus, message.get(), kCallTimeoutMs, &err.error));
}

std::optional<Held> portal_inhibit(dbus::Connection& bus, KeepAwake what) {
  dbus::Message message(dbus_message_new_method_call(kPortal, kPortalPath, kPortalInhibit, "Inhibit"));
  if (!message) return std::nullopt;
  const char* window = "";
  dbus_uint32_t flags = kPortalSuspend | (what == KeepAwake::SystemAndDisplay ? kPortalIdle : 0);
  DBusMessageIter args, options, entry, value;
  dbus_message_iter_init_append(message.get(), &args);
  const char* key = "reason";
  const char* reason = kReason;
  bool built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &window) &&
               dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &flags) &&
               dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options) &&
               dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
               dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
               dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value) &&
               dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &reason) &&
               dbus_message_iter_close_container(&entry, &value) &&
               dbus_message_iter_close_container(&options, &entry) &&
               dbus_message_iter_close_container(&args, &options);
  if (!built) return std::nullopt;
  dbus::Message reply = call(bus.get(), std::move(message));
  const char* handle = nullptr;
  if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID))
    return std::nullopt;
  Held held;
  held.portal = true;
  held.request = handle;
  return held;
}

std::optional<Held> screen_saver_inhibit(dbus::Connection& bus) {
  for (const char* path : kScreenSaverPaths) {
    dbus::Message message(dbus_message_new_method_call(kScreenSaver, path, kScreenSaver, "Inhibit"));
    const char* application = kApplication;
    const char* reason = kReason;
    if (!message || !dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason,
                                              DBUS_TYPE_INVALID))
      return std::nullopt;
    dbus::Message reply = call(bus.get(), std::move(message));
    dbus_uint32_t cookie = 0;
    if (!reply || !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) continue;
    Held held;
    held.path = path;
    held.cookie = cookie;
    return held;
  }
  return std::nullopt;
}

void release(Held& held) {
  dbus::Message message =
      held.portal
          ? dbus::Message(dbus_message_new_method_call(kPortal, held.request.c_str(), kPortalRequest, "Close"))
          : dbus::Message(dbus_message_new_method_call(kScreenSaver, held.path.c_str(), kScreenSaver, "UnInhibit"));
  if (message && !held.portal)
    dbus_message_append_args(message.get(), DBUS_TYPE_UINT32, &held.cookie, DBUS_TYPE_INVALID);
  // The answer does not matter: closing the connection below ends the inhibition as well.
  if (message) (void)call(held.bus.get(), std::move(message));
}

class Inhibitor {
 public:
  static Inhibitor& instance() {
    static Inhibitor* const kInhibitor = new Inhibitor();  // never destroyed: threads may ask at exit
    return *kInhibitor;
  }

  void request(std::thread::id thread, KeepAwake what) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_requests.begin(), m_requests.end(), [&](const auto& r) { return r.first == thread; });
    if (what == KeepAwake::Nothing) {
      if (it == m_requests.end()) return;
      m_requests.erase(it);
    } else if (it == m_requests.end()) {
      m_requests.emplace_back(thread, what);
    } else {
      it->second = what;
    }
    if (!m_started) {
      m_started = true;
      std::thread([this] { run(); }).detach();
    }
    m_changed.notify_one();
  }

 private:
  KeepAwake wanted() const {
    KeepAwake most = KeepAwake::Nothing;
    for (const auto& [thread, what] : m_requests)
      if (rank(what) > rank(most)) most = what;
    return most;
  }

  // Ends once nothing is asked for or held; the next request starts it again.
  void run() {
    set_current_thread_name("keep-awake");
    KeepAwake applied = KeepAwake::Nothing;
    std::optional<Held> held;
    for (;;) {
      KeepAwake want;
      {
        std::unique_lock lock(m_mutex);
        if (applied == KeepAwake::Nothing && wanted() == KeepAwake::Nothing) {
          m_started = false;
          return;
        }
        m_changed.wait(lock, [&] { return wanted() != applied; });
        want = wanted();
      }
      if (held) {
        release(*held);
        held.reset();
      }
      applied = want;
      if (want == KeepAwake::Nothing) continue;
      auto bus = dbus::open_session_bus();
      std::string why =
          bus ? "neither the desktop portal's Inhibit nor org.freedesktop.ScreenSaver answered on the session bus"
              : bus.error().to_string();
      if (bus) {
        held = portal_inhibit(*bus, want);
        if (!held) held = screen_saver_inhibit(*bus);
        if (held) held->bus = std::move(bus).value();
      }
      if (held) {
        m_said_unanswered = false;
      } else if (!std::exchange(m_said_unanswered, true)) {
        log_warning("power", "playback cannot keep the system awake: " + why);
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<std::thread::id, KeepAwake>> m_requests;  // a few playing threads at most
  bool m_started = false;
  bool m_said_unanswered = false;  // the worker's alone: one worker at a time, handed over under the lock
};

// Ends the thread's request when the thread ends.
struct ThreadRequest {
  bool made = false;
  ~ThreadRequest() {
    if (made) Inhibitor::instance().request(std::this_thread::get_id(), KeepAwake::Nothing);
  }
};
thread_local ThreadRequest t_request;

}  // namespace

namespace detail {

void apply_thread_keep_awake(KeepAwake what) {
  if (what == KeepAwake::Nothing && !t_request.made) return;
  t_request.made = true;
  Inhibitor::instance().request(std::this_thread::get_id(), what);
}

}  // namespace detail

}  // namespace kelvarin::platform
