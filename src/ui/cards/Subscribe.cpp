#include "ui/cards/Subscribe.h"

#include "api/accounts/TokenStore.h"
#include "api/accounts/TvActions.h"
#include "i18n/I18n.h"
#include "store/Subscriptions.h"
#include "ui/cards/CardServices.h"
#include "ui/mod/QtWorker.h"
#include "ui/mod/Toasts.h"

namespace kelvarin::ui {

void subscribe_click(const ChannelItem& channel) {
  const bool was_subscribed = is_subscribed(channel.id);
  // A change the library refused is shown as such, and the account is left as it is.
  if (was_subscribed) {
    if (toast_if_failed(unsubscribe_channel(channel.id))) return;
    show_toast_owned(tr_fmt("Unsubscribed from {0}", channel.name));
  } else {
    if (toast_if_failed(upsert_subscription(channel.id, channel.name, channel.avatar))) return;
    show_toast_owned(tr_fmt("Subscribed to {0}", channel.name));
  }
  toggle_subscription(channel.id, !was_subscribed);
  CardServices::instance().set_subscribed(channel.id, !was_subscribed);
}

void toggle_subscription(std::string channel_id, bool subscribe) {
  if (!auth::device_signed_in() || channel_id.empty()) return;
  run_on_worker(
      &CardServices::instance(),
      [id = std::move(channel_id), subscribe] { return auth::job_tv_set_subscription(id, subscribe); },
      [](const Status& status) {
        if (!status.ok()) show_toast(tr("Couldn't update the subscription on your YouTube account"));
      });
}

}  // namespace kelvarin::ui
