#pragma once
// The cards' and pages' context menus as OpenMenu entries (label, icon, handler), built from their rows (MenuRules.h)
// when a menu opens, never kept: each handler holds copies of what it acts on, so it stays valid
// whatever happens to the card or page afterwards. The shell's menu layer draws the open menu and
// runs the picked entry.
//
// The player's and rich text's own menus are player/PlayerMenu.h and widgets/TextMenu.h; the open
// menu is the kit's (mod/OpenMenu.h, the context's menu()).
//
// Openers (the QML singleton `Menus`, or C++):
//   onClicked: mouse => Menus.openVideoMenu(card.item, pos.x, pos.y)   // a card's overflow button
//   Menus.openPlayerMenu(x, y)                                        // the player view, right press
//   Menus.openTextMenu(text, x, y)                                    // rich text, right press
// Pages build theirs with the cards' parts the wiring gave them (CardContext.h):
// channel_context_menu(cards, id, name) (the channel page's menu button), unsubscribe_action(cards,
// id, name) (the subscriptions page's channel rows), download_entry_action(cards, video, format,
// label) (the watch page's download button).
//
// The entries act through those parts: the store, settings, shell, toasts, Player and cards; what
// they call beyond those goes through the MenuHooks (app/MenuHooks.h), which the download list and
// the external players set when they exist.
//
// Thread safety: UI thread only.

#include "model/Items.h"
#include "ui/app/MenuHooks.h"
#include "ui/kit/OpenMenu.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class CardItem;
class UiContext;
struct CardContext;

// The video menu of a card or the watch page (reads the video's one history row).
std::vector<ContextMenuItem> video_context_menu(const CardContext& ui, const VideoItem& video);
// The channel page's menu.
std::vector<ContextMenuItem> channel_context_menu(const CardContext& ui, const std::string& channel_id,
                                                  const std::string& channel_name);
// The subscriptions page's "Unsubscribe" entry: the store, the account and a toast.
ContextMenuItem unsubscribe_action(const CardContext& ui, const std::string& channel_id,
                                   const std::string& channel_name);
// The watch page's download menu: one entry per offered format ("audio" gets the music icon).
ContextMenuItem download_entry_action(const CardContext& ui, const VideoItem& video, const std::string& format,
                                      std::string label);

// One per engine, over its context (the session's table, read when QML makes it).
class Menus final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Menus(UiContext& ui, QObject* parent = nullptr) : QObject(parent), m_ui(ui) {}
  static Menus* create(QQmlEngine* engine, QJSEngine*);

  // x and y in window coordinates.
  Q_INVOKABLE void openVideoMenu(const kelvarin::ui::CardItem& item, double x, double y);
  Q_INVOKABLE void openPlayerMenu(double x, double y);
  // The text menu of a rich text (its web links found in it).
  Q_INVOKABLE void openTextMenu(const QString& text, double x, double y);

 private:
  UiContext& m_ui;
};

}  // namespace kelvarin::ui
