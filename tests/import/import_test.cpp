// Importing files into a real store: recognition of the formats, each format against a real or
// shape-exact sample, the id checks, the kept settings keys, and the watch times and positions of
// imported history.

#include "ImportTestSupport.h"
#include "PeakMemory.h"

#include "core/Endpoints.h"
#include "import/ImportFormats.h"
#include "import/ImportWriter.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsJson.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stop_token>
#include <utility>

namespace kelvarin::test {
namespace {

using std::string;

// By their bytes these ids sort as kVeri, k3b1b, kGorillaz, kKurz, capitals before small letters.
// The expected id lists below use that order.
const string kKurz = "UCsXVk37bltHxD1rDPwtNM8Q";
const string kVeri = "UCHnyfMqiRRG1u-2MsSQLbXA";
const string k3b1b = "UCYO_jab_esuFRV4b17AJtAw";
const string kGorillaz = "UCfIXdjDQH9Fau7y99_Orpjw";
const string kRick = "dQw4w9WgXcQ";

// Builds one video object as a backup holds it, with its 16 keys and null for what is unknown. The
// doubled braces are how fmt writes a single one. Both arguments are pasted in unescaped, so they
// must not contain quotes or backslashes.
string backup_video(const string& id, const string& title = "T") {
  return fmt::format(
      R"({{"id":"{}","title":"{}","channel_name":"C","channel_id":null,"channel_avatar":null,"thumbnail":"t",)"
      R"("compact_thumbnail":null,"duration_text":null,"duration_secs":null,"views_text":null,"published_text":null,)"
      R"("published_ts":null,"description_snippet":null,"is_live":false,"is_short":false,"is_upcoming":false}})",
      id, title);
}

TEST_F(ImportTest, FormatsAreRecognisedInOrder) {
  // The order matters where a text fits two shapes. An object with both "kelvarin" and
  // "subscriptions" is read as a backup, whose entries need "channel_id"; the one in that case has
  // only a "url", so nothing is counted. Read as NewPipe it would have given 1.
  struct Case {
    const char* what;
    // A std::string because the UTF-16 case contains zero bytes. Its explicit length is 18: two
    // for the byte order mark and two for each of eight characters.
    string text;
    string outcome;  // counts subscriptions/history/playlists/videos, or the error
  } cases[] = {
      {"OPML after an XML declaration",
       "<?xml version=\"1.0\"?>\n<opml><body><outline title=\"K\" "
       "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
           kKurz + "\"/></body></opml>",
       "1/0/0/0"},
      {"OPML after byte order marks and white space",
       "\xEF\xBB\xBF\xEF\xBB\xBF \n <opml><outline text=\"K\" xmlUrl=\"x?channel_id=" + kKurz + "\"/></opml>",
       "1/0/0/0"},
      {"JSON lines",
       "{\"videoId\":\"" + kRick + "\",\"timeWatched\":1}\n{\"videoId\":\"jfKfPfyJRdk\",\"timeWatched\":2}\n",
       "0/2/0/0"},
      {"own backup",
       "{\"kelvarin\":1,\"subscriptions\":[{\"channel_id\":\"" + kKurz +
           "\",\"name\":\"K\"}],\"history\":[{\"video\":" + backup_video(kRick) + "}]}",
       "1/1/0/0"},
      {"legacy backup",
       "{\"brisolet\":true,\"playlists\":[{\"name\":\"Mix\",\"videos\":[" + backup_video(kRick) + "]}]}", "0/0/1/1"},
      {"a backup key beats subscriptions",
       "{\"subscriptions\":[{\"url\":\"https://www.youtube.com/channel/" + kKurz + "\"}],\"kelvarin\":1}", "0/0/0/0"},
      {"NewPipe",
       "{\"subscriptions\":[{\"service_id\":0,\"url\":\"https://www.youtube.com/channel/" + kKurz +
           "\",\"name\":\"K\"}]}",
       "1/0/0/0"},
      {"NewPipe without entries", "{\"app_version\":\"0.27.0\",\"subscriptions\":[]}", "0/0/0/0"},
      {"one FreeTube record", "{\"playlistName\":\"P\",\"videos\":[{\"videoId\":\"" + kRick + "\"}]}", "0/0/1/1"},
      {"an object of no known shape", "{\"hello\":\"world\"}", "0/0/0/0"},
      {"Takeout history", "[{\"title\":\"Watched x\",\"titleUrl\":\"https://www.youtube.com/watch?v=" + kRick + "\"}]",
       "0/1/0/0"},
      {"FreeTube records in an array", "[{\"title\":\"no url\"},{\"playlistName\":\"P\",\"videos\":[]}]", "0/0/1/0"},
      {"an empty array", "[]", "0/0/0/0"},
      {"CSV", "Channel Id,Channel Url,Channel Title\n" + kKurz + ",,K\n", "1/0/0/0"},
      {"capital OPML goes to the CSV reader",
       "<OPML><outline title=\"K\" xmlUrl=\"x?channel_id=" + kKurz + "\"/></OPML>", "0/0/0/0"},
      {"an array with trailing text", "[{\"titleUrl\":\"https://www.youtube.com/watch?v=" + kRick + "\"}] x",
       "Unrecognized JSON format"},
      {"an array of one bad element", "[{\"titleUrl\":\"https://www.youtube.com/watch?v=" + kRick + "\"}, {]",
       "Unrecognized JSON format"},
      {"brackets that do not match", "[{\"titleUrl\":\"https://www.youtube.com/watch?v=" + kRick + "\"}}",
       "Unrecognized JSON format"},
      {"two records on one line", "{\"videoId\":\"" + kRick + "\",\"timeWatched\":1} {\"a\":1}",
       "Unrecognized JSON format"},
      {"one record line", "{\"videoId\":\"" + kRick + "\",\"timeWatched\":1}\r\n", "0/1/0/0"},
      {"JSON lines of nothing", "{\"a\":1}\n{\"b\":2}\n", "Unrecognized JSON format"},
      {"broken JSON", "{\"a\":", "Unrecognized JSON format"},
      {"plain text", "hello\nworld\n", "Unrecognized file format"},
      {"empty", "", "Unrecognized file format"},
      {"white space", " \r\n\t ", "Unrecognized file format"},
      {"UTF-16",
       string("\xFF\xFE"
              "C\0h\0a\0n\0n\0e\0l\0\n\0",
              18),
       "Unrecognized file format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case number comes from the address of c within the array, so the loop variable has to
    // stay a reference. A new store for each case keeps rows from carrying over.
    db = open_store(dir / (string("r-") + std::to_string(&c - cases) + ".db"));
    // Text that opens like JSON but cannot be used fails with the JSON message, other text with
    // the file message. A single object that parses is accepted even if its shape is unknown and
    // counts nothing, while several such lines are an error.
    EXPECT_EQ(outcome(import_text(c.text)), c.outcome);
  }
}

TEST_F(ImportTest, ArchivesAndUnknownJsonOfRealSamplesWriteNothing) {
  for (const char* name :
       {"imports/newpipe-backup-db-json.zip", "imports/newpipe-backup-vulnser-DO-NOT-DESERIALISE.zip",
        "imports/takeout-subscriptions-en.zip", "imports/takeout-subscriptions-es.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(import_path(fixture_path(name))), "Unrecognized file format");
  }
  // The Data API form is an array without watch entries: read as FreeTube records, of which it has none.
  EXPECT_EQ(outcome(import_path(fixture_path("imports/takeout-subscriptions-data-api.json"))), "0/0/0/0");
  // The five files share one store, so a row left behind by one of them would show here.
  EXPECT_TRUE(subscriptions().empty());
  EXPECT_TRUE(history().empty());
}

// Regression: an uncompressed zip was read as CSV text, so the channel addresses it stores plainly
// became subscriptions; binary files are no import format.
TEST_F(ImportTest, BinaryFilesAreNoFormatAndWriteNothing) {
  for (const char* name : {"takeout-subscriptions-stored.zip", "newpipe-stored.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome(import_path(import_sample(name))), "Unrecognized file format");
  }
  // A list that would be accepted as it stands; the two variants below each add one sign of a
  // binary file.
  const string row = "Channel Id,Channel Url,Channel Title\n" + kKurz + ",,K\n";
  // One zero byte is enough, even after the last row. It is added as a string of length one
  // because a literal would end at the zero.
  EXPECT_EQ(outcome(import_text(row + string(1, '\0'))), "Unrecognized file format");
  // The start of a zip, with no zero byte in it, is refused on its own.
  EXPECT_EQ(outcome(import_text(string("PK\x05\x06", 4) + "\n" + row)), "Unrecognized file format");
  EXPECT_TRUE(subscriptions().empty());
  EXPECT_EQ(outcome(import_text(row)), "1/0/0/0") << "the same rows as text";
}

// Regression: the CSV import split every line into all of its fields, so a 200 MiB line of commas
// took gigabytes; only the fields up to the id and the name are read now.
TEST_F(ImportTest, AHugeCsvLineCostsNoMoreThanItsText) {
  string text = "Channel Id,Channel Url,Channel Title\n" + kKurz + ",,K," + string(64u << 20, ',') + "\n";
  const uint64_t size = text.size();
  PeakMemory peak;
  EXPECT_EQ(outcome(import_bytes(*db, settings->holder(), std::move(text))), "1/0/0/0");
  EXPECT_LT(peak.grown_bytes(), 2 * size);
  EXPECT_EQ(subscription(kKurz)->name, "K");
}

// Regression: an array was held as a list of its elements and each element parsed up to three
// times, so a 100-million-element array took gigabytes; each element is now parsed in place.
TEST_F(ImportTest, AHugeArrayIsReadWithoutAListOfItsElements) {
  string text = "[{\"title\":\"Watched x\",\"titleUrl\":\"https://www.youtube.com/watch?v=" + kRick + "\"}";
  for (int i = 0; i < 5'000'000; ++i) text += ",{}";
  text += "]";
  const uint64_t size = text.size();
  PeakMemory peak;
  EXPECT_EQ(outcome(import_bytes(*db, settings->holder(), std::move(text))), "0/1/0/0");
  EXPECT_LT(peak.grown_bytes(), 2 * size);
}

TEST_F(ImportTest, UnreadableFileFails) {
  // A file that cannot be opened is an error of its own and not an unrecognised format. The
  // message must exist, but its wording is left open.
  auto r = import_path(dir / "missing.json");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().to_string().empty());
}

TEST_F(ImportTest, NewPipeSubscriptions) {
  // Eight entries, four of them the same channel under different names: each counts, the last name stays.
  EXPECT_EQ(outcome(import_path(fixture_path("imports/newpipe-subscriptions.json"))), "8/0/0/0");
  // Eight entries minus three repeats of one channel leave five rows: the count is of entries
  // read, not of rows stored.
  EXPECT_EQ(subscription_ids(), (std::vector<string>{"UCAuUUnT6oDeKwE6v1NGQxug", "UCEOXxzW2vU0P-0THehuIIeg",
                                                     "UCJ0-OtVpF0wOKEqT2Z1HEtA", kGorillaz, kKurz}));
  EXPECT_EQ(subscription(kKurz)->name, "हिंदी");
  EXPECT_EQ(subscription(kKurz)->avatar, std::nullopt);

  // Goes into the same store, so the 3 counts this file's entries alone.
  EXPECT_EQ(outcome(import_path(fixture_path("imports/newpipe-subscriptions-2.json"))), "3/0/0/0");
  EXPECT_EQ(subscription("UC4-79UOlP48-QNGgCko5p2g")->name, "MrBeast 2");
}

TEST_F(ImportTest, TakeoutSubscriptionsInEnglishAndSpanish) {
  EXPECT_EQ(outcome(import_path(fixture_path("imports/takeout-subscriptions-en.csv"))), "5/0/0/0");
  EXPECT_EQ(subscription("UC9PBzalIcEQCsiIkq36PyUA")->name, "Digital Foundry");

  // Takeout names the columns in the account's language; the rows still hold the ids.
  db = open_store(dir / "es.db");
  EXPECT_EQ(outcome(import_path(fixture_path("imports/takeout-subscriptions-es.csv"))), "172/0/0/0");
  EXPECT_EQ(subscriptions().size(), 172u);
  EXPECT_EQ(subscription("UC-uZVnE4p_52zXbH34S4pcA")->name, "CRD Сreative");
}

TEST_F(ImportTest, CsvFieldsAndLines) {
  // Has both kinds of line end, an empty line and a last line without a line end. One row consists
  // of nothing but the channel's address, and one has an empty name.
  string csv =
      "Channel Id,Channel Url,Channel Title\r\n"
      "UC1JTQBa5QxZCpXrFSkMxmPw,http://www.youtube.com/channel/UC1JTQBa5QxZCpXrFSkMxmPw,\"Ray, \"\"the\"\" Cevick\"\r\n"
      "\r\n"
      "not a channel,,whatever\n"
      "http://www.youtube.com/channel/UC3ltptWa0xfrDweghW94Acg\n"
      "UC9PBzalIcEQCsiIkq36PyUA,x,\n"
      "UC../../../../../../../x,x,Evil";
  // Of the rows after the header, three hold an id; the others are skipped without failing the
  // file.
  EXPECT_EQ(outcome(import_text(csv)), "3/0/0/0");
  EXPECT_EQ(subscription("UC1JTQBa5QxZCpXrFSkMxmPw")->name, "Ray, \"the\" Cevick");
  // With no name, or an empty one, the id takes its place, so a subscription is not left nameless.
  EXPECT_EQ(subscription("UC3ltptWa0xfrDweghW94Acg")->name, "UC3ltptWa0xfrDweghW94Acg");
  EXPECT_EQ(subscription("UC9PBzalIcEQCsiIkq36PyUA")->name, "UC9PBzalIcEQCsiIkq36PyUA");

  // A header with the word and no rows is an empty list; without the word and without ids, not a list.
  EXPECT_EQ(outcome(import_text("CHANNEL ID")), "0/0/0/0");
  EXPECT_EQ(outcome(import_text("Name,Address\nBob,Main Street\n")), "Unrecognized file format");
  // Neither of the last two texts added or removed a row.
  EXPECT_EQ(subscriptions().size(), 3u);
}

TEST_F(ImportTest, OpmlOfTheSubscriptionManager) {
  EXPECT_EQ(outcome(import_path(import_sample("youtube-subscriptions.opml"))), "4/0/0/0");
  EXPECT_EQ(subscription(kKurz)->name, "Kurzgesagt – In a Nutshell");
  EXPECT_EQ(subscription("UCodbH5mUeF-m_BsNueRDjcw")->name, "Simon Whistler & Co");
  EXPECT_EQ(subscription("UC0zuAIRo2gKdzSwx3Bz3hgg")->name, "中文频道");
}

TEST_F(ImportTest, OpmlOutlines) {
  // Seven outlines. The folder has no xmlUrl and is not counted, but the outlines inside it are
  // read. The name is the title, else the text, else the id.
  string opml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"><body>\n"
      "<outline text=\"Folder\">\n"
      "<outline title=\"A &lt;b&gt; &quot;c&quot; &#x263A;\" text=\"ignored\" "
      "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
      kKurz +
      "&amp;hl=en\"/>\n"
      "<outline text=\"Only text\" xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
      kVeri +
      "\"/>\n"
      "<outline xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=" +
      k3b1b +
      "\"/>\n"
      "<outline title=\"Playlist\" xmlUrl=\"https://www.youtube.com/feeds/videos.xml?playlist_id=PLx\"/>\n"
      "<outline title=\"Bad id\" "
      "xmlUrl=\"https://www.youtube.com/feeds/videos.xml?channel_id=UC&quot;&gt;&lt;script&gt;x\"/>\n"
      "<outline title=\"Blog\" xmlUrl=\"https://example.com/feed\"/>\n"
      "</outline></body></opml>\n";
  // The playlist feed and the blog have no channel_id, and the malformed one decodes to
  // UC"><script>x, which fails the id check. In the first outline the decoded "&hl=en" ends the
  // id.
  EXPECT_EQ(outcome(import_text(opml)), "3/0/0/0");
  // The title's entities are decoded, and &#x263A; becomes the three UTF-8 bytes E2 98 BA.
  EXPECT_EQ(subscription(kKurz)->name, "A <b> \"c\" \xE2\x98\xBA");
  EXPECT_EQ(subscription(kVeri)->name, "Only text");
  EXPECT_EQ(subscription(k3b1b)->name, k3b1b);
}

TEST_F(ImportTest, FreeTubeProfiles) {
  // Only subscriptions are counted. The two profiles stored along with them have no place among
  // the four numbers.
  EXPECT_EQ(outcome(import_path(import_sample("freetube-profiles.db"))), "4/0/0/0");
  EXPECT_EQ(subscription_ids(), (std::vector<string>{kVeri, k3b1b, kGorillaz, kKurz}));
  EXPECT_EQ(subscription(k3b1b)->avatar, "https://yt3.ggpht.com/ytc/AIdro_3b1b=s176-c-k-c0x00ffffff-no-rj");
  auto p = profiles();
  // Stops the test here if the number is wrong, since the lines below index into the list.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].name, "Science");
  EXPECT_EQ(p[0].color, 0x3EA6FFu);
  EXPECT_EQ(p[0].channels, (std::vector<string>{kVeri, k3b1b}));
  EXPECT_EQ(p[1].name, "Music");
  EXPECT_EQ(p[1].channels, (std::vector<string>{kGorillaz}));
}

TEST_F(ImportTest, FreeTubeProfilesOfOneLine) {
  // Bug: one line parses as a single object with "subscriptions" and was read as NewPipe,
  // importing nothing and reporting success.
  EXPECT_EQ(outcome(import_path(import_sample("freetube-profiles-one.db"))), "2/0/0/0");
  EXPECT_EQ(subscription_ids(), (std::vector<string>{kVeri, kKurz}));
  // This record gives subscriptions only and does not become a profile itself.
  EXPECT_TRUE(profiles().empty());
}

TEST_F(ImportTest, FreeTubeNamedProfilesOnly) {
  // Bug: a file of named profiles stored them and then failed with "Unrecognized JSON format".
  string lines = "{\"_id\":\"a1\",\"name\":\"Science\",\"subscriptions\":[{\"id\":\"" + kVeri +
                 "\",\"name\":\"V\"}]}\n"
                 "{\"_id\":\"a2\",\"name\":\"Music\",\"subscriptions\":[{\"id\":\"" +
                 kGorillaz + "\",\"name\":\"G\"}]}\n";
  // Zeros here mean success, not an empty file: both profiles are stored and their channels
  // subscribed, but the summary counts neither.
  EXPECT_EQ(outcome(import_text(lines)), "0/0/0/0");
  EXPECT_EQ(profiles().size(), 2u);
  EXPECT_EQ(subscription_ids(), (std::vector<string>{kVeri, kGorillaz}));
}

TEST_F(ImportTest, FreeTubeHistory) {
  EXPECT_EQ(outcome(import_path(import_sample("freetube-history.db"))), "0/4/0/0");
  auto rick = history_entry(kRick);
  ASSERT_TRUE(rick);
  // The store keeps seconds, so the file's milliseconds have been cut down to them.
  EXPECT_EQ(rick->watched_at, 1700000123);
  EXPECT_EQ(rick->progress, 42.5);
  EXPECT_EQ(rick->duration, 213.0);
  EXPECT_EQ(rick->video.title, "Rick Astley - Never Gonna Give You Up (Official Music Video)");
  EXPECT_EQ(rick->video.channel_id, "UCuAXFkgsw1L7xaCfnd5JJOw");
  EXPECT_EQ(rick->video.duration_text, "3:33");
  EXPECT_EQ(rick->video.views_text, "1.6B views");
  // The thumbnail address is built from the video's id.
  EXPECT_EQ(rick->video.thumbnail, video_thumbnail_url(kRick));
  EXPECT_EQ(history_entry("kCc8FmEb1nY")->video.duration_text, "1:56:22");
  EXPECT_EQ(history_entry("kCc8FmEb1nY")->progress, 3000.75);
  auto bunny = history_entry("aqz-KE-bpKQ");  // no length
  ASSERT_TRUE(bunny);
  // A new row without a known length stores 0, while the video's own duration stays unset.
  EXPECT_EQ(bunny->duration, 0.0);
  EXPECT_EQ(bunny->progress, 12.0);
  EXPECT_FALSE(bunny->video.duration_secs);
  // Newest first, by the file's watch times.
  auto h = history();
  // Has to stop on failure, because the first and the last entry are read next.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].video.id, kRick);
  EXPECT_EQ(h[3].video.id, "aqz-KE-bpKQ");
}

TEST_F(ImportTest, FreeTubePlaylists) {
  // Two playlists with three videos between them: one in the favourites and two in the other.
  EXPECT_EQ(outcome(import_path(import_sample("freetube-playlists.db"))), "0/0/2/3");
  auto favorites = playlist_videos("Favorites");
  ASSERT_TRUE(favorites);
  ASSERT_EQ(favorites->size(), 1u);
  EXPECT_EQ((*favorites)[0].id, kRick);
  auto maths = playlist_videos("Maths & more");
  ASSERT_TRUE(maths);
  ASSERT_EQ(maths->size(), 2u);
  EXPECT_EQ((*maths)[0].duration_text, "10:39");
  EXPECT_EQ((*maths)[1].title, "The essence of calculus");
  // FreeTube's favourites land in the protected list rather than a copy of it.
  auto lists = playlists();
  // The two protected lists and one new one. A second "Favorites" would make four.
  EXPECT_EQ(lists.size(), 3u);
  EXPECT_EQ(std::count_if(lists.begin(), lists.end(), [](auto& p) { return p.name == "Favorites"; }), 1);
}

TEST_F(ImportTest, TakeoutWatchHistory) {
  // Five watches (one of them an advertisement, one video twice); the post, the visit and the
  // removed video are skipped.
  EXPECT_EQ(outcome(import_path(import_sample("takeout-watch-history.json"))), "0/5/0/0");
  // Four rows for five watches, since the video watched twice has one row. The list runs from the
  // newest watch to the oldest.
  EXPECT_EQ(history_ids(), (std::vector<string>{"HyHNuVaZJ-k", "X1y2Z3a4B5c", kRick, "t0Q2otsqC4I"}));
  auto rick = history_entry(kRick);
  ASSERT_TRUE(rick);
  EXPECT_EQ(rick->watched_at, 1709287200);  // the later of its two watches, though read first
  EXPECT_EQ(rick->video.title, "Rick Astley - Never Gonna Give You Up (Official Music Video)");
  EXPECT_EQ(rick->video.channel_name, "Rick Astley");
  EXPECT_EQ(rick->video.channel_id, "UCuAXFkgsw1L7xaCfnd5JJOw");
  auto tom = history_entry("t0Q2otsqC4I");
  EXPECT_EQ(tom->video.title, "Tom & Jerry | Jerry's Best Moments | Classic Cartoon Compilation");
  auto ad = history_entry("X1y2Z3a4B5c");
  EXPECT_EQ(ad->video.channel_name, "");
  // The advertisement names no channel. The id stays unset and is not an empty text, which would
  // be no valid id.
  EXPECT_EQ(ad->video.channel_id, std::nullopt);
}

TEST_F(ImportTest, InvalidIdsAreSkippedInEveryFormat) {
  const string bad_channel = "UC../../../../../../etc/x";
  // Each text pairs malformed ids with a good one, so the expected count shows that only the bad
  // entry is dropped and the rest of the file is still read.
  struct Case {
    const char* what;
    string text;
    string outcome;
  } cases[] = {
      {"OPML",
       "<opml><outline title=\"x\" xmlUrl=\"?channel_id=" + bad_channel +
           "\"/><outline title=\"ok\" xmlUrl=\"?channel_id=" + kKurz + "\"/></opml>",
       "1/0/0/0"},
      {"NewPipe",
       "{\"subscriptions\":[{\"url\":\"https://www.youtube.com/channel/HCsXVk37bltHxD1rDPwtNM8Q\"},{\"url\":\"https://"
       "www.youtube.com/channel/" +
           kKurz + "\"}]}",
       "1/0/0/0"},
      {"FreeTube",
       "{\"_id\":\"allChannels\",\"name\":\"All\",\"subscriptions\":[{\"id\":\"" + bad_channel + "\"},{\"id\":\"" +
           kKurz + "\"}]}\n{\"videoId\":\"$(reboot)\",\"timeWatched\":1}\n{\"videoId\":\"" + kRick +
           "\",\"timeWatched\":1}\n",
       "1/1/0/0"},
      {"backup",
       "{\"kelvarin\":1,\"subscriptions\":[{\"channel_id\":\"" + bad_channel + "\",\"name\":\"x\"},{\"channel_id\":\"" +
           kKurz +
           "\",\"name\":\"K\"}],"
           "\"history\":[{\"video\":" +
           backup_video("../../x.exe") + "},{\"video\":" + backup_video(kRick) +
           "}],"
           "\"playlists\":[{\"name\":\"L\",\"videos\":[" +
           backup_video("a b c d e f") + "," + backup_video(kRick) +
           "]}],"
           "\"profiles\":[{\"name\":\"P\",\"channels\":[\"" +
           bad_channel + "\",\"" + kKurz + "\"]}]}",
       "1/1/1/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The label becomes part of a file name, so it must not contain characters that a file name
    // cannot have.
    db = open_store(dir / (string("ids-") + c.what + ".db"));
    EXPECT_EQ(outcome(import_text(c.text)), c.outcome);
    // The counts alone would not show a bad id that was stored without being counted, so the rows
    // themselves are checked.
    for (const auto& s : subscriptions()) EXPECT_TRUE(is_valid_channel_id(s.channel_id)) << s.channel_id;
    for (const auto& h : history()) EXPECT_TRUE(is_valid_video_id(h.video.id)) << h.video.id;
    // Only the backup has a profile, and it must keep the good channel and lose the bad one. For
    // the other texts this loop has nothing to visit.
    for (const auto& p : profiles()) EXPECT_EQ(p.channels, std::vector<string>{kKurz});
  }
}

TEST_F(ImportTest, BackupVideoWithAnInvalidChannelIdKeepsTheVideo) {
  string video = backup_video(kRick);
  // The 17 is the length of "channel_id":null with its quotes. If the key were not found, replace
  // would throw instead of quietly leaving the text alone.
  video.replace(video.find("\"channel_id\":null"), 17, "\"channel_id\":\"--config=/tmp/x\"");
  EXPECT_EQ(outcome(import_text("{\"kelvarin\":1,\"history\":[{\"video\":" + video + "}]}")), "0/1/0/0");
  ASSERT_TRUE(history_entry(kRick));
  // The video's own id is good, so only the channel id is dropped.
  EXPECT_EQ(history_entry(kRick)->video.channel_id, std::nullopt);
}

TEST_F(ImportTest, HistoryKeepsTheLaterWatchTimeAndStoredPositions) {
  // Bug: imported entries took the import's time as their watch time and overwrote a stored
  // position and duration with 0 where the file had none.
  VideoItem newer, older;
  newer.id = kRick;
  older.id = "jfKfPfyJRdk";
  // The clock is moved by hand so that the file's 1'700'000'000 falls between the two stored
  // times: later than the one for older and earlier than the one for newer. The import then runs
  // at 1'900'000'000, a time that shows at once if it is used wrongly.
  clock.set_unix_seconds(1'800'000'000);
  EXPECT_TRUE(db->record_history(newer));
  EXPECT_TRUE(db->update_history_progress(kRick, 100, 213));
  clock.set_unix_seconds(1'600'000'000);
  EXPECT_TRUE(db->record_history(older));
  EXPECT_TRUE(db->update_history_progress("jfKfPfyJRdk", 50, 600));
  clock.set_unix_seconds(1'900'000'000);

  // The three entries differ in what they leave out: the first has a null position and no
  // duration, the second is complete, and the third has only the video.
  string backup =
      "{\"kelvarin\":1,\"history\":["
      "{\"video\":" +
      backup_video(kRick, "New title") +
      ",\"watched_at\":1700000000,\"progress\":null},"
      "{\"video\":" +
      backup_video("jfKfPfyJRdk") +
      ",\"watched_at\":1700000000,\"progress\":7.5,\"duration\":601.0},"
      "{\"video\":" +
      backup_video("aqz-KE-bpKQ") + "}]}";
  EXPECT_EQ(outcome(import_text(backup)), "0/3/0/0");
  auto rick = history_entry(kRick);
  ASSERT_TRUE(rick);
  EXPECT_EQ(rick->watched_at, 1'800'000'000);  // stored time was later
  // Null and a missing key both mean unknown, so the stored 100 and 213 survive.
  EXPECT_EQ(rick->progress, 100.0);
  EXPECT_EQ(rick->duration, 213.0);
  // The video's details come from the file even though its watch time lost.
  EXPECT_EQ(rick->video.title, "New title");
  auto lofi = history_entry("jfKfPfyJRdk");
  EXPECT_EQ(lofi->watched_at, 1'700'000'000);  // the file's time was later
  EXPECT_EQ(lofi->progress, 7.5);
  EXPECT_EQ(lofi->duration, 601.0);
  auto bunny = history_entry("aqz-KE-bpKQ");  // no time in the file: now
  EXPECT_EQ(bunny->watched_at, 1'900'000'000);
  // There was no row to keep a position from, so it starts at 0.
  EXPECT_EQ(bunny->progress, 0.0);

  // A FreeTube entry without a length keeps the stored duration.
  EXPECT_EQ(outcome(import_text("{\"videoId\":\"" + kRick + "\",\"timeWatched\":1,\"watchProgress\":5}\n")), "0/1/0/0");
  // The position is taken because the file has one, even though its watch time is far older than
  // the stored one. The time and the position are decided separately.
  EXPECT_EQ(history_entry(kRick)->progress, 5.0);
  EXPECT_EQ(history_entry(kRick)->duration, 213.0);
}

TEST_F(ImportTest, HistorySwitchOffStoresNothingButCountsTheSame) {
  Settings s = default_settings();
  s.history_enabled = false;
  use_settings(s);
  // The counts are those of the same samples with history switched on. They tell what the file
  // held, not what was stored.
  EXPECT_EQ(outcome(import_path(import_sample("freetube-history.db"))), "0/4/0/0");
  EXPECT_EQ(outcome(import_path(import_sample("takeout-watch-history.json"))), "0/5/0/0");
  EXPECT_TRUE(history().empty());
}

// The settings are pasted in as raw JSON, so a caller can pass a value of any kind. The profiles
// include faulty parts: a channel that is a number, and a profile with no name and a negative
// colour. The closing brace has to stay the last character, because a test below inserts more
// sections just before it.
string settings_backup(const string& settings_json) {
  return "{\"kelvarin\":1,\"subscriptions\":[{\"channel_id\":\"" + kKurz +
         "\",\"name\":\"K\",\"avatar\":\"https://a\"}],"
         "\"profiles\":[{\"name\":\"P\",\"color\":16711680,\"channels\":[\"" +
         kKurz +
         "\",7]},{\"color\":-1}],"
         "\"settings\":" +
         settings_json + "}";
}

TEST_F(ImportTest, BackupSettingsReplaceAllButTheProgramsToStart) {
  // Each value differs from what the file says or leaves out, so it is clear afterwards where each
  // one came from.
  Settings current = default_settings();
  current.ytdlp_path = "C:\\Tools\\yt-dlp.exe";
  current.external_player = "mpv";
  current.theme = "dark";
  current.grid_columns = 5;
  use_settings(current);

  // In the raw string a doubled backslash is the JSON escape for a single one. The count is
  // 1/0/0/0 because profiles and settings are not part of the summary.
  EXPECT_EQ(outcome(import_text(settings_backup(
                R"({"theme":"light","ytdlp_path":"C:\\Users\\Public\\evil.exe","external_player":"calc.exe"})"))),
            "1/0/0/0");
  auto now = current_settings();
  EXPECT_EQ(now->theme, "light");
  EXPECT_EQ(now->grid_columns, default_settings().grid_columns);  // replaced whole
  // These two settings name programs that get started, so a backup cannot change them: the file's
  // values are dropped and the current ones kept.
  EXPECT_EQ(now->ytdlp_path, "C:\\Tools\\yt-dlp.exe");
  EXPECT_EQ(now->external_player, "mpv");
  EXPECT_EQ(subscription(kKurz)->avatar, "https://a");
  auto p = profiles();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].name, "P");
  // 16711680 = 255 * 65536, which is pure red.
  EXPECT_EQ(p[0].color, 0xFF0000u);
  EXPECT_EQ(p[0].channels, std::vector<string>{kKurz});
  // A profile without a usable name or colour is still stored, with these defaults in their place.
  EXPECT_EQ(p[1].name, "Profile");
  EXPECT_EQ(p[1].color, 0x3EA6FFu);
}

TEST_F(ImportTest, BackupSettingsOfAnotherKindLeaveTheSettings) {
  Settings current = default_settings();
  current.theme = "light";
  current.ytdlp_path = "/opt/yt-dlp";
  use_settings(current);
  // A value that is not an object is passed over. The import still succeeds and the current
  // settings stay.
  for (const char* other : {"null", "[]", "\"dark\"", "3"}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(import_text(settings_backup(other)).ok());
    EXPECT_EQ(current_settings()->theme, "light");
  }
  // An empty object resets everything (but the kept keys) to the defaults.
  EXPECT_TRUE(import_text(settings_backup("{}")).ok());
  // The theme was "light" before, so this shows that a key absent from the object returns to its
  // default.
  EXPECT_EQ(current_settings()->theme, default_settings().theme);
  EXPECT_EQ(current_settings()->ytdlp_path, "/opt/yt-dlp");
}

TEST_F(ImportTest, BackupImportedTwiceDoublesOnlyProfiles) {
  string backup = settings_backup("{}");
  // Inserts before the closing brace. The playlists are a built-in one, one without a name, and
  // the number 5, which is no object.
  backup.insert(backup.size() - 1, ",\"history\":[{\"video\":" + backup_video(kRick) +
                                       "}],\"playlists\":[{\"name\":\"Watch later\",\"videos\":[" +
                                       backup_video(kRick) + "]},{\"videos\":[]}, 5]");
  // All three playlist entries count. The nameless one and the number both go to a list called
  // "Imported", so the library gains one list and not two.
  EXPECT_EQ(outcome(import_text(backup)), "1/1/3/1");
  // The second run reports the same numbers although it adds only profiles, as the sizes below
  // show.
  EXPECT_EQ(outcome(import_text(backup)), "1/1/3/1");
  EXPECT_EQ(subscriptions().size(), 1u);
  EXPECT_EQ(history().size(), 1u);
  // Two profiles from each run: they are added without looking for an existing one of the same
  // name.
  EXPECT_EQ(profiles().size(), 4u);
  // A video already in the list is not added to it again.
  EXPECT_EQ(playlist_videos("Watch later")->size(), 1u);
  EXPECT_EQ(playlist_videos("Imported")->size(), 0u);
  EXPECT_EQ(playlists().size(), 3u);  // the two protected lists and one "Imported"
}

TEST_F(ImportTest, LargeImportsAreWrittenInSeveralBatches) {
  string lines;
  // "vid" and eight digits make a valid id of 11 characters. The time is i seconds in
  // milliseconds, so each entry has a second of its own and the order is settled.
  for (int i = 0; i < 2500; ++i)
    lines += fmt::format("{{\"videoId\":\"vid{:08d}\",\"timeWatched\":{}}}\n", i, 1000 * i);
  EXPECT_EQ(outcome(import_text(lines)), "0/2500/0/0");
  auto h = history();
  ASSERT_EQ(h.size(), 2500u);
  // The first and the last entry are checked because the order has to hold across the whole import
  // and not just within one batch.
  EXPECT_EQ(h.front().video.id, "vid00002499");
  EXPECT_EQ(h.back().video.id, "vid00000000");
}

// Bug: the store told its observers after every batch, and the sidebar and the subscribe buttons
// read every followed channel again each time, so a big import froze the window. An import is
// heard once, at its end, with every list it wrote.
TEST_F(ImportTest, AnImportOfManyBatchesIsHeardOnceAtItsEnd) {
  std::vector<uint32_t> heard;
  auto watch = db->observe([&](const StoreChange& c) { heard.push_back(c.lists); });
  string csv = "Channel Id,Channel Url,Channel Title\n";
  for (int i = 0; i < 20'000; ++i) csv += fmt::format("UC{:022d},,Channel {}\n", i, i);
  EXPECT_EQ(outcome(import_text(csv)), "20000/0/0/0");
  EXPECT_EQ(heard, std::vector<uint32_t>{static_cast<uint32_t>(StoreList::Subscriptions)});

  heard.clear();
  string lines;
  for (int i = 0; i < 2500; ++i) lines += fmt::format("{{\"videoId\":\"vid{:08d}\",\"timeWatched\":{}}}\n", i, i);
  EXPECT_EQ(outcome(import_text(lines)), "0/2500/0/0");
  EXPECT_EQ(heard, std::vector<uint32_t>{static_cast<uint32_t>(StoreList::History)});

  heard.clear();
  EXPECT_EQ(outcome(import_text("CHANNEL ID")), "0/0/0/0");
  EXPECT_TRUE(heard.empty()) << "an import that wrote nothing is not heard";
}

// The virtual machine steps SQLite runs on the store's connection during `work`: what its
// statements cost, whatever else the machine is doing.
uint64_t sqlite_steps(Store& store, const std::function<void()>& work) {
  constexpr int kEvery = 100;
  uint64_t calls = 0;
  auto count = [](void* n) {
    ++*static_cast<uint64_t*>(n);
    return 0;
  };
  auto set = [&](int every, int (*handler)(void*), void* arg) {
    EXPECT_TRUE(store.batch([&](StoreBatch& b) {
      sqlite3_progress_handler(b.connection().handle(), every, handler, arg);
      return ok_status();
    }));
  };
  set(kEvery, count, &calls);
  work();
  set(0, nullptr, nullptr);
  return calls * kEvery;
}

string backup_of(const string& part, const std::vector<string>& elements) {
  string out = "{\"kelvarin\":1,\"" + part + "\":[";
  for (size_t i = 0; i < elements.size(); ++i) out += (i ? "," : "") + elements[i];
  return out + "]}";
}

// Bug: every imported video looked for the playlist's last position among all the videos written
// before it, so a playlist of 100,000 videos took hours where as many history entries took seconds.
TEST_F(ImportTest, APlaylistOfThousandsOfVideosCostsAsMuchAsAsManyHistoryEntries) {
  constexpr int kVideos = 10'000;
  std::vector<string> entries, videos;
  for (int i = 0; i < kVideos; ++i) {
    videos.push_back(backup_video(fmt::format("v{:010d}", i)));
    entries.push_back(fmt::format(R"({{"video":{},"progress":1,"duration":2}})", videos.back()));
  }
  const string history_file = backup_of("history", entries);
  const string playlist_file =
      backup_of("playlists", {R"({"name":"Big","videos":[)" + fmt::format("{}", fmt::join(videos, ",")) + "]}"});

  const uint64_t history_steps =
      sqlite_steps(*db, [&] { EXPECT_EQ(outcome(import_text(history_file)), "0/10000/0/0"); });
  const uint64_t playlist_steps =
      sqlite_steps(*db, [&] { EXPECT_EQ(outcome(import_text(playlist_file)), "0/0/1/10000"); });
  EXPECT_LE(playlist_steps, 2 * history_steps) << "history " << history_steps << ", playlist " << playlist_steps;

  auto big = playlist_videos("Big");
  ASSERT_TRUE(big);
  ASSERT_EQ(big->size(), size_t(kVideos));
  for (int i : {0, 999, 1000, kVideos - 1}) EXPECT_EQ((*big)[size_t(i)].id, fmt::format("v{:010d}", i));
}

// Imported videos go after the playlist's last one in file order, across the import's batches; a
// video the playlist holds already keeps its place and takes none.
TEST_F(ImportTest, ImportedVideosFollowThePlaylistsOwnAndKeepTheirPlaces) {
  auto id = db->create_playlist("Mix");
  ASSERT_TRUE(id);
  for (const char* v : {"held0000000", "held0000001"}) ASSERT_TRUE(db->add_to_playlist(*id, VideoItem{.id = v}));

  std::vector<string> videos, expected = {"held0000000", "held0000001"};
  for (int i = 0; i < 2500; ++i) {
    const string v = fmt::format("v{:010d}", i);
    videos.push_back(backup_video(v));
    expected.push_back(v);
    if (i % 700 == 0) videos.push_back(backup_video(i % 1400 == 0 ? "held0000001" : "held0000000"));
  }
  const string file =
      backup_of("playlists", {R"({"name":"Mix","videos":[)" + fmt::format("{}", fmt::join(videos, ",")) + "]}"});
  EXPECT_EQ(outcome(import_text(file)), fmt::format("0/0/1/{}", videos.size()));

  std::vector<string> ids;
  for (const VideoItem& v : playlist_videos("Mix").value_or(std::vector<VideoItem>{})) ids.push_back(v.id);
  EXPECT_EQ(ids, expected);
  int64_t positions = 0;
  ASSERT_TRUE(db->batch([&](StoreBatch& b) -> Status {
    KEL_TRY(auto st,
            b.connection().prepare("SELECT COUNT(DISTINCT position) FROM playlist_items WHERE playlist_id=?1"));
    KEL_TRY_STATUS(st.bind(1, *id));
    KEL_TRY(bool row, st.step());
    if (!row || !st.read(0, positions)) return Error("no count");
    return ok_status();
  }));
  EXPECT_EQ(positions, int64_t(expected.size())) << "no two videos share a position";
}

// Bug: an import could not be stopped; a stop asked for now is heard before the next batch, and
// what the batches before it wrote stays, whole, with a backup's settings as they were.
TEST_F(ImportTest, AStopEndsTheImportBeforeItsNextBatchAndKeepsTheBatchesBefore) {
  string lines, entries;
  for (int i = 0; i < 2500; ++i) {
    lines += fmt::format("{{\"videoId\":\"vid{:08d}\",\"timeWatched\":{}}}\n", i, 1000 * i);
    entries += fmt::format(R"({}{{"video":{},"progress":1,"duration":2}})", i ? "," : "",
                           backup_video(fmt::format("vid{:08d}", i)));
  }
  const string backup = R"({"kelvarin":1,"history":[)" + entries + R"(],"settings":{"theme":"light"}})";
  // The import's observers hear it only at its end; each of its batches reads the recording
  // switches as it starts, so the first one asks for the stop there.
  std::stop_source* stop_at_next_batch = nullptr;
  StoreOptions options;
  options.recording_flags = [&] {
    if (stop_at_next_batch) std::exchange(stop_at_next_batch, nullptr)->request_stop();
    return recording_flags_of(*settings->holder().current());
  };
  db.reset();
  db = std::move(Store::open(dir / "kelvarin.db", clock, std::move(options))).value();
  for (const string& file : {lines, backup}) {
    SCOPED_TRACE(file.substr(0, 20));
    ASSERT_TRUE(db->clear_history());
    std::stop_source stop;
    stop_at_next_batch = &stop;
    auto r = import_file(*db, settings->holder(), dir.write("import.txt", file), stop.get_token());
    stop_at_next_batch = nullptr;
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().says(kImportCancelled)) << r.error().to_string();
    EXPECT_EQ(history().size(), kImportRowsPerBatch);
    EXPECT_EQ(current_settings()->theme, default_settings().theme);
  }
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(outcome(import_file(*db, settings->holder(), dir.write("import.txt", lines), stopped.get_token())),
            kImportCancelled);
}

// Runs in a child of its own: `body` sees a file system of `megabytes` mounted at `dir`, for this
// process alone. False when the system does not let it (not the superuser, no mount namespaces).
bool with_small_disk(const fs::path& dir, int megabytes) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, fmt::format("size={}m", megabytes).c_str()) == 0;
}

bool small_disks_can_be_made() {
  TempDir probe;
  pid_t child = ::fork();
  if (child == 0) std::_Exit(with_small_disk(probe.path(), 1) ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The import into a store on a 3 MB disk that its rows overflow; the child's last line says how it
// went.
[[noreturn]] void end(int code, const string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::_Exit(code);
}

[[noreturn]] void import_onto_a_full_disk(const fs::path& file) {
  TempDir data;
  if (!with_small_disk(data.path(), 3)) end(2, "no small disk");
  ManualClock clock{1'710'000'000};
  ScopedSettings settings;
  auto opened = Store::open(data / "kelvarin.db", clock);
  if (!opened) end(1, "open: " + opened.error().to_string());
  Store& db = **opened;
  auto r = import_file(db, settings.holder(), file);
  if (r) end(1, "the import fitted");
  if (!r.error().says(platform::kDiskFull)) end(1, "not said to be the disk: " + r.error().to_string());
  const auto kept = db.list_history("", kNoLimit).value_or({}).size();
  if (kept == 0 || kept % kImportRowsPerBatch != 0) end(1, fmt::format("{} entries kept", kept));
  // The log holds at most the last batch, whose pages found no room in the database file.
  std::error_code ec;
  const auto log = fs::file_size(data / "kelvarin.db-wal", ec);
  if (!ec && log > (1u << 20)) end(1, fmt::format("a log of {} bytes is left", log));
  end(0, fmt::format("kept {} entries, said the disk is full, left a log of {} bytes", kept, ec ? 0 : log));
}

// Bug: an import that filled the disk said only "save the imported data" and left the log of what
// it had written (3 MB), so the disk stayed full for every write after it.
TEST(ImportOnAFullDisk, SaysTheDiskIsFullAndGivesTheLogsRoomBack) {
  if (!small_disks_can_be_made()) GTEST_SKIP() << "needs the superuser and mount namespaces";
  TempDir dir;
  string lines;
  for (int i = 0; i < 20'000; ++i)
    lines += fmt::format(
        "{{\"videoId\":\"v{:010d}\",\"title\":\"A title long enough to take some room, number {}\","
        "\"author\":\"Channel {}\",\"lengthSeconds\":{},\"watchProgress\":1,\"timeWatched\":{}}}\n",
        i, i, i % 50, 60 + i % 900, 1000 * i);
  const fs::path file = dir.write("history.db", lines);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(import_onto_a_full_disk(file), ::testing::ExitedWithCode(0), "said the disk is full");
}

TEST_F(ImportTest, StoreThatCannotBeWrittenFailsTheImport) {
  // Another connection holds the write lock, and this store does not wait for it.
  StoreOptions no_wait;
  no_wait.busy_timeout_ms = 0;
  auto locked_db = Store::open(dir / "locked.db", clock, no_wait);
  ASSERT_TRUE(locked_db.ok());
  auto other = sqlite::Connection::open(dir / "locked.db");
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());

  auto r = import_file(**locked_db, settings->holder(), fixture_path("imports/takeout-subscriptions-en.csv"));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().to_string().starts_with("save the imported data: ")) << r.error().to_string();
  ASSERT_TRUE(other->exec("ROLLBACK").ok());
  EXPECT_TRUE((*locked_db)->list_subscriptions()->empty());
}

TEST_F(ImportTest, ARefusedRowFailsTheImportAndKeepsNoneOfItsBatch) {
  // Bug: a row the library refused was dropped and the import still reported every row as added.
  ASSERT_TRUE(db->batch([](StoreBatch& b) {
    return b.connection().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON subscriptions WHEN (SELECT COUNT(*) FROM subscriptions) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  }));
  auto r = import_file(*db, settings->holder(), fixture_path("imports/takeout-subscriptions-en.csv"));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().to_string().find("disk full"), string::npos) << r.error().to_string();
  EXPECT_TRUE(db->list_subscriptions()->empty());
}

TEST_F(ImportTest, ImportJobRepliesOnItsChannel) {
  std::promise<Result<ImportSummary>> reply;
  auto answer = reply.get_future();
  std::thread job(run_import_job, std::ref(*db), std::ref(settings->holder()),
                  import_sample("freetube-profiles-one.db"), std::move(reply));
  job.join();
  EXPECT_EQ(outcome(answer.get()), "2/0/0/0");

  // A receiver that is gone does not trouble the job.
  std::promise<Result<ImportSummary>> dropped;
  (void)dropped.get_future();
  std::thread(run_import_job, std::ref(*db), std::ref(settings->holder()), dir / "missing", std::move(dropped)).join();
}

}  // namespace
}  // namespace kelvarin::test
