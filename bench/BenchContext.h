#pragma once
// The interface context of a benchmark's engine: its kit, a watch session, the cards' shared state
// and a shell that only records; the benchmark sets what else its objects use (the player, the
// store) on `ui` and keeps this object while the engine's objects live.

#include "FakeShell.h"
#include "ui/app/WatchSession.h"
#include "ui/cards/CardServices.h"
#include "ui/mod/UiContext.h"
#include "ui/mod/UiKit.h"

#include <QQmlEngine>

namespace kelvarin::bench {

struct BenchContext {
  BenchContext(ui::UiKit& kit, QQmlEngine& engine) {
    ui.set_kit(&kit);
    ui.set_watch(&watch);
    ui.set_cards(&ui::CardServices::instance());
    ui.set_shell(&shell);
    ui.attach(engine);
  }
  ui::WatchSession watch;
  test::FakeShellActions shell;
  ui::UiContext ui;
};

}  // namespace kelvarin::bench
