// Exports from a real store: the exact subscription files, the backup's structure, round trips
// through the import for every format, and a failed write that must leave the old file alone.

#include "ImportTestSupport.h"

#include "core/Endpoints.h"
#include "import/Export.h"
#include "model/JsonView.h"
#include "settings/Settings.h"
#include "settings/SettingsJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarin::test {
namespace {

using std::string;

// The two ids have the full shape of a channel id, so the import's id check accepts them and the
// same constants serve the round trips. The exports list by name, so kTricky ("Tom…") comes before
// a "Veritasium…" stored under kVeri.
const string kKurz = "UCsXVk37bltHxD1rDPwtNM8Q";
const string kVeri = "UCHnyfMqiRRG1u-2MsSQLbXA";
// Holds the characters the formats treat differently. OPML rewrites the ampersand, the double
// quotes and the less-than sign but leaves > and ' alone, CSV doubles the quotes, JSON puts a
// backslash before them, and the letters beyond ASCII stay as UTF-8 in all three.
const string kTricky = "Tom & Jerry \"Official\" <Kids> > 'n' Ünïcødé 中文";

// Sets eight fields and leaves the others at their defaults, so a backup entry built from it shows
// set and unset fields side by side. The length agrees with its text: 213 seconds is 3 * 60 + 33,
// or "3:33".
VideoItem video(const string& id, const string& title) {
  VideoItem v;
  v.id = id;
  v.title = title;
  v.channel_name = "Chan & Co";
  v.channel_id = kKurz;
  v.thumbnail = "https://i.ytimg.com/vi/" + id + "/mqdefault.jpg";
  v.duration_secs = 213;
  v.duration_text = "3:33";
  v.is_live = true;
  return v;
}

// Each test fills the inherited store, exports into the temporary folder and then compares the
// file's text, parses it, or imports it into a second store opened in the same folder.
class ExportTest : public ImportTest {
 protected:
  ScopedEndpoints hosts{Endpoints{}};

  // Neither channel gets an avatar. None of the subscription formats carries one, so a round trip
  // can give back equal records only when there was none to lose.
  void fill_subscriptions() {
    EXPECT_TRUE(db->upsert_subscription(kKurz, kTricky, std::nullopt));
    EXPECT_TRUE(db->upsert_subscription(kVeri, "Veritasium, the \"channel\"", std::nullopt));
  }

