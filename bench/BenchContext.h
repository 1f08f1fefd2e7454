#pragma once
// The interface context of a benchmark's engine, with every part the program's interface session
// gives a page before it makes one (ui/startup/Startup.cpp): its kit, the store and the settings
// (the benchmark's own, or a store in a temporary folder and default settings that persist
// nothing), a signed-out device account and the sign-ins' answers, shared jobs that fail offline, a
// watch session, the player's slot, the picture-in-picture window, Home's run state, the pages'
// scroll state, menu hooks, a shell that only records and the cards' shared state over the store.
// The benchmark sets what else its objects use (the player, the downloads) on `ui` and keeps this
// object while the engine's objects live.

#include "../tests/support/FakeAccount.h"
#include "../tests/support/OfflineJobs.h"
#include "BenchLibrary.h"
#include "FakeShell.h"
#include "api/innertube/SignedIn.h"
#include "core/Clock.h"
#include "core/Worker.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/WatchSession.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/home/HomeRunState.h"
#include "ui/player/PipWindow.h"
#include "ui/player/PlayerSlot.h"
#include "ui/startup/Wiring.h"
#include "ui/widgets/SmoothScroll.h"

#include <QQmlEngine>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace kelvarin::bench {

// A store in a fresh temporary folder, removed with it.
struct TempStore {
  explicit TempStore(const Clock& clock = system_clock()) {
    auto opened = Store::open(dir / "kelvarin.db", clock);
    if (!opened) std::abort();
    store = std::move(opened).value();
  }
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;
  std::filesystem::path dir = make_temp_dir();
  std::unique_ptr<Store> store;
  ~TempStore() {
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

struct BenchContext {
  BenchContext(ui::UiKit& kit, QQmlEngine& engine, Store* store = nullptr, SettingsHolder* settings = nullptr) {
    if (!store) {
      own_store = std::make_unique<TempStore>();
      store = own_store->store.get();
    }
    kit.attach_engine(&engine);
    ui.set_store(store);
    ui.set_settings(settings ? settings : &own_settings);
    ui.set_account(&account);
    ui.set_sign_ins(&sign_ins);
    ui.set_kit(&kit);
    ui.set_part<ui::WatchSession>(&watch);
    ui.set_part<ui::ShellActions>(&shell);
    ui.set_part<ui::MenuHooks>(&hooks);
    ui.set_part<ui::ScrollState>(&scroll);
    ui.set_part<ui::PlayerSlot>(&slot);
    ui.set_part<ui::PipWindows>(&pip);
    ui.set_part<ui::home::HomeRunState>(&home);
    ui.set_shared_jobs(&jobs);
    ui.set_streams(&streams);
    cards = std::make_unique<ui::CardServices>(*store, kit, thread_worker(), ui::program_branding_jobs());
    ui.set_part<ui::CardServices>(cards.get());
    ui.attach(engine);
  }
  std::unique_ptr<TempStore> own_store;
  SettingsHolder own_settings;
  test::FakeAccount account;  // signed out
  SignedInServices sign_ins = signed_out_services();
  ui::WatchSession watch;
  test::FakeShellActions shell;
  ui::MenuHooks hooks;
  ui::ScrollState scroll;
  ui::PipWindows pip;
  ui::home::HomeRunState home;
  ui::SharedJobs jobs = test::offline_shared_jobs();
  StreamResolver streams{test::offline_stream_backends(), own_settings};
  ui::PlayerSlot slot{nullptr, &pip};
  std::unique_ptr<ui::CardServices> cards;
  ui::UiContext ui;
};

}  // namespace kelvarin::bench
