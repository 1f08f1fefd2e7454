#pragma once
// The cards over real parts: a store file, the settings, the interface kit and its context in the
// harness (the cards' shared state over the store), the real shell (whose navigation records where
// clicks go; its pages are stub pages) and the watch positions the cards read. Cards are loaded as QML
// with the context property `cards` (a CardList) holding their items.

#include "StubPages.h"
#include "TempDir.h"
#include "UiHarness.h"

#include "player/controller/WatchProgressMap.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/cards/CardList.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/Toasts.h"
#include "ui/shell/AppShell.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::ui::test_cards {

inline VideoItem video(std::string id, std::string title = "A video",
                       std::optional<std::string> channel_id = "UCchan") {
  VideoItem v;
  v.id = std::move(id);
  v.title = std::move(title);
  v.channel_name = "Some Channel";
  v.channel_id = std::move(channel_id);
  // No image by default: tests that draw images serve them from a fake server.
  v.duration_text = "12:34";
  v.views_text = "1.2M views";
  v.published_text = "3 days ago";
  return v;
}

struct CardsFixture {
  CardsFixture() {
    h.apply_settings(*settings_scope.holder().current());
    h.use_settings(settings_scope.holder());
    h.use_store(*db);
    AppShell::Deps deps;
    deps.pages = &pages;
    deps.ui = &h.context();
    deps.worker = &thread_worker();
    deps.services.settings = [] { return shell_settings_of(*current_settings()); };
    shell = std::make_unique<AppShell>("", std::move(deps));
    h.cards().attach_watch_progress(progress);
    h.set_context("cards", &list);
  }
  ~CardsFixture() {
    h.unload();
    shell.reset();
  }

  // Changes the settings (settings.json keys, SettingsKeys.h) and publishes them to the views.
  void change_settings(std::string_view keys) {
    EXPECT_TRUE(test::set_settings(settings_holder(), keys));
    h.apply_settings(*current_settings());
  }
  const Route& route() const { return shell->navigation().route(); }
  size_t tabs() const { return shell->navigation().tabs().size(); }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const auto& t : h.kit().toasts()->list().list()) out.push_back(t.message);
    return out;
  }
  std::vector<std::string> menu_labels() {
    std::vector<std::string> out;
    for (const auto& item : h.kit().menu()->items()) out.push_back(item.label);
    return out;
  }

  test::TempDir dir;
  ManualClock clock;
  std::unique_ptr<Store> db = std::move(Store::open(dir.path() / "kelvarin.db", clock).value());
  ScopedSettings settings_scope;  // the defaults
  PageFactory pages = test::stub_pages();
  CardList list;  // outlives the views
  std::shared_ptr<player::WatchProgressMap> progress = std::make_shared<player::WatchProgressMap>();
  test::UiHarness h;
  std::unique_ptr<AppShell> shell;
};

}  // namespace kelvarin::ui::test_cards
