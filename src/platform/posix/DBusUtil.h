#pragma once
// Small owners over libdbus for the Linux implementation; not for use outside posix/.

#include "core/Result.h"

#include <dbus/dbus.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kelvarin::platform::dbus {

// The desktop portal: its bus name and the one object that serves its interfaces.
inline constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

struct ErrorHolder {
  DBusError error;
  ErrorHolder() { dbus_error_init(&error); }
  ~ErrorHolder() { dbus_error_free(&error); }
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  bool is_set() const { return dbus_error_is_set(&error); }
  std::string text() const { return is_set() ? fmt::format("{}: {}", error.name, error.message) : ""; }
};

struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A private connection to the session bus, registered, that never ends the process when the bus
// goes away. The address is read on every call rather than through libdbus's once-per-process cache.
inline Result<Connection> open_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return Error("no session bus");
  ErrorHolder err;
  Connection bus(dbus_connection_open_private(address, &err.error));
  if (!bus) return Error(fmt::format("session bus: {}", err.text()));
  dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
  if (!dbus_bus_register(bus.get(), &err.error)) return Error(fmt::format("session bus: {}", err.text()));
  return bus;
}

}  // namespace kelvarin::platform::dbus
