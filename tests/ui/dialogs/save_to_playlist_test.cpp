// The save-to-playlist dialog on a real library file and a fake TV client: the local rows and their
// toggles, the account's playlists, new playlists from the dialog, and library writes that fail.
#include "DialogsTestSupport.h"

#include "store/Store.h"
#include "ui/dialogs/SaveToPlaylist.h"

namespace kelvarin::test {
namespace {

using ui::DialogKind;

// Builds one playlist entry as the account's browse answer carries it, with the id directly in the
// tile and the title nested in its metadata. Nested pairs in braces become JSON objects here.
nlohmann::ordered_json playlist_tile(const std::string& id, const std::string& title) {
  return {{"tileRenderer",
           {{"contentType", "TILE_CONTENT_TYPE_PLAYLIST"},
            {"contentId", id},
            {"metadata", {{"tileMetadataRenderer", {{"title", {{"simpleText", title}}}}}}}}}};
}

// Drives SaveToPlaylist against a real store and two canned account endpoints, one listing
// playlists and one taking edits. Account calls finish only once cx.settle() has run, while local
// toggles show in the store at once.
class SaveToPlaylistTest : public DialogsTest {
 protected:
  std::shared_ptr<ui::SaveToPlaylist> save;
  VideoItem video;
  // Held by the edit handler while it appends to edits and reads edit_status. The tests touch both
  // only after cx.settle(), when the requests sent so far have been answered.
  std::mutex mutex;
  std::vector<nlohmann::ordered_json> edits;  // bodies of the account's playlist edits
  // Read at the time of each request, so a test can change the outcome of later edits without
  // registering the handler again.
  std::string edit_status = "STATUS_SUCCEEDED";

  void SetUp() override {
    DialogsTest::SetUp();
    save = ui::SaveToPlaylist::create(cx, dialogs, *db, account);
    video.id = "dQw4w9WgXcQ";
    video.title = "A video";
    // Three playlists are listed, but the dialog is expected to leave out "LL", so two remain. One
    // of those has a title of 300 characters.
    server.on("POST", "/youtubei/v1/browse",
              json({{"contents",
                     {playlist_tile("LL", "Liked videos"), playlist_tile("PLmix", "Mix"),
                      playlist_tile("PLlong", std::string(300, 'x'))}}}));
    server.on("POST", "/youtubei/v1/browse/edit_playlist", [this](const FakeRequest& r) {
      std::lock_guard lock(mutex);
      edits.push_back(body_of(r));
      return json({{"status", edit_status}});
    });
  }
  // Reads the rows again from the store on each call, so the result shows what was written and not
  // what a click assumed. The order is Watch later, then Favorites.
  std::vector<bool> boxes() {
    std::vector<bool> out;
    for (const auto& row : save->local_rows(video)) out.push_back(row.contains);
    return out;
  }
};

TEST_F(SaveToPlaylistTest, NotSignedInShowsOnlyTheLocalPlaylists) {
  save->open(video);
  ASSERT_EQ(dialogs.kind(), DialogKind::SaveToPlaylist);
  EXPECT_EQ(std::get<ui::SaveToPlaylistDialog>(*dialogs.dialog()).video, video);
  EXPECT_FALSE(save->signed_in());
  // Lets queued work run first; without it, a request that was still waiting would go unnoticed by
  // the next check.
  cx.settle();
  EXPECT_TRUE(server.requests().empty()) << "no account request";
  auto rows = save->local_rows(video);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Watch later");
  EXPECT_EQ(rows[1].name, "Favorites");
  EXPECT_TRUE(rows[0].is_protected && rows[1].is_protected);
}

TEST_F(SaveToPlaylistTest, SignedInLoadsTheAccountsPlaylistsWithoutLikedVideos) {
  sign_in_device();
  save->open(video);
  EXPECT_TRUE(save->signed_in());
  // Unset means that the load is still running; an empty list means that it ended with nothing to
  // show.
  EXPECT_FALSE(save->youtube_playlists()) << "loading";
  cx.settle();
  ASSERT_TRUE(save->youtube_playlists());
  ASSERT_EQ(save->youtube_playlists()->size(), 2u);
  EXPECT_EQ((*save->youtube_playlists())[0].id, "PLmix");
  EXPECT_EQ(dialogs.kind(), DialogKind::SaveToPlaylist) << "the dialog stays open";

  // Reopening loads again; a failed load looks like an account without playlists.
  server.on("POST", "/youtubei/v1/browse", text("down", 500));
  dialogs.close();
  save->open(video);
  // The two playlists of the first load must not linger, so reopening puts the list back to unset.
  EXPECT_FALSE(save->youtube_playlists());
  cx.settle();
  ASSERT_TRUE(save->youtube_playlists());
  EXPECT_TRUE(save->youtube_playlists()->empty());
  EXPECT_TRUE(cx.toasts.empty());
}

TEST_F(SaveToPlaylistTest, LocalRowAddsThenRemovesWithTheStoredName) {
  const int64_t watch_later = save->local_rows(video)[0].id;
  // The same call adds or removes depending on what the store holds: the first one finds the video
  // missing and adds it, the second finds it there and takes it out.
  save->toggle_local(video, watch_later, "Watch later");
  EXPECT_EQ(boxes(), (std::vector<bool>{true, false}));
  save->toggle_local(video, watch_later, "Watch later");
  EXPECT_EQ(boxes(), (std::vector<bool>{false, false}));
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Saved to playlist “Watch later”", "Removed from Watch later"}));
}

TEST_F(SaveToPlaylistTest, FailedLibraryWritesKeepTheRowAndSayWhy) {
  // Bug: a toggle that the library refused still announced "Saved to playlist".
  const int64_t favorites = save->local_rows(video)[1].id;
  refuse("INSERT", "playlist_items");
  save->toggle_local(video, favorites, "Favorites");
  EXPECT_EQ(boxes(), (std::vector<bool>{false, false}));
  ASSERT_EQ(cx.toasts.size(), 1u);
  // The wording of the failure is left open; the toast just must not claim success.
  EXPECT_EQ(cx.toasts[0].find("Saved"), std::string::npos) << cx.toasts[0];

  // Removing fails the same way: the box stays checked.
  auto conn = sqlite::Connection::open(dir / "kelvarin.db");
  // The refusal is a trigger in the database file, so a second connection to that file can drop it
  // and let the next insert through.
  ASSERT_TRUE(conn->exec("DROP TRIGGER refuse_INSERT_playlist_items").ok());
  // This toggle succeeds and checks the box, which gives the refused removal below something to
  // remove.
  save->toggle_local(video, favorites, "Favorites");
  refuse("DELETE", "playlist_items");
  // Drops the toasts of the refused and the successful add, so that the count below covers the
  // removal only.
  cx.toasts.clear();
  save->toggle_local(video, favorites, "Favorites");
  EXPECT_EQ(boxes(), (std::vector<bool>{false, true}));
  ASSERT_EQ(cx.toasts.size(), 1u);
  EXPECT_EQ(cx.toasts[0].find("Removed"), std::string::npos) << cx.toasts[0];
}

// Account rows add and never toggle: a second click on the same playlist adds the video once more
// and does not remove it.
TEST_F(SaveToPlaylistTest, YouTubeRowsAddOnTheAccount) {
  sign_in_device();
  save->open(video);
  cx.settle();
  save->save_to_youtube("PLmix", "Mix", video.id);
  save->save_to_youtube("PLmix", "Mix", video.id);
  cx.settle();
  // Set after settle(), so the first two edits have already been answered with success and only
  // the third one fails.
  edit_status = "STATUS_FAILED";
  save->save_to_youtube("PLmix", "Mix", video.id);
  cx.settle();
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Saved to playlist “Mix”", "Saved to playlist “Mix”",
                                                 "Couldn't save to that YouTube playlist"}));
  ASSERT_EQ(edits.size(), 3u) << "each click sends its own request";
  EXPECT_EQ(edits[0]["playlistId"], "PLmix");
  EXPECT_EQ(edits[0]["actions"][0]["addedVideoId"], video.id);
  EXPECT_EQ(dialogs.kind(), DialogKind::SaveToPlaylist);
}

