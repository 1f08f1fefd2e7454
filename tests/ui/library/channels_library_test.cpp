// The followed channels page and the library overview over a real library file: the channel
// filter, profile colours and chips, memberships and unfollowing from the row's menu; the history
// shelf, the local and saved playlists, the account's playlists and a job that ends without one.
#include "LibraryFixture.h"

#include "ui/pages/channels/ChannelsModel.h"
#include "ui/pages/library/LibraryModel.h"

namespace kelvarin::ui {
namespace {

using test::lib_video;

// The model is a member of the derived fixture, so it is destroyed before the store, worker and
// scheduler in the base that its services point to.
struct ChannelsTest : ::testing::Test, test::LibraryFixture {
  std::unique_ptr<channels::ChannelsModel> model;

  // Call this after seeding the store when the test needs the channels at once: settle() runs the
  // queued load and applies its answer before returning.
  void open() {
    model = std::make_unique<channels::ChannelsModel>(services(), [] {});
    settle();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : model->rows()) out.push_back(r.text);
    return out;
  }
};

TEST_F(ChannelsTest, TheFilterIsByNameWithoutCase) {
  for (const char* name : {"Abba", "Lab", "Two words", "Émile", "zed"})
    ASSERT_TRUE(store->upsert_subscription(std::string("UC") + name, name, std::nullopt));
  open();
  struct Case {
    const char* filter;
    std::vector<std::string> kept;
  };
  // The match may start anywhere in the name, so "ab" keeps both "Abba" and "Lab". "ÉMI" finding
  // "Émile" shows that folding case covers accented letters, not just ASCII.
  const Case cases[] = {
      {"", {"Abba", "Émile", "Lab", "Two words", "zed"}},
      {"ab", {"Abba", "Lab"}},
      {"AB", {"Abba", "Lab"}},
      {" ", {"Two words"}},  // not trimmed
      {"ÉMI", {"Émile"}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    // Names the filter in a failure message, since all cases share the same check.
    SCOPED_TRACE(c.filter);
    model->set_filter(c.filter);
    auto shown = names();
    // Row order is not under test. Both sides get the same bytewise sort, which puts "Émile" after
    // "zed" in each.
    std::sort(shown.begin(), shown.end());
    auto kept = c.kept;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(shown, kept);
  }
  // The last filter, "none", leaves no rows, yet channels() still holds all five.
  EXPECT_EQ(model->channels().size(), 5u) << "the title counts every channel";
}

TEST_F(ChannelsTest, ProfilesTheirColoursChipsAndMemberships) {
  ASSERT_TRUE(store->upsert_subscription("UCm", "Music", std::nullopt));
  ASSERT_TRUE(store->upsert_subscription("UCt", "Tech", std::nullopt));
  open();
  // Each profile is stored before the next is asked for, because the colour follows from how many
  // exist: with six colours, the seventh profile has six before it, and 6 mod 6 is 0.
  for (int i = 0; i < 7; ++i) {
    model->ask_new_profile();
    EXPECT_EQ(dialog_title(), "New profile");
    submit_prompt("P" + std::to_string(i));
    settle();
  }
  // A copy taken now, so the ids stay usable below after some of these profiles are deleted.
  const auto profiles = store->list_profiles().value();
  ASSERT_EQ(profiles.size(), 7u);
  EXPECT_EQ(profiles[0].color, 0x3EA6FFu);
  EXPECT_EQ(profiles[5].color, 0x26C6DAu);
  EXPECT_EQ(profiles[6].color, 0x3EA6FFu) << "the seventh gets the first colour again";
  // Removes P1 and P3, leaving P0, P2, P4, P5 and P6. The next profile takes colour index 5, the
  // same as P5's, so colours can repeat.
  ASSERT_TRUE(store->delete_profile(profiles[1].id));
  ASSERT_TRUE(store->delete_profile(profiles[3].id));
  model->ask_new_profile();
  submit_prompt("After");
  settle();
  EXPECT_EQ(store->list_profiles()->back().color, 0x26C6DAu) << "five profiles left: the sixth colour";

  const int64_t p0 = profiles[0].id;
  model->select_profile(p0);
  // Row 0 is Music, listed before Tech. Its number tells whether the membership button shows, and
  // its flag whether the channel is in the chosen profile.
  EXPECT_EQ(model->rows()[0].number, 1) << "the In profile button shows";
  EXPECT_FALSE(model->rows()[0].flag);
  model->toggle_in_profile("UCm");
  settle();
  EXPECT_TRUE(model->rows()[0].flag) << "a member after the store's change";
  // The count in the label comes from the reloaded profile, so it confirms that the toggle reached
  // the store and came back.
  EXPECT_EQ(channels::profile_chip_label(*model->chosen()), "P0 (1)");
  model->toggle_in_profile("UCm");
  settle();
  EXPECT_FALSE(model->rows()[0].flag);
  EXPECT_EQ(channels::profile_chip_label(*model->chosen()), "P0 (0)");

  // The row's menu: one entry per profile with its check, then "Unsubscribe".
  ASSERT_TRUE(store->set_profile_channel(profiles[2].id, "UCt", true));
  // The membership was written straight to the store, so the model must take in that change before
  // the menu is built.
  settle();
  auto menu = model->menu("UCt");
  // Six profiles remain, so there are seven entries. P2 sits at index 1 because P1 is gone.
  ASSERT_EQ(menu.size(), store->list_profiles()->size() + 1);
  EXPECT_EQ(menu[0].label, "Profile: P0");
  EXPECT_EQ(menu[0].icon, "square");
  EXPECT_EQ(menu[1].label, "Profile: P2");
  EXPECT_EQ(menu[1].icon, "square-check");
  (*menu[1].handler)();  // takes it out
  settle();
  EXPECT_TRUE(store->list_profiles()->at(1).channels.empty());
  EXPECT_EQ(menu.back().label, "Unsubscribe");
  // Gives Tech a membership again, so that unsubscribing has one to clear.
  ASSERT_TRUE(store->set_profile_channel(p0, "UCt", true));
  (*menu.back().handler)();
  settle();
  EXPECT_FALSE(store->is_subscribed("UCt"));
  EXPECT_TRUE(store->list_profiles()->front().channels.empty()) << "its memberships go with it";
  EXPECT_EQ(shell->toasts.back(), "Unsubscribed from Tech");
  // The account is told once, with false for no longer following.
  EXPECT_EQ(shell->mirrored, (std::vector<std::pair<std::string, bool>>{{"UCt", false}}));
  EXPECT_EQ(names(), std::vector<std::string>{"Music"});

  // A chosen profile deleted elsewhere: no membership buttons; deleting it again deletes nothing.
  ASSERT_TRUE(store->delete_profile(p0));
  settle();
  // The selected id no longer matches a profile, so chosen() is null and the row's number falls
  // back from 1 to 0.
  EXPECT_EQ(model->chosen(), nullptr);
  EXPECT_EQ(model->rows()[0].number, 0);
  model->ask_delete_profile();
  EXPECT_EQ(dialog_title(), "Delete profile?");
  EXPECT_EQ(dialog_message(), "Channels stay subscribed.");
  // Confirming must still clear the selection even though the store has nothing left to delete.
  confirm();
  settle();
  EXPECT_FALSE(model->selected_profile()) << "back to All";
  EXPECT_TRUE(store->is_subscribed("UCm"));
  model->open_channel("UCm");
  EXPECT_EQ(shell->routes.back(), Route(route::Channel{"UCm"}));
}

// As in the channels fixture, the model goes before the services' targets in the base.
struct LibraryPageTest : ::testing::Test, test::LibraryFixture {
  std::unique_ptr<library::LibraryModel> model;
  // Pass altered services to replace single jobs; without them the fixture's defaults apply.
  // Calling it again replaces the model.
  void open(std::optional<library::LibraryServices> s = std::nullopt) {
    model = std::make_unique<library::LibraryModel>(s ? *s : services(), [] {});
    settle();
  }
};

TEST_F(LibraryPageTest, TheShelfThePlaylistsAndChangesElsewhere) {
  open();
  EXPECT_TRUE(model->shelf().empty());
  EXPECT_FALSE(model->account_playlists()) << "signed out: no account section";
  // A new library already has two local playlists, told apart by their icons.
  ASSERT_EQ(model->local_playlists().size(), 2u);
  EXPECT_EQ(library::local_playlist_icon(model->local_playlists()[0]), "clock");
  EXPECT_EQ(library::local_playlist_icon(model->local_playlists()[1]), "heart");

  for (int i = 0; i < 20; ++i) {
    // Ten seconds between entries gives each its own time, so newest first has one right answer:
    // h19 down to h14, the six latest of twenty.
    clock.advance(std::chrono::seconds(10));
    ASSERT_TRUE(store->record_history(lib_video("h" + std::to_string(i))));
  }
  ASSERT_TRUE(store->create_playlist("Mine").ok());
  PlaylistItem saved;
  saved.id = "PLs";
  saved.title = "Saved one";
  ASSERT_TRUE(store->set_playlist_saved(saved, true));
  // One settle covers the history, the new playlist and the saved one, all written behind the
  // model's back.
  settle();
  EXPECT_EQ(test::video_ids(model->shelf()), (std::vector<std::string>{"h19", "h18", "h17", "h16", "h15", "h14"}));
  ASSERT_EQ(model->local_playlists().size(), 3u);
  EXPECT_EQ(library::local_playlist_icon(model->local_playlists()[2]), "");
  EXPECT_EQ(library::local_playlist_title(model->local_playlists()[2]), "Mine");
  // The saved playlist is listed apart from the local ones, which is why those number three and
  // not four.
  ASSERT_EQ(model->saved_playlists().size(), 1u);

  model->ask_new_playlist();
  EXPECT_EQ(dialog_title(), "New playlist");
  submit_prompt("Road trip");
  settle();
  EXPECT_EQ(model->local_playlists().back().name, "Road trip");
  model->open_history();
  model->open_local_playlist(3);
  EXPECT_EQ(shell->routes, (std::vector<Route>{route::History{}, route::LocalPlaylist{3}}));
}

TEST_F(LibraryPageTest, TheAccountsPlaylists) {
  // Set before the model is built, since the account section already exists right after
  // construction.
  signed_in = true;
  auto s = services();
  s.account_playlists = [] {
    PlaylistItem p;
    p.id = "PLa";
    p.title = "Account list";
    return Result<std::vector<PlaylistItem>>(std::vector<PlaylistItem>{p});
  };
  // Built here and not through open(), which would settle and so skip past the Loading state.
  model = std::make_unique<library::LibraryModel>(s, [] {});
  ASSERT_TRUE(model->account_playlists());
  EXPECT_EQ(model->account_playlists()->kind, library::AccountPlaylists::Kind::Loading);
  settle();
  EXPECT_EQ(model->account_playlists()->kind, library::AccountPlaylists::Kind::Loaded);
  EXPECT_EQ(model->account_playlists()->playlists.size(), 1u);

  s.account_playlists = [] { return Result<std::vector<PlaylistItem>>(Error("POST /browse", Error("HTTP 401"))); };
  // Changing s does not reach the existing model, so a new one is opened with the failing job.
  open(s);
  EXPECT_EQ(model->account_playlists()->kind, library::AccountPlaylists::Kind::Failed);
  // The error text joins the outer message and its cause with a colon.
  EXPECT_EQ(model->account_playlists()->error, "POST /browse: HTTP 401");
}

// Regression: a worker that ended without a result left the account's playlists loading for good.
TEST_F(LibraryPageTest, AJobThatEndsWithoutAnAnswerFailsTheSection) {
  signed_in = true;
  auto s = services();
  // The return type is spelled out because a body that only throws would be deduced as void and
  // not fit the service.
  s.account_playlists = []() -> Result<std::vector<PlaylistItem>> { throw std::runtime_error("gone"); };
  open(s);
  ASSERT_TRUE(model->account_playlists());
  EXPECT_EQ(model->account_playlists()->kind, library::AccountPlaylists::Kind::Failed);
  // The section shows the worker's own fault text; the exception's "gone" does not get through.
  EXPECT_EQ(model->account_playlists()->error, "worker thread panicked");
}

}  // namespace
}  // namespace kelvarin::ui
