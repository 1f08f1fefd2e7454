#pragma once
// The composition root: the program's services, built once at start-up and handed down.
//
// AppServices::start() resolves the data folder, opens the store (checking and, if need be,
// rebuilding the database), loads the settings from settings.json and the store's row at once, and
// builds what depends on them: the shared HTTP agent's proxy and IPv4 switch (kept following the
// settings), the yt-dlp and FFmpeg lookups over the data folder, the stream resolver with its
// signed-in retry, the stream proxy service, the downloads (their queue, with the download history
// restored), and the sign-ins' functions for the InnerTube jobs. The store, the stream resolver and
// the stream proxy are handed to whoever uses them (store(), streams(), stream_proxy()); the store
// and the settings also to the sign-ins' context (api/accounts/AccountsContext.h), whose modules
// (the device tokens, the browser session, the avatar cache) keep their own process state over
// them; the tool lookups to the downloads, the stream resolver's yt-dlp runs and the settings page's
// tool jobs (tools()). Only the settings holder it installs as the process's own for the lifetime of
// the object, for the interface's readers of current_settings() and the texts' language.
//
// Who gets it: main() builds the one AppServices and keeps it until the process ends. Everything
// built after it takes a reference, `AppServices&`, handed down from there: a UI view model is given
// the reference by whoever creates it (the shell, a page), keeps it as a member and reads what it
// needs through it (settings().current(), store(), streams(), ...). A view model never builds services of its own and
// never reaches for a second root. Tests build one over a TempDir, or install the single pieces they need.
//
// Threads: start() runs before any window exists (the database check and a salvage run there unless
// the store's options leave the check for later: Store::finish_check()), on
// the main thread or, through StartingServices below, on a thread of its own while the main thread
// prepares what needs no service. The accessors may be called from any thread; the objects they return document
// their own rules.

#include "core/Clock.h"
#include "core/Endpoints.h"
#include "core/Installed.h"
#include "core/Result.h"
#include "store/Store.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace kelvarin {

class DownloadQueue;
class HttpAgent;
class ToolLocator;
class SettingsHolder;
class ScopedSignedInServices;
struct SignedInServices;
class StreamResolver;

namespace auth {
class DeviceAccount;
class ScopedAccountsContext;
}  // namespace auth
namespace proxy {
class ProxyService;
}

namespace app {

struct AppOptions {
  // The data folder; none: resolve_data_dir() (KELVARIN_DATA_DIR, else the user's application data).
  std::optional<std::filesystem::path> data_dir;
  // The clock of the store and the sign-ins; null: the system clock. Must outlive the services.
  const Clock* clock = nullptr;
  // Replaces every remote host while the services live; none: the hosts stay as they are.
  std::optional<Endpoints> endpoints;
  // The store's options (time-outs, where its notices go); recording_flags empty: the services'
  // settings.
  StoreOptions store;
};

class AppServices {
 public:
  // Builds and installs everything; fails with the store's error ("open db: ...", "init db: ...")
  // when the database cannot be opened. Also deletes the cookie files and sign-in browser profiles
  // that a crashed run left in the data folder.
  static Result<std::unique_ptr<AppServices>> start(AppOptions options = {});

  // Puts back what was installed before, the later pieces first, after letting the progress writer
  // apply what it was sent.
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  const std::filesystem::path& data_dir() const { return m_data_dir; }
  // data_dir() / "settings.json".
  std::filesystem::path settings_file() const;
  const Clock& clock() const { return *m_clock; }

  Store& store() { return *m_store; }
  SettingsHolder& settings() { return *m_settings; }
  // The current set of remote hosts.
  std::shared_ptr<const Endpoints> endpoints() const;
  // The shared HTTP agent for the current settings (rebuilt when the proxy setting changes).
  std::shared_ptr<HttpAgent> http() const;
  // The yt-dlp and FFmpeg lookups over the data folder and the program's folder.
  ToolLocator& tools() { return *m_tools; }
  StreamResolver& streams() { return *m_streams; }
  proxy::ProxyService& stream_proxy() { return *m_proxy; }
  // The downloads of this run and the restored history; three download threads.
  DownloadQueue& downloads() { return *m_downloads; }
  // The device account of the token store (kept in the store's "auth" row).
  const auth::DeviceAccount& device_account() const { return *m_device_account; }
  // The sign-ins' functions the InnerTube jobs use (installed for them too).
  const SignedInServices& sign_ins() const { return *m_sign_ins; }

 private:
  AppServices() = default;

  std::filesystem::path m_data_dir;
  const Clock* m_clock = nullptr;
  // Declared in the order of building, so destroyed in reverse: each piece is uninstalled before it goes.
  std::optional<ScopedEndpoints> m_endpoints_scope;
  std::unique_ptr<Store> m_store;
  std::unique_ptr<SettingsHolder> m_settings;
  // Keeps the shared HTTP agent's proxy and IPv4 switch those of the settings.
  struct NetworkFollower;
  std::unique_ptr<NetworkFollower> m_network;
  std::optional<ScopedInstall<SettingsHolder>> m_settings_scope;
  std::unique_ptr<auth::ScopedAccountsContext> m_accounts_context;
  std::unique_ptr<auth::DeviceAccount> m_device_account;
  std::unique_ptr<SignedInServices> m_sign_ins;
  std::unique_ptr<ScopedSignedInServices> m_signed_in_scope;
  std::unique_ptr<ToolLocator> m_tools;
  std::unique_ptr<StreamResolver> m_streams;
  std::unique_ptr<proxy::ProxyService> m_proxy;
  // Last: its downloads use everything above and are cancelled before it goes.
  std::unique_ptr<DownloadQueue> m_downloads;
};

// AppServices::start() on a thread of its own, so that what start-up does without the services (the
// interface's engine and compiled components) runs while the store is opened and checked. The data
// folder is resolved at once, on the caller's thread; begin() starts the thread (named "services",
// it marks "store" when it is done, with KELVARIN_PERF), take() waits for it.
//
// Begin only once nothing changes the process's environment any more (the toolkit's application
// object may, as it is made): the services read it.
//
// Threads: one owner thread makes it, calls begin() and take() and destroys it.
class StartingServices {
 public:
  explicit StartingServices(AppOptions options);
  // Waits for the thread; services not taken go with it.
  ~StartingServices();
  StartingServices(const StartingServices&) = delete;
  StartingServices& operator=(const StartingServices&) = delete;

  const std::filesystem::path& data_dir() const { return m_data_dir; }

  // Starts building them; once (later calls do nothing).
  void begin();
  // Waits until they are built (beginning first if need be): the services, once (later calls
  // fail), or start()'s error.
  Result<std::unique_ptr<AppServices>> take();

 private:
  std::filesystem::path m_data_dir;
  AppOptions m_options;
  std::optional<Result<std::unique_ptr<AppServices>>> m_result;
  bool m_taken = false;
  std::thread m_thread;
};

}  // namespace app
}  // namespace kelvarin
