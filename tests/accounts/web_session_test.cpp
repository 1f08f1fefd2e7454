// The browser session: its stored form, the cookie checks, disconnecting, and the yt-dlp cookie
// file with its clean-up.
#include "AccountsTestSupport.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;
using web::CookieMap;
using web::Session;

TEST(CookieRules, OnlyValidNamesAndValuesPass) {
  struct Case {
    std::string name;
    std::string value;
    bool valid;
  };
  // Two of the values show why the fields are std::string. The one holding a NUL is built with its
  // length, 3, so all three bytes reach the check; as a plain literal it would end at "a", which
  // is a valid value. An empty value passes while an empty name does not.
  const Case cases[] = {
      {"SID", "g.a000wQjJ-_x/y+z=", true},
      {"LOGIN_INFO", "AFmmF2swRQIhAL:QUQ3MjNmeE", true},
      {"__Secure-3PSID", "", true},
      {"PREF", "\"quoted\"", true},
      {"", "v", false},
      {"SI D", "v", false},
      {"SID;", "v", false},
      {"SID=", "v", false},
      {"SID", "v;x=1", false},
      {"SID", "v\r\nSet-Cookie: evil=1", false},
      {"SID", "a\tb", false},
      {"SID", std::string("a\0b", 3), false},
      {"SID", "a b", false},
      {"SID", "a,b", false},
      {"SID", "a\\b", false},
      {"SID", "caf\xc3\xa9", false},
      {"S\x01ID", "v", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " = " + c.value);
    EXPECT_EQ(web::is_valid_cookie(c.name, c.value), c.valid);
  }
}

