// The playlist page's model over a real library file and fake playlist jobs: local edits that the
// file keeps, changes made elsewhere, the protected lists, "Remove watched" locally and on the
// account (partly failing), YouTube pages, saving, links, downloads and playing.
#include "LibraryFixture.h"

#include "ui/pages/playlist/PlaylistModel.h"

namespace kelvarin::ui::playlist {
namespace {

using test::lib_video;
using test::video_ids;

// The store holds this list before a test creates anything, so filled adds to it by id instead of
// calling create_playlist.
constexpr int64_t kWatchLater = 1;
constexpr int64_t kFavorites = 2;

// The model is null until open builds it, so each test fills the store and sets up its fake
// services first. A check that follows an edit needs settle in between, since the edit's result
// arrives with the pending work.
struct PlaylistModelTest : ::testing::Test, test::LibraryFixture {
  std::unique_ptr<PlaylistModel> model;

  // The services are taken by value: a test that changes a fake afterwards has to open again for
  // the model to use it. Opening again also replaces the previous page and loads the list anew.
  void open(PlaylistSource source, std::optional<library::LibraryServices> s = std::nullopt) {
    model = std::make_unique<PlaylistModel>(std::move(source), s ? *s : services(), [] {});
    settle();
  }
  // Video ids are the name's first letter and a counter from 0: "Road trip" with 3 gives R0, R1,
  // R2. Two lists whose names share that letter would therefore hold the same ids.
  int64_t filled(const std::string& name, int n) {
    int64_t id = name == "Watch later" ? kWatchLater : store->create_playlist(name).value();
    for (int i = 0; i < n; ++i)
      EXPECT_TRUE(store->add_to_playlist(id, lib_video(name.substr(0, 1) + std::to_string(i))));
    return id;
  }
  // What the file holds, read afresh on each call, while shown gives what the page holds.
  // Comparing the two proves that an edit reached both.
  std::vector<std::string> stored(int64_t id) { return video_ids(store->list_playlist_items(id).value()); }
  std::vector<std::string> shown() const { return video_ids(model->content().videos); }
};

TEST_F(PlaylistModelTest, LocalEditsReachTheFileAndChangesElsewhereShow) {
  const int64_t id = filled("Road trip", 3);
  open(LocalSource{id});
  EXPECT_EQ(model->shown_title(), "Road trip");
  EXPECT_EQ(model->owner(), (PlaylistOwner{"You", std::nullopt}));
  EXPECT_EQ(model->count_line(), "3 videos");
  EXPECT_TRUE(model->buttons().rename);
  EXPECT_EQ(shown(), (std::vector<std::string>{"R0", "R1", "R2"}));

  // Rows are named by their place from 0, so R0 changes places with R1.
  model->move_down(0);
  settle();
  EXPECT_EQ(stored(id), (std::vector<std::string>{"R1", "R0", "R2"}));
  EXPECT_EQ(shown(), stored(id));
  model->move_up(0);    // the first one: nothing moves
  model->move_down(2);  // the last one
  settle();
  EXPECT_EQ(stored(id), (std::vector<std::string>{"R1", "R0", "R2"}));
  // Place 1 now holds R0, because of the earlier move.
  model->remove(1);
  settle();
  EXPECT_EQ(stored(id), (std::vector<std::string>{"R1", "R2"}));

  // Added through the save-to-playlist dialog, say: the open page follows the store.
  ASSERT_TRUE(store->add_to_playlist(id, lib_video("new")));
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"R1", "R2", "new"}));

  model->ask_rename();
  EXPECT_EQ(dialog_title(), "Rename playlist");
  submit_prompt("Holidays");
  settle();
  EXPECT_EQ(model->shown_title(), "Holidays") << "the header shows the new name at once";

  model->download_all();
  // An ASSERT, because the next line indexes the first download and must not run on an empty list.
  ASSERT_EQ(shell->downloads.size(), 1u);
  EXPECT_EQ(video_ids(shell->downloads[0]), (std::vector<std::string>{"R1", "R2", "new"}));
  model->copy_link();
  EXPECT_TRUE(shell->copied.empty()) << "a local playlist has no link";

  model->set_sort(PlaylistSort::Title);
  // The search is trimmed and lower-cased before it is matched, so it finds the video added as
  // "new" and leaves R1 and R2 out.
  model->set_search("  NEW ");
  ASSERT_EQ(model->entries().size(), 1u);
  model->play_row(model->entries()[0].first);
  ASSERT_EQ(shell->plays.size(), 1u);
  // The row is the first on screen, but its video is third in the playlist (R1, R2, new), and
  // playing starts from that place.
  EXPECT_EQ(shell->plays[0].position, 2u);
  EXPECT_EQ(shell->plays[0].list_id, "local:" + std::to_string(id));

  model->ask_delete();
  EXPECT_EQ(dialog_title(), "Delete playlist?");
  EXPECT_EQ(dialog_message(), "This cannot be undone.");
  confirm();
  settle();
  // Reading the id after the deletion still gives a list, an empty one, rather than an error.
  EXPECT_TRUE(store->list_playlist_items(id)->empty());
  ASSERT_FALSE(shell->routes.empty());
  EXPECT_EQ(shell->routes.back(), Route(route::Playlists{}));
}

