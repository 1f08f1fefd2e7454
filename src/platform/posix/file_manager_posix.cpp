// Showing a file in the file manager on Linux desktops: the FileManager1 interface on the session
// bus, which Nautilus, Dolphin, Nemo, Thunar and Caja implement; the folder itself when none answers.
#include "platform/Platform.h"

#include "core/Url.h"

#include <dbus/dbus.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>

namespace kelvarin::platform {

namespace {

constexpr int kCallTimeoutMs = 5000;

// "file://" and the absolute path, each segment percent-encoded.
std::string file_uri(const fs::path& absolute) {
  std::string uri = "file://";
  for (const auto& part : absolute.relative_path()) uri += "/" + url_encode(part.native());
  return uri;
}

struct DBusErrorHolder {
  DBusError error;
  DBusErrorHolder() { dbus_error_init(&error); }
  ~DBusErrorHolder() { dbus_error_free(&error); }
  std::string text() const { return dbus_error_is_set(&error) ? fmt::format("{}: {}", error.name, error.message) : ""; }
};

struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};

Status show_items(const std::string& uri) {
  // The address is read on every call rather than through libdbus's once-per-process cache.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return Error("no session bus");
  DBusErrorHolder err;
  std::unique_ptr<DBusConnection, ConnectionCloser> bus(dbus_connection_open_private(address, &err.error));
  if (!bus) return Error(fmt::format("session bus: {}", err.text()));
  dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
  if (!dbus_bus_register(bus.get(), &err.error)) return Error(fmt::format("session bus: {}", err.text()));

  std::unique_ptr<DBusMessage, MessageUnref> call(dbus_message_new_method_call(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems"));
  if (!call) return Error("out of memory");
  const char* uri_text = uri.c_str();
  const char** uris = &uri_text;
  const char* startup_id = "";
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &uris, 1, DBUS_TYPE_STRING, &startup_id,
                                DBUS_TYPE_INVALID))
    return Error("out of memory");
  std::unique_ptr<DBusMessage, MessageUnref> reply(
      dbus_connection_send_with_reply_and_block(bus.get(), call.get(), kCallTimeoutMs, &err.error));
  if (!reply) return Error(fmt::format("ShowItems: {}", err.text()));
  return {};
}

}  // namespace

Status show_in_file_manager(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Error(fmt::format("show in folder: not a file: {}", path_to_utf8(file)));
  fs::path absolute = fs::absolute(file, ec).lexically_normal();
  if (ec) return Error(fmt::format("show in folder: {}", ec.message()));

  Status shown = show_items(file_uri(absolute));
  if (shown.ok()) return {};
  Status opened = open_external(path_to_utf8(absolute.parent_path()));
  if (!opened.ok())
    return Error(fmt::format("show in folder: {}; {}", shown.error().to_string(), opened.error().to_string()));
  return {};
}

}  // namespace kelvarin::platform
