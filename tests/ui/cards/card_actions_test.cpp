// What the cards' actions do to real parts: the video menu's entries on the store, the settings,
// the clipboard, the tabs and the queue; the player and channel menus; the subscribe button against a store file and a
// fake account service; and one DeArrow lookup per video however many cards show it.
#include "CardsFixture.h"
#include "FakeServer.h"
#include "StoreStatements.h"
#include "TestPlayer.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TokenStore.h"
#include "api/services/DeArrow.h"
#include "api/services/SponsorBlock.h"
#include "core/Endpoints.h"
#include "store/History.h"
#include "store/Store.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/Menus.h"
#include "ui/player/PlayerMenu.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kelvarin::ui {
namespace {

using test_cards::CardsFixture;
using test_cards::video;

const ContextMenuItem* entry(const std::vector<ContextMenuItem>& items, const std::string& label) {
  for (const auto& item : items)
    if (item.label == label) return &item;
  return nullptr;
}

// Runs an entry as the shell's menu layer does when it is picked.
void pick(const std::vector<ContextMenuItem>& items, const std::string& label) {
  const ContextMenuItem* e = entry(items, label);
  ASSERT_TRUE(e) << label;
  (*e->handler)();
}

std::vector<QQuickItem*> all_named(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == name) out.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

TEST(VideoMenuActions, EachEntryActsOnItsOwnCopyOfTheVideo) {
  CardsFixture f;
  std::vector<VideoItem> queued, downloads;
  std::vector<std::pair<std::string, double>> external;
  f.h.menu_hooks() = {[&](const VideoItem& v) { queued.push_back(v); },
                      [&](const VideoItem& v, const std::optional<std::string>& format) {
                        EXPECT_FALSE(format);  // the download settings choose
                        downloads.push_back(v);
                      },
                      [&](const std::string& id, double start) { external.emplace_back(id, start); }};
  VideoItem v = video("menuVideo01", "A watched video");
  EXPECT_TRUE(f.db->record_history(v));
  f.progress->set(v.id, 30, 600);
  auto items = video_context_menu(card_context(f.h.context()), v);
  v.title = "changed after the menu was built";  // the entries hold their own copies
  ASSERT_EQ(items.size(), 10u);

  pick(items, "Add to queue");
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].title, "A watched video");
  EXPECT_EQ(f.toasts(), std::vector<std::string>{"Added to queue"});
  pick(items, "Download");
  pick(items, "Open in external player");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(external, (std::vector<std::pair<std::string, double>>{{"menuVideo01", 0.0}}));

  // The protected "Watch later", not a user list of the same name; a second save toasts again.
  const int64_t own = *f.db->create_playlist("Watch later");
  pick(items, "Save to Watch later");
  pick(items, "Save to Watch later");
  EXPECT_EQ(f.toasts(), (std::vector<std::string>{"Added to queue", "Saved to Watch later", "Saved to Watch later"}));
  const auto playlists = f.db->list_playlists().value();
  for (const auto& p : playlists) {
    if (p.is_protected && p.name == "Watch later") {
      EXPECT_TRUE(f.db->playlist_contains(p.id, "menuVideo01"));
    }
    if (p.id == own) {
      EXPECT_FALSE(f.db->playlist_contains(p.id, "menuVideo01"));
    }
  }

  pick(items, "Copy link");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://www.youtube.com/watch?v=menuVideo01");
  EXPECT_EQ(f.toasts().back(), "Link copied to clipboard");

  pick(items, "Open in new tab");
  ASSERT_EQ(f.tabs(), 2u);
  EXPECT_EQ(f.shell->navigation().tabs()[1].route, Route(route::Watch{"menuVideo01", std::nullopt, std::nullopt}));
  EXPECT_EQ(f.route(), Route(route::Home{}));  // opened in the background
  EXPECT_EQ(f.toasts().back(), "Opened in a new tab");

  pick(items, "Don't recommend channel");
  pick(items, "Don't recommend channel");  // blocked once
  EXPECT_EQ(test::setting<std::vector<BlockedChannel>>(settings_holder(), "blocked_channels"),
            (std::vector<BlockedChannel>{{"UCchan", "Some Channel"}}));

  pick(items, "Remove from history");
  EXPECT_FALSE(f.db->history_progress("menuVideo01"));
  EXPECT_FALSE(f.progress->get("menuVideo01"));
  EXPECT_EQ(video_context_menu(card_context(f.h.context()), v).size(), 9u);  // nothing to remove any more

  EXPECT_EQ(f.toasts().back(), "Channel blocked. Manage in Settings → Content filters");
  f.h.menu_hooks() = {};
}