// Regression: deleting a protected playlist emptied it.
TEST_F(PlaylistModelTest, ProtectedPlaylistsAreNeverDeletedNorEmptied) {
  filled("Watch later", 2);
  open(LocalSource{kWatchLater});
  EXPECT_EQ(model->shown_title(), "Watch later");
  EXPECT_FALSE(model->buttons().rename);
  model->ask_delete();
  EXPECT_FALSE(shell->dialog.has_value()) << "no question for a list that is not deleted";
  EXPECT_EQ(stored(kWatchLater).size(), 2u);
  // No list was created here, so the two are those the store starts with.
  EXPECT_EQ(store->list_playlists()->size(), 2u);

  // A playlist whose id no longer exists: the placeholder title, nothing in it.
  open(LocalSource{99});
  EXPECT_EQ(model->title(), "Playlist");
  EXPECT_EQ(model->count_line(), "0 videos");
  // An unknown local id counts as an empty list, not as a failure; a YouTube playlist that can't
  // be fetched ends up Failed instead.
  EXPECT_EQ(model->content().kind, PlaylistContent::Kind::Loaded);
  EXPECT_EQ(model->owner(), (PlaylistOwner{"You", std::nullopt}));
}

TEST_F(PlaylistModelTest, RemoveWatchedFromTheLocalWatchLater) {
  filled("Watch later", 5);
  open(LocalSource{kWatchLater});
  EXPECT_TRUE(model->buttons().remove_watched);
  // Set after the page has opened and still counted: what is watched is looked up when the removal
  // is asked for.
  watched = {"W1", "W3"};
  model->remove_watched();
  settle();
  EXPECT_EQ(dialog_title(), "Remove watched videos?");
  EXPECT_EQ(dialog_message(), "2 watched videos will be removed from Watch later.");
  confirm();
  settle();
  EXPECT_EQ(stored(kWatchLater), (std::vector<std::string>{"W0", "W2", "W4"}));
  EXPECT_EQ(shown(), stored(kWatchLater));
  EXPECT_EQ(shell->toasts.back(), "Removed 2 watched videos");

  watched = {"W4"};
  model->remove_watched();
  settle();
  EXPECT_EQ(dialog_message(), "1 watched video will be removed from Watch later.");
  confirm();
  settle();
  EXPECT_EQ(shell->toasts.back(), "Removed 1 watched video");

  // W4 is still marked as watched but has left the list, so nothing matches and a toast takes the
  // place of the question.
  model->remove_watched();
  settle();
  EXPECT_FALSE(shell->dialog.has_value());
  EXPECT_EQ(shell->toasts.back(), "No watched videos in Watch later");
}

