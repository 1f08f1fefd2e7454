#pragma once
// What the shell's views need from the root view's state and services beyond navigation and the
// search box: the shell's own flags, the signed-in account, the player's current video, and the
// account and key actions. The root view implements it; tests use a fake. (The library lists the
// sidebar and the tab strip show come from the store the views are given.)
//
// Thread safety: UI thread only.

#include "ui/shell/ShellKeys.h"

#include <optional>
#include <string>

namespace kelvarin::shell {

// The device-signed-in account as the top bar shows it.
struct AccountInfo {
  std::string name;
  std::optional<std::string> handle;
  std::optional<std::string> avatar;
};

// The player's current video.
struct CurrentVideo {
  std::string id;
  std::string title;
  std::string channel_name;
  bool is_short = false;

  bool operator==(const CurrentVideo&) const = default;
};

class ShellViewHost {
 public:
  virtual ~ShellViewHost() = default;

  // The pop-over of the downloads button.
  virtual bool downloads_open() const = 0;
  virtual void set_downloads_open(bool open) = 0;
  // The full sidebar (true) or the rail, on every route but Watch.
  virtual bool sidebar_expanded() const = 0;
  virtual void set_sidebar_expanded(bool expanded) = 0;
  // The sidebar lists every followed channel instead of the first seven.
  virtual bool show_all_subscriptions() const = 0;
  virtual void set_show_all_subscriptions(bool all) = 0;
  // The player covers the window (OS fullscreen or window fill).
  virtual bool fullscreen() const = 0;

  // Signed in through the device sign-in (tokens with a refresh token); none otherwise.
  virtual std::optional<AccountInfo> device_account() const = 0;
  virtual std::optional<CurrentVideo> current_video() const = 0;

  virtual void start_device_sign_in() = 0;
  virtual void sign_out() = 0;
  // "Sync subscriptions": the account's followed channels copied in, the outcome in a toast.
  virtual void sync_subscriptions() = 0;
  // "Your channel": the channel page at this web address is resolved and opened.
  virtual void open_my_channel(const std::string& address) = 0;
  virtual void show_toast(const std::string& message) = 0;
  // Selects a saved file in the file manager.
  virtual void show_in_folder(const std::string& path) = 0;

  // Keys that reach the root view; whether the shell took the key.
  virtual bool key_down(const ui::KeyEvent& event, const ui::KeyFocus& focus) = 0;
  virtual void key_up(const std::string& key) = 0;
};

}  // namespace kelvarin::shell