TEST_F(SaveToPlaylistTest, NewPlaylistFromTheDialog) {
  save->open(video);
  save->new_playlist(video);
  EXPECT_EQ(dialogs.kind(), DialogKind::None) << "the save dialog closes first";
  // The prompt does not open within new_playlist() itself but in work that settle() runs, hence
  // None before it and Prompt after it.
  cx.settle();
  ASSERT_EQ(dialogs.kind(), DialogKind::Prompt);
  EXPECT_EQ(dialogs.prompt_placeholder(), "Playlist name");
  dialogs.set_prompt_text("  Road trip  ");
  dialogs.submit_prompt();

  // The same name again makes a second playlist.
  save->new_playlist(video);
  cx.settle();
  dialogs.set_prompt_text("Road trip");
  dialogs.submit_prompt();

  auto lists = db->list_playlists().value();
  // Two built-in playlists plus the two just made. Names need not be unique, and the outer spaces
  // of the first one are trimmed, so both read "Road trip".
  ASSERT_EQ(lists.size(), 4u);
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(lists[i].name, "Road trip");
    // Looked up by id, since the name alone could not tell whether the second video went into the
    // first playlist again.
    EXPECT_TRUE(db->playlist_contains(lists[i].id, video.id));
  }
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Saved to playlist “Road trip”", "Saved to playlist “Road trip”"}));
}

TEST_F(SaveToPlaylistTest, NewPlaylistThatCannotBeCreatedGetsNothing) {
  // Bug: a refused new playlist was still announced, and the video could land in another playlist.
  refuse("INSERT", "playlists");
  // Called directly, without the prompt, so that only the refused insert decides the result.
  ui::create_playlist_with_video(cx, *db, "Road trip", video);
  EXPECT_EQ(db->list_playlists().value().size(), 2u);
  // With no new playlist id to use, the video must not end up in Watch later or Favorites either.
  EXPECT_EQ(boxes(), (std::vector<bool>{false, false}));
  ASSERT_EQ(cx.toasts.size(), 1u);
  EXPECT_EQ(cx.toasts[0].find("Saved"), std::string::npos) << cx.toasts[0];
}

}  // namespace
}  // namespace kelvarin::test
