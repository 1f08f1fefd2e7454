/*
 * A click writes the local store first, then shows a toast, updates the cards and hands the same
 * change to the account. A refused store write ends the flow before any of the later steps. The
 * account request runs on a worker and reports back only through a toast.
 */
#include "ui/cards/Subscribe.h"

#include "api/accounts/TokenStore.h"
#include "i18n/I18n.h"
#include "store/Store.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/SharedJobs.h"
#include "ui/kit/Toasts.h"

namespace kelvarin::ui {

void subscribe_click(const CardContext& ui, const ChannelItem& channel) {
  Store& store = ui.store;
  // Read before the write: the branch, the cards and the account request all use this earlier
  // answer, negated for the new state.
  const bool was_subscribed = store.is_subscribed(channel.id);
  // A change the library refused is shown as such, and the account is left as it is.
  if (was_subscribed) {
    if (toast_if_failed(ui.toasts, store.unsubscribe_channel(channel.id))) return;
    ui.toasts.show(tr_fmt("Unsubscribed from {0}", channel.name));
  } else {
    if (toast_if_failed(ui.toasts, store.upsert_subscription(channel.id, channel.name, channel.avatar))) return;
    ui.toasts.show(tr_fmt("Subscribed to {0}", channel.name));
  }
  ui.cards.set_subscribed(channel.id, !was_subscribed);  // every button of the channel at once
  toggle_subscription(ui, channel.id, !was_subscribed);
}

void toggle_subscription(const CardContext& ui, std::string channel_id, bool subscribe) {
  if (!ui.account.signed_in() || channel_id.empty()) return;
  Toasts& toasts = ui.toasts;
  // The job owns copies of its callable and id, and moves the id out when it runs, so it serves
  // for one run.
  run_on_worker(
      &ui.cards, ui.executor,
      [set = ui.shared_jobs.set_subscription, id = std::move(channel_id), subscribe]() mutable {
        return set(std::move(id), subscribe);
      },
      [&toasts](const Status& status) {
        if (!status.ok()) toasts.show(std::string(tr("Couldn't update the subscription on your YouTube account")));
      });
}

}  // namespace kelvarin::ui