// The account side of following a channel: a fake TV API on 127.0.0.1 and the sign-in record.
struct SubscribeFixture : CardsFixture {
  SubscribeFixture() {
    auth::reset_auth_tokens_for_tests();
    h.context().set_account(&token_account);
    h.context().set_shared_jobs(&jobs);
    server.fallback([this](const test::FakeRequest& r) {
      if (!r.path.starts_with("/youtubei/")) return test::FakeResponse{404, "not found", "text/plain"};  // avatars
      ++account_requests;
      return test::FakeResponse{account_status, "{}"};
    });
    ChannelItem a{"UCfollowme", "Followed Channel", "https://yt3.ggpht.com/a.jpg", "@followme", "1K subscribers"};
    ChannelItem nameless{"", "No Id"};
    list.set_items({a, a, nameless});
    root = h.load_qml(R"(
import QtQuick
import Kelvarin
Column {
    width: 900
    ChannelCard { item: cards.at(0); width: 900 }
    ChannelGridCard { item: cards.at(1); cardWidth: 240 }
    ChannelCard { item: cards.at(2); width: 900 }
})");
  }
  ~SubscribeFixture() { auth::reset_auth_tokens_for_tests(); }
  void sign_in() {
    auth::Stored s;
    s.access_token = "at-1";
    s.refresh_token = "rt-1";
    s.expires_at = clock.unix_seconds() + 3600;
    auth::install_auth_tokens(std::move(s));
  }
  bool drawn_subscribed(const QString& name) { return h.get(name)->property("subscribed").toBool(); }

  test::FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  auth::ScopedAccountsContext accounts{clock, dir.path(), h.context().store(), h.context().settings()};
  auth::TokenStoreAccount token_account;  // the sign-in record above, which the cards are given
  const ui::SharedJobs jobs = ui::program_shared_jobs(h.context().store(), h.context().settings());  // over `server`
  std::atomic<int> account_requests{0};
  std::atomic<int> account_status{200};
  QQuickItem* root = nullptr;
};

TEST(SubscribeButton, FollowsInTheStoreTellsAndRedrawsEveryButtonOfTheChannel) {
  SubscribeFixture f;
  ASSERT_TRUE(f.root);
  EXPECT_FALSE(f.drawn_subscribed("chs-UCfollowme"));
  f.h.click(f.h.get("chs-UCfollowme"));
  const auto followed = f.db->list_subscriptions().value();
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].channel_id, "UCfollowme");
  EXPECT_EQ(followed[0].name, "Followed Channel");
  EXPECT_EQ(followed[0].avatar, "https://yt3.ggpht.com/a.jpg");
  EXPECT_TRUE(f.drawn_subscribed("chs-UCfollowme"));
  EXPECT_TRUE(f.drawn_subscribed("ccs-UCfollowme"));
  EXPECT_EQ(f.route(), Route(route::Home{}));  // the row under the button did not open
  f.h.process();
  EXPECT_EQ(f.account_requests.load(), 0);  // not signed in: the change stays local
  EXPECT_EQ(f.toasts(), std::vector<std::string>{"Subscribed to Followed Channel"});

  // Unfollowed elsewhere while the buttons still say "Subscribed": the store decides, so this click
  // follows again instead of unfollowing.
  EXPECT_TRUE(f.db->unsubscribe_channel("UCfollowme"));
  f.h.click(f.h.get("ccs-UCfollowme"));
  EXPECT_TRUE(f.db->is_subscribed("UCfollowme"));
  f.h.click(f.h.get("ccs-UCfollowme"));
  EXPECT_FALSE(f.db->is_subscribed("UCfollowme"));
  EXPECT_FALSE(f.drawn_subscribed("chs-UCfollowme"));
  EXPECT_EQ(f.toasts().back(), "Unsubscribed from Followed Channel");
}

