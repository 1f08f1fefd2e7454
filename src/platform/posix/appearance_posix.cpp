// The desktop's colour scheme on Linux: the Settings interface of the desktop portal on the session
// bus, read once and followed through its SettingChanged signal.
#include "platform/Appearance.h"

#include "platform/Platform.h"
#include "platform/Socket.h"
#include "platform/posix/DBusUtil.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace kelvarin::platform {

namespace {

using dbus::kPortal;
using dbus::kPortalPath;
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr int kReadTimeoutMs = 1000;
constexpr int kPreferDark = 1;

// The number inside a variant, unwrapping the extra variant of the older Read method.
std::optional<uint32_t> scheme_in(DBusMessageIter* iter) {
  while (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(iter, &inner);
    *iter = inner;
  }
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_UINT32) return std::nullopt;
  dbus_uint32_t value = 0;
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

std::optional<uint32_t> read_scheme(DBusConnection* bus, const char* method) {
  dbus::Message call(dbus_message_new_method_call(kPortal, kPortalPath, kSettings, method));
  if (!call) return std::nullopt;
  const char* ns = kNamespace;
  const char* key = kKey;
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID))
    return std::nullopt;
  dbus::ErrorHolder err;
  dbus::Message reply(dbus_connection_send_with_reply_and_block(bus, call.get(), kReadTimeoutMs, &err.error));
  if (!reply) return std::nullopt;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(reply.get(), &iter)) return std::nullopt;
  return scheme_in(&iter);
}

// The scheme carried by a SettingChanged signal for our setting.
std::optional<uint32_t> changed_scheme(DBusMessage* message) {
  if (!dbus_message_is_signal(message, kSettings, "SettingChanged")) return std::nullopt;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(message, &iter)) return std::nullopt;
  for (const char* expected : {kNamespace, kKey}) {
    if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) return std::nullopt;
    const char* text = nullptr;
    dbus_message_iter_get_basic(&iter, &text);
    if (!text || std::strcmp(text, expected) != 0) return std::nullopt;
    if (!dbus_message_iter_next(&iter)) return std::nullopt;
  }
  return scheme_in(&iter);
}

}  // namespace

bool system_prefers_dark() {
  auto bus = dbus::open_session_bus();
  if (!bus) return false;
  auto scheme = read_scheme(bus->get(), "ReadOne");
  if (!scheme) scheme = read_scheme(bus->get(), "Read");  // portals before version 2
  return scheme == static_cast<uint32_t>(kPreferDark);
}

struct AppearanceWatcher::State {
  std::function<void(bool)> on_change;
  dbus::Connection bus;
  std::atomic<bool> stopped{false};
  std::mutex callback;  // held while on_change runs, so destruction can wait for it

  void run() {
    set_current_thread_name("appearance");
    while (!stopped) {
      // Short waits, so that a stop is noticed soon.
      if (!dbus_connection_read_write(bus.get(), 200)) return;  // the bus went away
      while (dbus::Message message{dbus_connection_pop_message(bus.get())}) {
        auto scheme = changed_scheme(message.get());
        if (!scheme) continue;
        std::lock_guard lock(callback);
        if (!stopped) on_change(*scheme == static_cast<uint32_t>(kPreferDark));
      }
    }
  }
};

AppearanceWatcher::AppearanceWatcher(std::function<void(bool dark)> on_change) : m_state(std::make_shared<State>()) {
  m_state->on_change = std::move(on_change);
  // Subscribed before the constructor returns: no change after it is missed.
  auto bus = dbus::open_session_bus();
  if (!bus) return;
  dbus::ErrorHolder err;
  dbus_bus_add_match(bus->get(),
                     "type='signal',interface='org.freedesktop.portal.Settings',member='SettingChanged',"
                     "arg0='org.freedesktop.appearance',arg1='color-scheme'",
                     &err.error);
  if (err.is_set()) return;
  m_state->bus = std::move(bus).value();
  std::thread([state = m_state] { state->run(); }).detach();
}

AppearanceWatcher::~AppearanceWatcher() {
  std::lock_guard lock(m_state->callback);
  m_state->stopped = true;
}

}  // namespace kelvarin::platform