  // The extension in the name picks the format. A failed export is recorded without ending the
  // test, and its error text is built only in that case.
  string export_subs(const string& name) {
    auto path = dir / name;
    auto st = export_subscriptions(*db, path);
    EXPECT_TRUE(st.ok()) << st.error().to_string();
    return read_text(path);
  }
};

// Only the last extension of the last path component counts, in either letter case, and JSON is
// the fallback. "a.tar.CSV" is therefore CSV, while "folder.csv/subscriptions" has no extension at
// all. By the rules of std::filesystem ".opml" is a bare file name without an extension, so it
// falls back too.
TEST_F(ExportTest, SubscriptionFormatFollowsTheExtension) {
  struct Case {
    const char* name;
    SubscriptionExportFormat format;
  } cases[] = {
      {"subscriptions.opml", SubscriptionExportFormat::Opml},
      {"Subs.OPML", SubscriptionExportFormat::Opml},
      {"feeds.xml", SubscriptionExportFormat::Opml},
      {"subscriptions.csv", SubscriptionExportFormat::Csv},
      {"a.tar.CSV", SubscriptionExportFormat::Csv},
      {"subscriptions.json", SubscriptionExportFormat::NewPipeJson},
      {"subscriptions", SubscriptionExportFormat::NewPipeJson},
      {".opml", SubscriptionExportFormat::NewPipeJson},
      {"name.", SubscriptionExportFormat::NewPipeJson},
      {"folder.csv/subscriptions", SubscriptionExportFormat::NewPipeJson},
      {"caf\xC3\xA9.csv", SubscriptionExportFormat::Csv},
      {"caf\xE9.csv", SubscriptionExportFormat::NewPipeJson},  // not valid text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(subscription_export_format(dir / c.name), c.format);
  }
}

TEST_F(ExportTest, OpmlEscapesEveryAttribute) {
  fill_subscriptions();
  // Listed by name, letter case ignored: "Tom…" before "Veritasium…".
  EXPECT_EQ(export_subs("subscriptions.opml"),
            "<opml version=\"1.1\"><body><outline text=\"YouTube Subscriptions\" title=\"YouTube Subscriptions\">\n"
            "<outline text=\"Tom &amp; Jerry &quot;Official&quot; &lt;Kids> > 'n' Ünïcødé 中文\" "
            "title=\"Tom &amp; Jerry &quot;Official&quot; &lt;Kids> > 'n' Ünïcødé 中文\" type=\"rss\" "
            "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=UCsXVk37bltHxD1rDPwtNM8Q\"/>\n"
            "<outline text=\"Veritasium, the &quot;channel&quot;\" title=\"Veritasium, the &quot;channel&quot;\" "
            "type=\"rss\" xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=UCHnyfMqiRRG1u-2MsSQLbXA\"/>\n"
            "</outline></body></opml>\n");
  // A stored id that is not one (older data) cannot break out of its attribute either.
  EXPECT_TRUE(db->upsert_subscription("UC\"/><script>", "x", std::nullopt));
  // The quote and the less-than sign of the id come out as entities. The last quote in the
  // searched text is the attribute's own closing one, which proves the id ended inside it.
  EXPECT_NE(export_subs("s.opml").find("channel_id=UC&quot;/>&lt;script>\"/>"), string::npos);
}

// Names are quoted even when plain, as "zz" shows; the id and the address only when their content
// calls for it. The id with a comma and a quote becomes "UC,odd""id", and its address needs the
// same treatment because it contains the id.
TEST_F(ExportTest, CsvQuotesNamesAndAnyFieldThatNeedsIt) {
  fill_subscriptions();
  EXPECT_TRUE(db->upsert_subscription("UC,odd\"id", "zz", std::nullopt));
  EXPECT_EQ(export_subs("subscriptions.csv"),
            "Channel Id,Channel Url,Channel Title\n"
            "UCsXVk37bltHxD1rDPwtNM8Q,http://www.youtube.com/channel/UCsXVk37bltHxD1rDPwtNM8Q,"
            "\"Tom & Jerry \"\"Official\"\" <Kids> > 'n' Ünïcødé 中文\"\n"
            "UCHnyfMqiRRG1u-2MsSQLbXA,http://www.youtube.com/channel/UCHnyfMqiRRG1u-2MsSQLbXA,"
            "\"Veritasium, the \"\"channel\"\"\"\n"
            "\"UC,odd\"\"id\",\"http://www.youtube.com/channel/UC,odd\"\"id\",\"zz\"\n");
}

// Pins the whole text, including the two-space indent, the key order and the missing newline at
// the end.
TEST_F(ExportTest, NewPipeJson) {
  fill_subscriptions();
  EXPECT_EQ(export_subs("subscriptions.json"),
            "{\n"
            "  \"app_version\": \"0.27.0\",\n"
            "  \"app_version_int\": 1000,\n"
            "  \"subscriptions\": [\n"
            "    {\n"
            "      \"service_id\": 0,\n"
            "      \"url\": \"https://www.youtube.com/channel/UCsXVk37bltHxD1rDPwtNM8Q\",\n"
            "      \"name\": \"Tom & Jerry \\\"Official\\\" <Kids> > 'n' Ünïcødé 中文\"\n"
            "    },\n"
            "    {\n"
            "      \"service_id\": 0,\n"
            "      \"url\": \"https://www.youtube.com/channel/UCHnyfMqiRRG1u-2MsSQLbXA\",\n"
            "      \"name\": \"Veritasium, the \\\"channel\\\"\"\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST_F(ExportTest, EmptyStore) {
  EXPECT_EQ(export_subs("s.opml"),
            "<opml version=\"1.1\"><body><outline text=\"YouTube Subscriptions\" title=\"YouTube Subscriptions\">\n"
            "</outline></body></opml>\n");
  // The header stays even with no rows: the import recognises an empty list by its words "Channel
  // Id" and would refuse a file without them.
  EXPECT_EQ(export_subs("s.csv"), "Channel Id,Channel Url,Channel Title\n");
  EXPECT_EQ(export_subs("s"),
            "{\n  \"app_version\": \"0.27.0\",\n  \"app_version_int\": 1000,\n  \"subscriptions\": []\n}");

  ASSERT_TRUE(export_backup_json(*db, settings->holder(), dir / "b.json").ok());
  string text = read_text(dir / "b.json");
  // Playlists are left out of these checks for empty lists, because a new store already holds
  // "Watch later" and "Favorites".
  EXPECT_TRUE(text.starts_with("{\n  \"kelvarin\": 1,\n  \"subscriptions\": [],\n")) << text.substr(0, 60);
  EXPECT_NE(text.find("\n  \"history\": [],\n"), string::npos);
  EXPECT_NE(text.find("\n  \"profiles\": [],\n"), string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST_F(ExportTest, SubscriptionRoundTripsThroughEveryFormat) {
  fill_subscriptions();
  // The name already looks escaped. OPML has to escape its ampersands once more, so that
  // "&amp;amp;" is read back as "&amp;" and not as a bare ampersand.
  EXPECT_TRUE(
      db->upsert_subscription("UC-lHJZR3Gqxm24_Vd_AJ5Yw", "a&amp;b &lt; &#38; x", std::nullopt));  // entity-like text
  auto expected = subscriptions();
  for (const char* name : {"s.opml", "s.xml", "s.csv", "s.json"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(export_subscriptions(*db, dir / name).ok());
    // import_path() and subscriptions() work on the db member, so the filled store steps aside
    // while an empty one takes its place. It must be back before the next round, which exports
    // from it again.
    auto original = std::move(db);
    // A database file for each format keeps one round's rows from hiding what the next one fails
    // to import.
    db = open_store(dir / (string("rt-") + name + ".db"));
    EXPECT_EQ(outcome(import_path(dir / name)), "3/0/0/0");
    EXPECT_EQ(subscriptions(), expected);
    db = std::move(original);
  }
}

TEST_F(ExportTest, BackupStructure) {
  EXPECT_TRUE(db->upsert_subscription(kKurz, kTricky, "https://yt3.ggpht.com/a"));
  EXPECT_TRUE(db->upsert_subscription(kVeri, "Veritasium", std::nullopt));
  EXPECT_TRUE(db->record_history(video("dQw4w9WgXcQ", "first")));
  EXPECT_TRUE(db->update_history_progress("dQw4w9WgXcQ", 12.5, 213));
  // Gives the second video the later watch time, 1'710'000'010, which the checks below expect in
  // the first history entry.
  clock.advance(std::chrono::seconds(10));
  EXPECT_TRUE(db->record_history(video("jfKfPfyJRdk", "second")));
  EXPECT_TRUE(db->update_history_progress("jfKfPfyJRdk", 30, 0));
  auto id = db->create_profile("Science", 0x3EA6FF);
  ASSERT_TRUE(id);
  EXPECT_TRUE(db->set_profile_channel(*id, kVeri, true));
  // "Favorites" comes with the store, so its id has to be looked up by name.
  for (auto& p : playlists()) {
    if (p.name != "Favorites") continue;
    EXPECT_TRUE(db->add_to_playlist(p.id, video("dQw4w9WgXcQ", "first")));
  }

  ASSERT_TRUE(export_backup_json(*db, settings->holder(), dir / "kelvarin-backup.json").ok());
  string text = read_text(dir / "kelvarin-backup.json");
  auto doc = JsonDocument::parse(text);
  ASSERT_TRUE(doc.ok());
  JsonView root = doc->root();

  std::vector<string> keys;
  for (auto member : root.members()) keys.emplace_back(member.key);
  // The order of the keys is compared as well as their presence.
  EXPECT_EQ(keys, (std::vector<string>{"kelvarin", "subscriptions", "history", "playlists", "profiles", "settings"}));
  EXPECT_EQ(root["kelvarin"].uint(), 1u);

  EXPECT_EQ(root["subscriptions"][size_t(0)]["name"].string(), kTricky);
  EXPECT_EQ(root["subscriptions"][size_t(0)]["avatar"].string(), "https://yt3.ggpht.com/a");
  EXPECT_TRUE(root["subscriptions"][size_t(1)]["avatar"].is_null());

  JsonView newest = root["history"][size_t(0)];
  EXPECT_EQ(newest["video"]["id"].string(), "jfKfPfyJRdk");
  // An entry writes all 16 fields of a video, though video() sets only eight of them.
  EXPECT_EQ(newest["video"].size(), 16u);
  EXPECT_EQ(newest["watched_at"].int64(), 1'710'000'010);
  // Searched in the text because a parsed 30 and 30.0 are the same number; whole positions must
  // keep their decimal part.
  EXPECT_NE(text.find("\"progress\": 30.0,"), string::npos);
  EXPECT_NE(text.find("\"progress\": 12.5,"), string::npos);
  EXPECT_NE(text.find("\"duration\": 213.0"), string::npos);
  EXPECT_TRUE(db->update_history_progress("dQw4w9WgXcQ", 1e23, 0.1));  // nlohmann alone prints 9.999999999999999e+22
  // Goes to a second file, so that `text` and `root` still describe the first export in the checks
  // further down.
  ASSERT_TRUE(export_backup_json(*db, settings->holder(), dir / "again.json").ok());
  // The newline right after 0.1 also shows that the duration is the entry's last key.
  EXPECT_NE(read_text(dir / "again.json").find("\"progress\": 1e23,\n      \"duration\": 0.1\n"), string::npos);

  std::vector<string> lists;
  for (JsonView p : root["playlists"].elements()) lists.emplace_back(*p["name"].string());
  EXPECT_EQ(lists, (std::vector<string>{"Watch later", "Favorites"}));
  EXPECT_EQ(root["playlists"][size_t(1)]["videos"][size_t(0)]["title"].string(), "first");
  // A playlist without videos must give an empty array and not null.
  EXPECT_TRUE(root["playlists"][size_t(0)]["videos"].is_array());

  // Colours are written as decimal numbers: 0x3EA6FF is 62 * 65536 + 166 * 256 + 255 = 4105983.
  EXPECT_NE(text.find("\"color\": 4105983,"), string::npos);
  EXPECT_EQ(root["profiles"][size_t(0)]["channels"][size_t(0)].string(), kVeri);
  // Compares only the number of keys, so a setting added later needs no change here.
  EXPECT_EQ(root["settings"].size(), settings_to_json_value(default_settings()).size());
}

// JSON has no way to write NaN or infinity. The entries are built by hand and passed straight to
// the backup's history step, without a store.
TEST_F(ExportTest, PositionsThatAreNotNumbersAreWrittenAsNull) {
  HistoryEntry e;
  e.video = video("dQw4w9WgXcQ", "t");
  e.progress = std::numeric_limits<double>::quiet_NaN();
  e.duration = std::numeric_limits<double>::infinity();
  auto out = backup_history_entries({e});
  EXPECT_TRUE(out[0]["progress"].is_null());
  EXPECT_TRUE(out[0]["duration"].is_null());
}

TEST_F(ExportTest, BackupRoundTripRestoresEverything) {
  Settings s = default_settings();
  s.theme = "light";
  s.grid_columns = 4;
  s.blocked_channels.push_back({kKurz, "Some <name> & \"quotes\""});
  s.ytdlp_path = "/usr/local/bin/yt-dlp";
  use_settings(s);

  EXPECT_TRUE(db->upsert_subscription(kKurz, kTricky, "https://yt3.ggpht.com/a"));
  EXPECT_TRUE(db->record_history(video("dQw4w9WgXcQ", kTricky)));
  EXPECT_TRUE(db->update_history_progress("dQw4w9WgXcQ", 12.5, 213));
  // Separates the two watch times, so the order of the restored history is determined by them.
  clock.advance(std::chrono::hours(5));
  EXPECT_TRUE(db->record_history(video("jfKfPfyJRdk", "second")));
  auto mix = db->create_playlist("Mix & match");
  ASSERT_TRUE(mix);
  EXPECT_TRUE(db->add_to_playlist(*mix, video("jfKfPfyJRdk", "second")));
  EXPECT_TRUE(db->add_to_playlist(*mix, video("dQw4w9WgXcQ", kTricky)));
  auto profile = db->create_profile("Ünï", 0x123456);
  EXPECT_TRUE(db->set_profile_channel(*profile, kKurz, true));

  ASSERT_TRUE(export_backup_json(*db, settings->holder(), dir / "kelvarin-backup.json").ok());
  // Everything is read before the db member is replaced, since these helpers always ask the
  // current store.
  auto expected_subs = subscriptions();
  auto expected_history = history();
  auto expected_mix = *playlist_videos("Mix & match");
  auto expected_profiles = profiles();

  // Into a fresh store, later, with other settings and another local yt-dlp.
  Settings other = default_settings();
  other.ytdlp_path = "/opt/yt-dlp";
  use_settings(other);
  // Moves the clock past both watch times, so an import that stamped entries with its own time
  // would fail the history comparison.
  clock.advance(std::chrono::hours(24));
  db = open_store(dir / "restored.db");
  // One subscription, two history entries, three playlists (the two built-in ones and "Mix &
  // match") and the two videos in the last of them.
  EXPECT_EQ(outcome(import_path(dir / "kelvarin-backup.json")), "1/2/3/2");

  EXPECT_EQ(subscriptions(), expected_subs);
  EXPECT_EQ(history(), expected_history);  // watch times too
  EXPECT_EQ(*playlist_videos("Mix & match"), expected_mix);
  auto restored_profiles = profiles();
  ASSERT_EQ(restored_profiles.size(), 1u);
  // The store hands out profile ids itself, so they need not match across stores. Taking over the
  // restored id lets the comparison cover the other fields.
  expected_profiles[0].id = restored_profiles[0].id;
  EXPECT_EQ(restored_profiles, expected_profiles);

  // The backup's settings win except for the path of the program to start, which stays as it is on
  // the importing machine.
  Settings want = s;
  want.ytdlp_path = "/opt/yt-dlp";
  EXPECT_EQ(settings_to_json_value(*current_settings()), settings_to_json_value(want));
}

TEST_F(ExportTest, FailedWriteLeavesTheOldFile) {
  // Bug: the destination was truncated before writing, so a failed export destroyed the previous one.
  EXPECT_TRUE(db->upsert_subscription(kKurz, "K", std::nullopt));
  for (const char* name : {"kelvarin-backup.json", "subscriptions.opml", "subscriptions.csv"}) {
    SCOPED_TRACE(name);
    auto path = dir.write(name, "previous backup");
    // Exports go through a file with ".tmp" added to the name. A directory in that place makes the
    // write fail, and the entry inside it keeps a plain delete from clearing the way.
    std::filesystem::create_directories(dir / (string(name) + ".tmp") / "blocker");
    // Both kinds of export have to keep the old file, so the name decides which one runs.
    Status st = string(name) == "kelvarin-backup.json" ? export_backup_json(*db, settings->holder(), path)
                                                       : export_subscriptions(*db, path);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(read_text(path), "previous backup");
  }
}

TEST_F(ExportTest, ExportJobRepliesOnItsChannel) {
  EXPECT_TRUE(db->upsert_subscription(kKurz, "K", std::nullopt));
  for (bool subscriptions_only : {true, false}) {
    std::promise<Status> reply;
    // The future has to be taken before the promise moves into the thread.
    auto answer = reply.get_future();
    auto path = dir / (subscriptions_only ? "job.csv" : "job.json");
    // std::thread copies its arguments, so the store and the settings are passed as references.
    // Both outlive the thread because it is joined at once, and the file is complete by the time
    // it is read.
    std::thread(run_export_job, std::ref(*db), std::cref(settings->holder()), path, subscriptions_only,
                std::move(reply))
        .join();
    EXPECT_TRUE(answer.get().ok());
    // Two characters tell the kinds apart: "Ch" begins the CSV header, and a brace with a newline
    // begins the backup.
    EXPECT_EQ(read_text(path).substr(0, 2), subscriptions_only ? "Ch" : "{\n");
  }
}

}  // namespace
}  // namespace kelvarin::test
