#pragma once
// Following a channel. The store changes at once and the user sees a toast; when a device account is
// signed in, the change is repeated on the account in the background, and only a failure there is
// told ("Couldn't update the subscription on your YouTube account"; the local change stays).
//
//   SubscribeButton { objectName: "chs-" + card.channelId; subscribed: card.subscribed
//                     onClicked: card.toggleSubscription() }      // ChannelCardModel calls the flow
//   subscribe_click(cards, channel);                               // pages with a channel record
//   toggle_subscription(cards, id, false);                         // after a page's own store change
// (`cards`: the cards' parts, CardContext.h).
//
// Thread safety: UI thread only; the account request runs on a worker.

#include "model/Items.h"

#include <string>

namespace kelvarin::ui {

struct CardContext;

// The subscribe button's click: the store's answer now (not what the button showed) decides the
// direction; the channel is followed (with its avatar) or unfollowed, the toast is shown, and the
// account follows; every card of the channel draws again when the store's notice of the write comes.
void subscribe_click(const CardContext& ui, const ChannelItem& channel);

// Repeats a follow or unfollow on the signed-in account; nothing without an account or for an empty
// id.
void toggle_subscription(const CardContext& ui, std::string channel_id, bool subscribe);

}  // namespace kelvarin::ui