// Bug: every write to the followed channels (each batch of an import among them) read the whole
// list again on the interface thread, for the buttons. The buttons' channels are looked up by their
// ids on a worker, all the ids asked meanwhile at once, and again once after any number of writes.
TEST(SubscribeButton, ChannelsAreLookedUpByIdOffTheInterfaceThread) {
  CardsFixture f;
  constexpr int kFollowed = 20'000, kAsked = 3'000;
  constexpr const char* kLookUp = "SELECT channel_id, name, avatar FROM subscriptions WHERE channel_id";
  auto id = [](int i) { return fmt::format("UC{:022}", i); };
  ASSERT_TRUE(f.db->batch([&](StoreBatch& b) -> Status {
    for (int i = 0; i < kFollowed; i += 2) KEL_TRY_STATUS(b.upsert_subscription(id(i), "Followed", std::nullopt));
    return ok_status();
  }));
  f.h.process();  // the notice of that write
  test::StoreStatements statements(*f.db);
  CardServices& cards = f.h.cards();
  int heard = 0;
  QObject::connect(&cards, &CardServices::subscriptionsChanged, [&] { ++heard; });
  for (int i = 0; i < kAsked; ++i) EXPECT_FALSE(cards.is_subscribed(id(i))) << "not looked up yet";
  auto answered = [&] {
    for (int i = 0; i < kAsked; ++i)
      if (cards.is_subscribed(id(i)) != (i % 2 == 0)) return false;
    return true;
  };
  ASSERT_TRUE(f.h.run_until(answered));
  EXPECT_EQ(heard, 1) << "one look-up for every id asked";
  EXPECT_EQ(statements.matching(kLookUp).size(), static_cast<size_t>(kAsked));

  // A thousand writes one after another: every id asked is looked up again, at most twice.
  statements.clear();
  for (int i = 1; i < 2'000; i += 2) ASSERT_TRUE(f.db->upsert_subscription(id(i), "Now followed", std::nullopt));
  ASSERT_TRUE(f.h.run_until([&] {
    for (int i = 1; i < 2'000; i += 2)
      if (!cards.is_subscribed(id(i))) return false;
    return true;
  }));
  wait_for_thread_worker_jobs(std::chrono::seconds(30));
  f.h.process();
  EXPECT_LE(statements.matching(kLookUp).size(), static_cast<size_t>(2 * kAsked));
  for (const auto& sql : statements.matching("FROM subscriptions ORDER BY"))  // the shell's sidebar: its first rows
    EXPECT_NE(sql.find("LIMIT"), std::string::npos) << "never the whole list: " << sql;
  EXPECT_EQ(statements.matching("FROM subscriptions", std::this_thread::get_id()), std::vector<std::string>{})
      << "nothing looked up on the interface thread";
}

TEST(SubscribeButton, ASignedInAccountFollowsTooAndOnlyItsFailureIsTold) {
  SubscribeFixture f;
  ASSERT_TRUE(f.root);
  f.sign_in();
  f.h.click(f.h.get("chs-UCfollowme"));
  ASSERT_TRUE(f.h.run_until([&] { return f.server.requests_to("/youtubei/v1/subscription/subscribe").size() == 1; }));
  f.h.run_until([&] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(f.toasts(), std::vector<std::string>{"Subscribed to Followed Channel"});

  f.account_status = 500;
  f.h.click(f.h.get("chs-UCfollowme"));
  ASSERT_TRUE(f.h.run_until([&] { return f.toasts().size() == 3; }));
  EXPECT_EQ(f.toasts()[1], "Unsubscribed from Followed Channel");
  EXPECT_EQ(f.toasts()[2], "Couldn't update the subscription on your YouTube account");
  EXPECT_FALSE(f.db->is_subscribed("UCfollowme"));  // the local change stays

  // A channel without an id changes locally and never reaches the account.
  const int before = f.account_requests.load();
  f.h.click(f.h.get("chs-"));
  EXPECT_EQ(f.toasts().back(), "Subscribed to No Id");
  f.h.run_until([&] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(f.account_requests.load(), before);
}

// Twenty cards of one unknown video started twenty DeArrow lookups, one per card.
TEST(CardDearrow, OneLookupPerVideoHoweverManyCardsShowIt) {
  test::FakeServer server;
  // New ids on every run of the test: the program's DeArrow cache lives as long as the process.
  static int run = 0;
  ++run;
  const std::string known = fmt::format("dearrow{:03d}1", run);
  const std::string failing = fmt::format("dearrow{:03d}2", run);
  std::atomic<int> lookups_known{0}, lookups_failing{0};
  server.fallback([&](const test::FakeRequest& r) {
    if (r.path == "/api/branding/" + hash_prefix(known)) {
      ++lookups_known;
      return test::FakeResponse{200, "{\"" + known + R"(":{"titles":[{"title":"Community title"}],"thumbnails":[]}})"};
    }
    if (r.path == "/api/branding/" + hash_prefix(failing)) ++lookups_failing;
    return test::FakeResponse{500, "down"};
  });
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  CardsFixture f;
  f.change_settings(R"({"dearrow_titles": true})");
  std::vector<Item> items;
  for (int i = 0; i < 20; ++i) items.emplace_back(video(known, "Own title"));
  for (int i = 0; i < 5; ++i) items.emplace_back(video(failing, "Kept title"));
  f.list.set_items(std::move(items));
  QQuickItem* root = f.h.load_qml(R"(
import QtQuick
import Kelvarin
Flow {
    width: 1200
    Repeater { model: 25; delegate: VideoCard { required property int index; item: cards.at(index); cardWidth: 200 } }
})");
  ASSERT_TRUE(root);
  const auto titles = all_named(root, QString::fromStdString("vt-" + known));
  ASSERT_EQ(titles.size(), 20u);
  ASSERT_TRUE(f.h.run_until([&] {
    for (QQuickItem* t : titles)
      if (t->property("text").toString() != "Community title") return false;
    return lookups_failing.load() == 1 && !f.h.cards().branding_in_flight(failing);
  }));
  EXPECT_EQ(lookups_known.load(), 1);

  // The failed lookup keeps the video's own title and is not tried again, even when the cards look
  // again (a settings change).
  f.change_settings(R"({"dearrow_thumbnails": true})");
  f.h.run_until([&] { return false; }, std::chrono::milliseconds(200));
  for (QQuickItem* t : all_named(root, QString::fromStdString("vt-" + failing)))
    EXPECT_EQ(t->property("text").toString(), "Kept title");
  EXPECT_EQ(lookups_failing.load(), 1);
  EXPECT_EQ(lookups_known.load(), 1);
}

// The player menu acts on the playing video with what it read when it opened.
TEST(PlayerMenuActions, CopiesLoopsAndTogglesWhatTheMenuSawWhenItOpened) {
  CardsFixture f;
  test_cards::TestPlayer p(f.h, "playingVid1");
  p.player().seek(125.9);
  auto items = player_menu_items(*p.entity, *f.h.kit().toasts());
  ASSERT_EQ(items.size(), 6u);
  p.player().seek(10);  // moved on after the menu opened

  pick(items, "Copy video URL at current time");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://youtu.be/playingVid1?t=125");
  pick(items, "Copy video URL");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://youtu.be/playingVid1");
  const auto toasts = f.toasts();
  ASSERT_GE(toasts.size(), 2u);
  EXPECT_EQ(toasts[toasts.size() - 2], "Link copied to clipboard");
  EXPECT_EQ(toasts.back(), "Link copied");

  pick(items, "Loop: off");
  EXPECT_TRUE(p.player().loop_video());
  pick(items, "Loop: off");  // still the value seen at opening: on again, not off
  EXPECT_TRUE(p.player().loop_video());
  EXPECT_EQ(player_menu_items(*p.entity, *f.h.kit().toasts())[0].label, "Loop: on");
  pick(items, "Stats for nerds");
  EXPECT_TRUE(p.player().show_stats());
  EXPECT_EQ(player_menu_items(*p.entity, *f.h.kit().toasts())[4].label, "Hide stats for nerds");
  const bool paused = p.player().paused();
  pick(items, "Play / pause");
  EXPECT_NE(p.player().paused(), paused);
}

TEST(ChannelMenuActions, BlockUnblockResetSpeedAndUnsubscribe) {
  CardsFixture f;
  ASSERT_TRUE(f.db->set_channel_speed("UCmenuchan", 1.5).ok());
  auto items = channel_context_menu(card_context(f.h.context()), "UCmenuchan", "Menu Channel");
  ASSERT_EQ(items.size(), 4u);
  pick(items, "Copy channel link");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://www.youtube.com/channel/UCmenuchan");
  pick(items, "Block channel (hide everywhere)");
  EXPECT_EQ(test::setting<std::vector<BlockedChannel>>(settings_holder(), "blocked_channels"),
            (std::vector<BlockedChannel>{{"UCmenuchan", "Menu Channel"}}));
  pick(items, "Reset remembered speed");
  EXPECT_FALSE(f.db->get_channel_speed("UCmenuchan"));

  items = channel_context_menu(card_context(f.h.context()), "UCmenuchan", "Menu Channel");
  ASSERT_EQ(items.size(), 3u);  // blocked, no speed
  pick(items, "Unblock channel");
  EXPECT_TRUE(test::setting<std::vector<BlockedChannel>>(settings_holder(), "blocked_channels").empty());

  ASSERT_TRUE(f.db->upsert_subscription("UCmenuchan", "Menu Channel", std::nullopt).ok());
  ContextMenuItem unsubscribe = unsubscribe_action(card_context(f.h.context()), "UCmenuchan", "Menu Channel");
  EXPECT_EQ(unsubscribe.label, "Unsubscribe");
  (*unsubscribe.handler)();
  EXPECT_FALSE(f.db->is_subscribed("UCmenuchan"));
  f.h.process();  // the store's notice of the write
  EXPECT_FALSE(f.h.cards().is_subscribed("UCmenuchan"));
  EXPECT_EQ(f.toasts().back(), "Unsubscribed from Menu Channel");
}

TEST(ChannelMenuActions, AChannelIdOutsideTheIdAlphabetGetsNoAddress) {
  // Regression: the channel menu built its address from any id, so an id holding "/", "?" or "@"
  // became a copied or opened link that pointed elsewhere.
  CardsFixture f;
  for (const std::string id : {"UC/../watch", "UCx?list=PL1", "@evil.com", ""}) {
    SCOPED_TRACE(id);
    const auto items = channel_context_menu(card_context(f.h.context()), id, "Name");
    EXPECT_FALSE(entry(items, "Copy channel link"));
    EXPECT_FALSE(entry(items, "Open on YouTube"));
    EXPECT_TRUE(entry(items, "Block channel (hide everywhere)"));
  }
}

}  // namespace
}  // namespace kelvarin::ui
