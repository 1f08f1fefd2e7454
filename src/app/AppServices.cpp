#include "app/AppServices.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TokenStore.h"
#include "api/http/Http.h"
#include "api/innertube/SignedIn.h"
#include "api/streams/StreamResolver.h"
#include "api/web/WebSession.h"
#include "app/AccountsWiring.h"
#include "core/Perf.h"
#include "downloads/DownloadQueue.h"
#include "downloads/ToolLocation.h"
#include "platform/Platform.h"
#include "player/proxy/StreamProxy.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "store/DataDir.h"
#include "store/StoreSettingsRow.h"

namespace kelvarin::app {

namespace {

HttpNetwork network_of(const Settings& settings) { return HttpNetwork{settings.proxy, settings.ipv4_only}; }

}  // namespace

// The shared agent takes the latest snapshot's values, whichever of two changes is heard last; the
// previous values come back once the watch has ended.
struct AppServices::NetworkFollower {
  explicit NetworkFollower(SettingsHolder& settings)
      : scope(network_of(*settings.current())), watch(settings.observe([&settings](const SettingsChange& change) {
          if (change.changed("proxy") || change.changed("ipv4_only"))
            set_shared_http_network(network_of(*settings.current()));
        })) {}

  ScopedHttpNetwork scope;
  Observers<SettingsChange>::Subscription watch;
};

Result<std::unique_ptr<AppServices>> AppServices::start(AppOptions options) {
  std::unique_ptr<AppServices> s(new AppServices());
  s->m_data_dir = options.data_dir ? *options.data_dir : resolve_data_dir();
  s->m_clock = options.clock ? options.clock : &system_clock();
  if (options.endpoints) s->m_endpoints_scope.emplace(std::move(*options.endpoints));

  // The store obeys the recording switches of the settings loaded next (nothing is recorded before).
  if (!options.store.recording_flags)
    options.store.recording_flags = [services = s.get()] {
      return services->m_settings ? recording_flags_of(*services->m_settings->current()) : RecordingFlags{};
    };
  KEL_TRY(s->m_store, Store::open(s->m_data_dir / "kelvarin.db", *s->m_clock, std::move(options.store)));
  // Loaded now, before anything reads them: no first read ever waits for the file or the store.
  s->m_settings = SettingsHolder::load({s->settings_file(), std::make_shared<StoreSettingsRow>(*s->m_store)});
  s->m_network = std::make_unique<NetworkFollower>(*s->m_settings);
  s->m_settings_scope.emplace(*s->m_settings);

  s->m_accounts_context =
      std::make_unique<auth::ScopedAccountsContext>(*s->m_clock, s->m_data_dir, *s->m_store, *s->m_settings);
  s->m_device_account = std::make_unique<auth::TokenStoreAccount>();
  s->m_sign_ins = std::make_unique<SignedInServices>(accounts_signed_in_services());
  s->m_signed_in_scope = std::make_unique<ScopedSignedInServices>(*s->m_sign_ins);
  web::remove_leftover_signin_files(s->m_data_dir);
  s->m_tools = std::make_unique<ToolLocator>(program_tool_places(s->m_data_dir));

  s->m_streams = std::make_unique<StreamResolver>(program_stream_backends(*s->m_settings, *s->m_tools), *s->m_settings,
                                                  *s->m_clock);
  s->m_proxy = std::make_unique<proxy::ProxyService>(proxy::program_proxy_options(*s->m_settings));
  s->m_downloads = std::make_unique<DownloadQueue>(
      *s->m_store, default_download_services(*s->m_streams, *s->m_settings, *s->m_tools));
  s->m_downloads->load_history();
  return s;
}

// Defaulted here because the header only forward-declares most of the member types, and unique_ptr
// needs the complete type to delete its object.
AppServices::~AppServices() = default;

std::filesystem::path AppServices::settings_file() const { return m_data_dir / "settings.json"; }

std::shared_ptr<const Endpoints> AppServices::endpoints() const { return kelvarin::endpoints(); }

std::shared_ptr<HttpAgent> AppServices::http() const { return http_shared_agent(); }

StartingServices::StartingServices(AppOptions options)
    : m_data_dir(options.data_dir ? *options.data_dir : resolve_data_dir()), m_options(std::move(options)) {
  // Pins the resolved folder, so start() uses the one data_dir() reports and does not resolve it a
  // second time.
  m_options.data_dir = m_data_dir;
}

StartingServices::~StartingServices() {
  // Destroying a joinable std::thread ends the program, and the thread still writes to this
  // object's members.
  if (m_thread.joinable()) m_thread.join();
}

void StartingServices::begin() {
  // The thread first: while it runs, its result is its own to write.
  if (m_thread.joinable() || m_result) return;
  m_thread = std::thread([this] {
    platform::set_current_thread_name("services");
    m_result.emplace(AppServices::start(std::move(m_options)));
    perf_mark("store");
    perf_mark("display");
  });
}

Result<std::unique_ptr<AppServices>> StartingServices::take() {
  begin();
  // The join also makes the thread's write to m_result visible here.
  if (m_thread.joinable()) m_thread.join();
  if (m_taken) return Error("the program's services were taken already");
  // Set for an error as well: the first call returns start()'s error, a second one the error
  // above.
  m_taken = true;
  return std::move(*m_result);
}

}  // namespace kelvarin::app
