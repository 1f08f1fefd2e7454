#pragma once
// What the cards' actions reach besides their own item: the store, the settings, the device account
// and the account's jobs, the worker results' executor, toasts, the open menu, the shell, the menus'
// hooks, the cards' shared state and the Player (its queue). A plain struct of references: a page
// holds the one the wiring built for it (ui/startup/Wiring.h), a card or a menu QML made builds it
// from its engine's context when an action runs.
//
//   const CardContext cards = card_context(ui);                       // the wiring, for a page
//   m_menu.open(x, y, video_context_menu(cards, video));             // a page's menu button
//   subscribe_click(card_context(*m_ui), m_channel);                 // a card QML made
//
// Every part must outlive the struct and what was built from it (a menu's entries hold copies).
//
// Thread safety: UI thread only.

namespace kelvarin {
class Executor;
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::auth {
class DeviceAccount;
}

namespace kelvarin::ui {

class CardServices;
class OpenMenu;
class PlayerEntity;
class ShellActions;
class Toasts;
class UiContext;
struct MenuHooks;
struct SharedJobs;

struct CardContext {
  Store& store;
  SettingsHolder& settings;
  const auth::DeviceAccount& account;
  const SharedJobs& shared_jobs;
  Executor& executor;
  Toasts& toasts;
  OpenMenu& menu;
  ShellActions& shell;
  MenuHooks& menu_hooks;
  CardServices& cards;
  // Null where the program made none (views that never play); "Add to queue" then needs the hook.
  PlayerEntity* player = nullptr;
};

// The cards' parts of the session's context (each one required, the Player optional).
CardContext card_context(const UiContext& ui);

}  // namespace kelvarin::ui