TEST_F(PlaylistModelTest, AYouTubePlaylistLoadsPagesSavesAndCopiesItsLink) {
  auto s = services();
  int more_calls = 0;
  s.playlist_page = [](std::string id) {
    PlaylistInfo info;
    info.playlist.id = id;
    info.playlist.title = "Mixes";
    info.playlist.channel_name = "DJ";
    info.playlist.channel_id = "UCdj";
    info.playlist.video_count_text = "250 videos";
    info.description = "All of them";
    info.videos = {lib_video("y0"), lib_video("y1")};
    info.continuation = "next";
    return Result<PlaylistInfo>(info);
  };
  // The first call must bring the record's token and the second the token of the first page; the
  // second then fails. The account flag stays false because the record did not set via_account.
  s.playlist_more = [&](std::string token, bool via_account) -> Result<ItemPage> {
    ++more_calls;
    EXPECT_EQ(token, more_calls == 1 ? "next" : "next-2");
    EXPECT_FALSE(via_account);
    if (more_calls > 1) return Error("HTTP 500");
    ItemPage page;
    page.items = {lib_video("y2"), ChannelItem{"UCx", "A channel"}, lib_video("y3")};
    page.continuation = "next-2";
    return page;
  };
  open(YouTubeSource{"PLmix"}, s);
  EXPECT_EQ(model->shown_title(), "Mixes");
  EXPECT_EQ(model->owner(), (PlaylistOwner{"DJ", std::string("UCdj")}));
  // The record's own text wins over the number of loaded videos, which is two so far.
  EXPECT_EQ(model->count_line(), "250 videos");
  EXPECT_TRUE(model->buttons().save);
  EXPECT_FALSE(model->saved());
  EXPECT_FALSE(model->buttons().row_buttons);

  // The loading flag is up before settle, so it is set within this call and not when the page
  // arrives.
  model->list_moved({400, 800, 0});
  EXPECT_TRUE(model->loading_more());
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"y0", "y1", "y2", "y3"})) << "the channel is left out";
  model->list_moved({400, 800, 0});
  settle();
  EXPECT_FALSE(model->loading_more());
  EXPECT_FALSE(model->continuation()) << "a failed page ends the paging";
  // With the continuation gone there is nothing to ask for, and the call count stays at 2.
  model->list_moved({400, 800, 0});
  settle();
  EXPECT_EQ(more_calls, 2);

  model->toggle_saved();
  settle();
  EXPECT_TRUE(store->is_playlist_saved("PLmix"));
  EXPECT_TRUE(model->saved());
  EXPECT_EQ(shell->toasts.back(), "Saved to library");
  model->toggle_saved();
  settle();
  EXPECT_FALSE(store->is_playlist_saved("PLmix"));
  EXPECT_EQ(shell->toasts.back(), "Removed from library");

  model->copy_link();
  ASSERT_EQ(shell->copied.size(), 1u);
  EXPECT_TRUE(shell->copied[0].ends_with("/playlist?list=PLmix")) << shell->copied[0];
  model->open_owner();
  EXPECT_EQ(shell->routes.back(), Route(route::Channel{"UCdj"}));
}

TEST_F(PlaylistModelTest, AFailedYouTubePlaylistKeepsItsPlaceholder) {
  auto s = services();
  // The error wraps a cause; the content joins both with a colon.
  s.playlist_page = [](std::string) { return Result<PlaylistInfo>(Error("HTTP 404", Error("not found"))); };
  open(YouTubeSource{"PLgone"}, s);
  EXPECT_EQ(model->content().kind, PlaylistContent::Kind::Failed);
  // The whole failure, causes and all: the friendly text chooses from it (the outer message alone
  // can be a bare request line, which hides what went wrong).
  EXPECT_EQ(model->content().error, "HTTP 404: not found");
  EXPECT_EQ(model->shown_title(), "Playlist");
  // Without a record there is no owner to name, whereas a local list with an unknown id still
  // shows "You".
  EXPECT_FALSE(model->owner());
  EXPECT_EQ(model->count_line(), "0 videos");
  EXPECT_FALSE(model->buttons().save);
}