TEST(CookieRules, AuthCookieTest) {
  struct Case {
    CookieMap cookies;
    bool passes;
  };
  // Both halves of a pair must be there: LOGIN_INFO does not replace SID, and __Secure-1PAPISID
  // does not replace SAPISID. The lower-case row fails because names are compared with their case.
  const Case cases[] = {
      {{{"SAPISID", "a"}, {"SID", "b"}}, true},
      {{{"__Secure-3PAPISID", "a"}, {"__Secure-3PSID", "b"}}, true},
      {{{"SAPISID", "a"}, {"LOGIN_INFO", "b"}}, false},
      {{{"sapisid", "a"}, {"sid", "b"}}, false},
      {{{"SID", "a"}, {"__Secure-1PAPISID", "b"}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::has_auth_cookies(c.cookies), c.passes);
}

TEST(CookieRules, DomainMatchesTheSiteAndItsSubdomainsOnly) {
  for (const char* d : {"youtube.com", "www.youtube.com", "m.youtube.com"})
    EXPECT_TRUE(web::is_web_cookie_domain(d, "youtube.com")) << d;
  // The first entry ends in the site's letters but has no dot before them, and the second has the
  // site only at its front, so neither a plain suffix nor a prefix comparison would do. Upper case
  // is refused too.
  for (const char* d : {"notyoutube.com", "youtube.com.evil", "YOUTUBE.COM", ".", ""})
    EXPECT_FALSE(web::is_web_cookie_domain(d, "youtube.com")) << d;
  ScopedEndpoints real(Endpoints{});
  EXPECT_EQ(web::web_cookie_domain(), "youtube.com");
}

TEST(SessionJson, CookiesAreWrittenInByteOrderOfTheirNames) {
  // Byte order puts capitals (0x41 to 0x5A) before the underscore (0x5F) and that before small
  // letters (from 0x61), hence SAPISID, SID, __Secure-3PSID, login.
  Session s{{{"login", "1"}, {"__Secure-3PSID", "2"}, {"SID", "3"}, {"SAPISID", "4"}}, std::nullopt};
  EXPECT_EQ(web::write_session_json(s),
            R"({"cookies":{"SAPISID":"4","SID":"3","__Secure-3PSID":"2","login":"1"},"account":null})");
  s.account = "Me";
  EXPECT_EQ(web::read_session_json(web::write_session_json(s)), s);
}

TEST(SessionJson, ReaderRules) {
  struct Case {
    const char* text;
    bool session;
  };
  // A missing or null account, an unknown key and trailing white space are accepted. A repeated
  // cookie name, an account that is not text, or anything but white space after the object loses
  // the whole session.
  const Case cases[] = {
      {R"({"cookies":{"__Secure-3PAPISID":"a","__Secure-3PSID":"b"}})", true},
      {R"({"cookies":{"SAPISID":"a","SID":"b"},"account":null,"other":1} )", true},
      {"", false},
      {"{}", false},
      {R"({"cookies":{"SAPISID":"a"}})", false},  // fails the auth-cookie test
      {R"({"cookies":{"SAPISID":"a","SID":1}})", false},
      {R"({"cookies":{"SAPISID":"a","SID":"b","SID":"c"}})", false},
      {R"({"cookies":{"SAPISID":"a","SID":"b"},"account":5})", false},
      {R"({"cookies":{"SAPISID":"a","SID":"b"}} trailing)", false},
      {R"({"cookies":{"SAPISID":"a","SID":"b;injected=1"}})", false},  // the bad cookie goes, then SID is missing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(web::read_session_json(c.text).has_value(), c.session);
  }
  // An invalid cookie costs only itself: the name with a space is dropped, and the session stands
  // because the two cookies left still pass the auth test.
  auto s = web::read_session_json(R"({"cookies":{"SAPISID":"a","SID":"b","bad cookie":"x"},"account":"L"})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->cookies, (CookieMap{{"SAPISID", "a"}, {"SID", "b"}}));
  EXPECT_EQ(s->account, "L");
}

class WebSessionTest : public AccountsTest {};

TEST_F(WebSessionTest, StoredSessionLoadsAndPlainValuesAreProtectedAtOnce) {
  const std::string plain = R"({"cookies":{"SAPISID":"a","SID":"b"},"account":"Label"})";
  EXPECT_TRUE(db->kv_set("web_session", plain));
  EXPECT_TRUE(web::web_session_connected());
  EXPECT_EQ(web::web_session_account(), "Label");
  // Read after the two queries on purpose, since loading the session is what replaces the plain
  // row with a protected one.
  auto stored = row("web_session");
  EXPECT_TRUE(platform::DataProtector::is_protected(*stored));
  EXPECT_EQ(platform::DataProtector::unprotect(*stored).value(), plain);

  // Drops the state held in memory, so the snapshot has to come from the row, which is now
  // protected; this covers the second way of loading.
  reset_accounts_state();
  EXPECT_EQ(web::web_session_snapshot(), (Session{{{"SAPISID", "a"}, {"SID", "b"}}, "Label"}));
}

TEST_F(WebSessionTest, DisconnectAlwaysWritesTheEmptyText) {
  // This text is no session, so there is nothing to disconnect, yet the row must still be
  // overwritten.
  EXPECT_TRUE(db->kv_set("web_session", "junk"));
  web::disconnect_web_session();
  EXPECT_EQ(row("web_session"), "");
  connect_web();
  EXPECT_TRUE(platform::DataProtector::is_protected(*row("web_session")));
  web::disconnect_web_session();
  EXPECT_FALSE(web::web_session_connected());
  EXPECT_EQ(row("web_session"), "");
}

// The counter of a cookie file's name.
uint64_t counter_of(const fs::path& file) {
  std::string name = file.filename().string();
  auto dash = name.rfind('-');
  // The 5 is the dash itself plus the four characters of ".txt". For "yt-dlp-cookies-123-7.txt"
  // the size is 24 and the last dash is at 18, so one character is taken from 19: "7". The search
  // runs from the end because the name has earlier dashes.
  return std::stoull(name.substr(dash + 1, name.size() - dash - 5));
}

TEST_F(WebSessionTest, CookieFileForYtdlp) {
  EXPECT_FALSE(web::write_ytdlp_cookie_file()) << "no session, no file";
  // A refused call must not leave a file behind either. Here rfind with position 0 can match only
  // at the start, so it acts as a prefix test.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().rfind("yt-dlp-cookies-", 0), 0u) << entry.path();

  connect_web({{"SAPISID", "a1"}, {"SID", "s2"}, {"LOGIN_INFO", "l:3"}});
  fs::path kept;
  {
    // Both owners live until the block ends, so the two files exist side by side and need
    // different names.
    auto first = web::write_ytdlp_cookie_file();
    auto second = web::write_ytdlp_cookie_file();
    ASSERT_TRUE(first && second);
    const std::string prefix = fmt::format("yt-dlp-cookies-{}-", platform::current_pid());
    EXPECT_EQ(first->path().parent_path(), dir.path());
    EXPECT_EQ(first->path().filename().string().rfind(prefix, 0), 0u);
    EXPECT_EQ(counter_of(second->path()), counter_of(first->path()) + 1);

    // Lines follow the byte order of the cookie names, not the order given to connect_web, and
    // tabs separate the fields.
    EXPECT_EQ(read_text(first->path()),
              "# Netscape HTTP Cookie File\n"
              ".127.0.0.1\tTRUE\t/\tTRUE\t2147483647\tLOGIN_INFO\tl:3\n"
              ".127.0.0.1\tTRUE\t/\tTRUE\t2147483647\tSAPISID\ta1\n"
              ".127.0.0.1\tTRUE\t/\tTRUE\t2147483647\tSID\ts2\n");
    // The file holds the session's cookies as plain text, so only its owner may read it. The mask
    // drops the file type bits from st_mode.
    struct stat st {};
    ASSERT_EQ(::stat(first->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The path is copied out because its owner is destroyed at the end of this block, which also
    // deletes the file.
    kept = first->path();
  }
  EXPECT_FALSE(fs::exists(kept)) << "the file goes with its owner";
}

TEST_F(WebSessionTest, CookieFileNeverOverwritesAnExistingFile) {
  connect_web();
  uint64_t n = 0;
  {
    // Written only to learn the counter. If it is 3, the next call will use 4, so no other cookie
    // file may be written before the one under test.
    auto probe = web::write_ytdlp_cookie_file();
    ASSERT_TRUE(probe);
    n = counter_of(probe->path());
  }
  const fs::path taken = dir / fmt::format("yt-dlp-cookies-{}-{}.txt", platform::current_pid(), n + 1);
  { std::ofstream(taken) << "someone else's"; }
  // The call gives up on a taken name instead of moving on to the next number or replacing the
  // file.
  EXPECT_FALSE(web::write_ytdlp_cookie_file());
  EXPECT_EQ(read_text(taken), "someone else's");
}

TEST_F(WebSessionTest, CookieFileWritingFailsCleanlyWhenTheFolderIsGone) {
  connect_web();
  auth::ScopedAccountsContext elsewhere(clock, dir / "missing" / "folder");
  EXPECT_FALSE(web::write_ytdlp_cookie_file());
}

TEST_F(WebSessionTest, LeftoversOfDeadProcessesAreRemovedAtStart) {
  const uint32_t self = platform::current_pid();
  const uint32_t dead = 4'194'304;  // Linux pids stay below pid_max, which is at most 2^22
  const fs::path ours = dir.write(fmt::format("yt-dlp-cookies-{}-0.txt", self), "x");
  const fs::path old_file = dir.write(fmt::format("yt-dlp-cookies-{}-4.txt", dead), "x");
  // Two steps up from Default/Cookies lead to the signin-browser folder, so the check below covers
  // the whole profile and not just the file in it.
  const fs::path old_profile =
      dir.write(fmt::format("signin-browser-{}-0/Default/Cookies", dead), "x").parent_path().parent_path();
  // Shares the prefix but has no process id after it, so the clean-up must leave it alone.
  const fs::path unrelated = dir.write("yt-dlp-cookies-notes.txt", "x");
  const fs::path db_file = dir / "kelvarin.db";

  web::remove_leftover_signin_files(dir.path());
  EXPECT_FALSE(fs::exists(old_file));
  EXPECT_FALSE(fs::exists(old_profile));
  EXPECT_TRUE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(unrelated));
  EXPECT_TRUE(fs::exists(db_file));
}

}  // namespace
}  // namespace kelvarin::test
