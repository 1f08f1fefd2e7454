#pragma once
// The interface context of a benchmark's engine: its kit, a watch session, the player's slot, the
// picture-in-picture window, Home's run state, shared jobs that fail offline, the pages' scroll state, menu hooks and a
// shell that only records, and, given a store, the cards' shared state over it; the benchmark sets what else its
// objects use (the player, the settings) on `ui` and keeps this object while the engine's objects live.

#include "../tests/support/OfflineJobs.h"
#include "FakeShell.h"
#include "api/innertube/SignedIn.h"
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

#include <memory>

namespace kelvarin::bench {

struct BenchContext {
  BenchContext(ui::UiKit& kit, QQmlEngine& engine, Store* store = nullptr) {
    kit.attach_engine(&engine);
    ui.set_kit(&kit);
    ui.set_watch(&watch);
    ui.set_shell(&shell);
    ui.set_menu_hooks(&hooks);
    ui.set_scroll_state(&scroll);
    ui.set_player_slot(&slot);
    ui.set_pip_windows(&pip);
    ui.set_home_state(&home);
    ui.set_sign_ins(&sign_ins);
    ui.set_shared_jobs(&jobs);
    if (store) {
      ui.set_store(store);
      cards = std::make_unique<ui::CardServices>(*store, kit, ui::program_branding_jobs());
      ui.set_cards(cards.get());
    }
    ui.attach(engine);
  }
  ui::WatchSession watch;
  test::FakeShellActions shell;
  ui::MenuHooks hooks;
  ui::ScrollState scroll;
  ui::PipWindows pip;
  ui::home::HomeRunState home;
  SignedInServices sign_ins = signed_out_services();
  ui::SharedJobs jobs = test::offline_shared_jobs();
  ui::PlayerSlot slot{nullptr, &pip};
  std::unique_ptr<ui::CardServices> cards;
  ui::UiContext ui;
};

}  // namespace kelvarin::bench