// Regression: when a later request of the account's removal failed, the page reported a total
// failure and went on listing the videos the account had already removed.
TEST_F(PlaylistModelTest, ARemovalOnTheAccountThatPartlyFailsDropsWhatWentThrough) {
  auto s = services();
  s.playlist_page = [](std::string id) {
    PlaylistInfo info;
    info.playlist.id = id;
    info.playlist.title = "Watch later";
    info.playlist.video_count_text = "130 videos";
    for (int i = 0; i < 130; ++i) info.videos.push_back(lib_video("a" + std::to_string(i)));
    info.via_account = true;
    return Result<PlaylistInfo>(info);
  };
  std::vector<std::string> asked;
  // Plays an account that takes the first 50 ids and then fails, returning both the removed ids
  // and the error. It needs at least 50 ids, or the range would run past the end.
  s.remove_from_account_playlist = [&](std::string id, std::vector<std::string> ids) {
    EXPECT_EQ(id, "WL");
    asked = ids;
    return auth::PlaylistRemoval{std::vector<std::string>(ids.begin(), ids.begin() + 50),
                                 Error("edit_playlist: FAILED")};
  };
  open(YouTubeSource{"WL"}, s);
  // Marks a0 to a119, so a120 to a129 are unwatched and are not sent.
  for (int i = 0; i < 120; ++i) watched.insert("a" + std::to_string(i));
  model->remove_watched();
  settle();
  EXPECT_EQ(dialog_message(), "120 watched videos will be removed from Watch later.");
  confirm();
  settle();
  EXPECT_EQ(asked.size(), 120u);
  // 130 - 50 = 80: the page drops the ids reported as removed, not the 120 asked for. They were
  // sent in playlist order, so a0 to a49 are gone and a50 leads.
  EXPECT_EQ(model->content().videos.size(), 80u) << "the 50 the account took are gone";
  EXPECT_EQ(model->content().videos.front().id, "a50");
  // 120 asked - 50 removed = 70 left over.
  EXPECT_EQ(shell->toasts.back(), "Removed 50 watched videos; 70 could not be removed from your YouTube account");
  EXPECT_EQ(model->count_line(), "80 videos") << "the count is the list's now";

  // Nothing removed at all gets its own toast, and both the list and the record's count text stay
  // as they were. The 120 marks from before still apply to the reloaded list.
  s.remove_from_account_playlist = [](std::string, std::vector<std::string>) {
    return auth::PlaylistRemoval{{}, Error("edit_playlist: FAILED")};
  };
  open(YouTubeSource{"WL"}, s);
  model->remove_watched();
  settle();
  confirm();
  settle();
  EXPECT_EQ(shell->toasts.back(), "Couldn't remove the watched videos on your YouTube account");
  EXPECT_EQ(model->content().videos.size(), 130u);
  EXPECT_EQ(model->count_line(), "130 videos");
}

TEST_F(PlaylistModelTest, RemoveWatchedReadsEveryPageFirstAndWaitsForALoadingOne) {
  auto s = services();
  s.playlist_page = [](std::string id) {
    PlaylistInfo info;
    info.playlist.id = id;
    info.playlist.title = "Later";
    info.videos = {lib_video("p0")};
    info.continuation = "t1";
    return Result<PlaylistInfo>(info);
  };
  // The pages form a chain: the record gives p0 and t1, t1 gives p1 and t2, and t2 gives p2 with
  // no further token, which ends the reading.
  s.playlist_more = [](std::string token, bool) -> Result<ItemPage> {
    ItemPage page;
    page.items = {lib_video("p" + token.substr(1))};
    if (token == "t1") page.continuation = "t2";
    return page;
  };
  open(YouTubeSource{"WL"}, s);
  model->list_moved({400, 800, 0});  // a next page is on its way
  // No settle has run since the page was requested, so it is still loading and this click is
  // dropped, not queued.
  model->remove_watched();
  EXPECT_FALSE(shell->dialog.has_value());
  settle();
  EXPECT_FALSE(shell->dialog.has_value()) << "the click while a page loaded did nothing";
  // p2 is on the last page, which has not been read yet. Counting just the loaded p0 and p1 would
  // find nothing watched, so the removal has to fetch t2 before it asks.
  watched = {"p2"};
  model->remove_watched();
  settle();
  EXPECT_EQ(shown(), (std::vector<std::string>{"p0", "p1", "p2"}));
  // The question uses the record's title, "Later", although the playlist is known by the id WL.
  EXPECT_EQ(dialog_message(), "1 watched video will be removed from Later.");
}

}  // namespace
}  // namespace kelvarin::ui::playlist
