// Showing a file in the file manager on Linux desktops: the FileManager1 interface on the session
// bus, which Nautilus, Dolphin, Nemo, Thunar and Caja implement; the folder itself when none answers.
#include "platform/Platform.h"

#include "core/Url.h"
#include "platform/posix/DBusUtil.h"

namespace kelvarin::platform {

namespace {

constexpr int kCallTimeoutMs = 5000;

// "file://" and the absolute path, each segment percent-encoded.
std::string file_uri(const fs::path& absolute) {
  std::string uri = "file://";
  for (const auto& part : absolute.relative_path()) uri += "/" + url_encode(part.native());
  return uri;
}

Status show_items(const std::string& uri) {
  KEL_TRY(dbus::Connection bus, dbus::open_session_bus());
  dbus::ErrorHolder err;
  dbus::Message call(
      dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                   "org.freedesktop.FileManager1", "ShowItems"));
  if (!call) return Error("out of memory");
  const char* uri_text = uri.c_str();
  const char** uris = &uri_text;
  const char* startup_id = "";
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &uris, 1, DBUS_TYPE_STRING, &startup_id,
                                DBUS_TYPE_INVALID))
    return Error("out of memory");
  dbus::Message reply(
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
