// Checking new cookies against YouTube before they become the session, and reading cookies.txt.
#include "AccountsTestSupport.h"

#include "api/web/SessionCheck.h"

#include "Fixtures.h"

namespace kelvarin::test {
namespace {

using web::CookieMap;

// Builds the account menu answer with only the path down to accountName and channelHandle. Empty
// arguments still write both members, so a test can offer an empty name, which is a different case
// from a missing header.
nlohmann::ordered_json menu_answer(const std::string& name, const std::string& handle) {
  return {{"actions",
           {{{"openPopupAction",
              {{"popup",
                {{"multiPageMenuRenderer",
                  {{"header",
                    {{"activeAccountHeaderRenderer",
                      {{"accountName", {{"simpleText", name}}}, {"channelHandle", {{"simpleText", handle}}}}}}}}}}}}}}}}};
}

// Groups the tests that need the fake server and stored session; the cookies.txt tests that only
// parse text use plain TEST instead.
class SessionCheckTest : public AccountsTest {
 protected:
  // Registering again replaces the earlier answer. FailedCheckKeepsTheWorkingSession relies on
  // this, because each of its rounds expects the error of its own response.
  void answer_menu(FakeResponse r) { server.on("POST", "/youtubei/v1/account/account_menu", std::move(r)); }
};

TEST_F(SessionCheckTest, AcceptedCookiesBecomeTheLabelledSavedSession) {
  answer_menu(json(menu_answer("Jane", "@jane")));
  // The last name contains a space, which a cookie name can't hold. It must vanish from the
  // request, the held session and the saved row, without making the whole set fail.
  CookieMap cookies{{"SAPISID", "a"}, {"SID", "b"}, {"LOGIN_INFO", "c"}, {"bad name", "dropped"}};
  auto label = web::validate_session(cookies);
  ASSERT_TRUE(label.ok()) << label.error().to_string();
  EXPECT_EQ(*label, "Jane");

  auto request = server.requests_to("/youtubei/v1/account/account_menu").at(0);
  // The pairs come out in name order, not in the order written above: LOGIN_INFO, then SAPISID,
  // then SID.
  EXPECT_EQ(request.header("Cookie"), "LOGIN_INFO=c; SAPISID=a; SID=b");
  // Only the first key is checked, so this pins where context stands in the body and leaves its
  // content to the signed request tests.
  EXPECT_EQ(body_of(request).begin().key(), "context");

  auto held = web::web_session_snapshot();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->account, "Jane");
  EXPECT_EQ(held->cookies.count("bad name"), 0u);
  // The row is stored protected, so it has to be unprotected before it is parsed. Comparing the
  // result with the snapshot shows that memory and database hold the same session.
  auto stored = web::read_session_json(platform::DataProtector::unprotect(*row("web_session")).value());
  EXPECT_EQ(stored, held);
}

TEST_F(SessionCheckTest, HandleStandsInForAnEmptyName) {
  answer_menu(json(menu_answer("", "@handle")));
  // value_or turns a failed check into an empty string, so a failure shows up as a mismatch here.
  // The label also becomes the account of the session, as the next line checks.
  EXPECT_EQ(web::validate_session({{"SAPISID", "a"}, {"SID", "b"}}).value_or(""), "@handle");
  EXPECT_EQ(web::web_session_account(), "@handle");
}

TEST_F(SessionCheckTest, FailedCheckKeepsTheWorkingSession) {
  // A failed check used to throw the working session away for the rest of the run.
  connect_web(session_cookies(), "Old");
  struct Case {
    FakeResponse response;
    const char* error;
  };
  // One refusal by status, then three answers that name nobody: an empty action list, a header
  // whose name and handle are both empty, and a renderer that is text where an object belongs. The
  // last one must end as an ordinary error too.
  const Case cases[] = {
      {json({{"error", "x"}}, 401),
       "YouTube didn't accept the session: YouTube refused the browser session (HTTP 401). Connect it again."},
      {json({{"actions", nlohmann::ordered_json::array()}}), "YouTube didn't accept the session: not signed in"},
      {json(menu_answer("", "")), "YouTube didn't accept the session: not signed in"},
      {json({{"activeAccountHeaderRenderer", "text"}}), "YouTube didn't accept the session: not signed in"},
  };
  for (const auto& c : cases) {
    answer_menu(c.response);
    auto label = web::validate_session({{"SAPISID", "new"}, {"SID", "new"}});
    ASSERT_FALSE(label.ok());
    EXPECT_EQ(label.error().to_string(), c.error);
    // Both parts are compared, so neither the new cookies nor a new label may slip in. The outer
    // parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(web::web_session_snapshot(), (web::Session{session_cookies(), "Old"}));
  }
}

TEST_F(SessionCheckTest, CookiesWithoutAuthAreRefusedWithoutARequest) {
  // SID is what is missing. The handle test above passes with SAPISID and SID alone, so LOGIN_INFO
  // is not needed and can't replace SID.
  auto label = web::validate_session({{"SAPISID", "a"}, {"LOGIN_INFO", "b"}});
  ASSERT_FALSE(label.ok());
  EXPECT_EQ(label.error().to_string(), "These cookies aren't from a signed-in YouTube session.");
  EXPECT_TRUE(server.requests().empty());
}

TEST(CookiesTxt, LinesAndFields) {
  // Each line tries one rule. The #HttpOnly_ prefix marks a real cookie, but what follows it must
  // still be a matching domain, so #youtube.com fails. Leading dots and subdomains match; capitals
  // and a mere ending such as notyoutube.com do not. Six fields are too few, and fields after the
  // seventh are ignored. All trailing carriage returns go, while a space inside a value drops the
  // cookie.
  const std::string text =
      "# Netscape HTTP Cookie File\n"
      "#HttpOnly_.youtube.com\tTRUE\t/\tTRUE\t0\tSID\thttponly\n"
      ".youtube.com\tTRUE\t/\tTRUE\t0\tSAPISID\tplain\r\n"
      "   \t  \n"
      "\n"
      "# a comment\tTRUE\t/\tTRUE\t0\tC\tv\n"
      "#HttpOnly_#youtube.com\tTRUE\t/\tTRUE\t0\tH\tv\n"
      "..m.youtube.com\tTRUE\t/\tTRUE\t0\tDOTS\tok\n"
      "YOUTUBE.COM\tTRUE\t/\tTRUE\t0\tCAPS\tno\n"
      "notyoutube.com\tTRUE\t/\tTRUE\t0\tOTHER\tno\n"
      ".youtube.com\tTRUE\t/\tTRUE\t0\tSIX\n"
      ".youtube.com\tTRUE\t/\tTRUE\t0\tNINE\tseventh\teighth\tninth\n"
      ".youtube.com\tTRUE\t/\tTRUE\t0\tCR\tvalue\r\r\r\n"
      "www.youtube.com\tFALSE\t/\tTRUE\t0\tSID\tlater-wins\n"
      ".youtube.com\tTRUE\t/\tTRUE\t0\tSPACE\thas space\n"
      ".youtube.com\tTRUE\t/\tTRUE\t0\tINJECT\tx\r\n\tSet-Cookie: y\n"
      "youtube.com\tTRUE\t/\tTRUE\t0\tLAST\tno-newline";
  CookieMap cookies = web::read_cookies_txt(text, "youtube.com");
  // SID appears twice in the text and the later line wins. INJECT keeps only x, because the line
  // break ends its record and the rest has too few fields to be a cookie. Comparing the whole map
  // also proves that C, H, CAPS, OTHER, SIX and SPACE are absent.
  EXPECT_EQ(cookies, (CookieMap{{"CR", "value"},
                                {"DOTS", "ok"},
                                {"INJECT", "x"},
                                {"LAST", "no-newline"},
                                {"NINE", "seventh"},
                                {"SAPISID", "plain"},
                                {"SID", "later-wins"}}));
}

TEST(CookiesTxt, WindowsLineEndingsReadTheSame) {
  const std::string unix_text = ".youtube.com\tTRUE\t/\tTRUE\t0\tA\t1\n.youtube.com\tTRUE\t/\tTRUE\t0\tB\t2\n";
  std::string windows_text;
  for (char c : unix_text) {
    if (c == '\n') windows_text += '\r';
    windows_text += c;
  }
  EXPECT_EQ(web::read_cookies_txt(windows_text, "youtube.com"), web::read_cookies_txt(unix_text, "youtube.com"));
  // Without this count, the comparison above would also pass if both readings came back empty.
  EXPECT_EQ(web::read_cookies_txt(unix_text, "youtube.com").size(), 2u);
}

TEST_F(SessionCheckTest, RecordedSamplesOfOtherDomainsHoldNoSiteCookies) {
  for (const char* name : {"cookies-httponly.txt", "cookies-session.txt", "cookies-malformed.txt"}) {
    SCOPED_TRACE(name);
    auto label = web::import_cookies_txt(fixture_path(std::string("imports/") + name));
    ASSERT_FALSE(label.ok());
    // The import looks for cookies of the host under test, here the local server, and names that
    // host in its error.
    EXPECT_EQ(label.error().to_string(), "The file holds no cookies for 127.0.0.1.");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionCheckTest, RecordedSampleMovedToTheSiteIsRead) {
  // The samples' lines as they are, with the domain of the site under test.
  auto moved = [&](const char* name) {
    std::string text = read_fixture(std::string("imports/") + name);
    for (size_t at; (at = text.find("www.foobar.foobar")) != std::string::npos;) text.replace(at, 17, "127.0.0.1");
    return text;
  };
  EXPECT_EQ(web::read_cookies_txt(moved("cookies-httponly.txt"), "127.0.0.1"),
            (CookieMap{{"HTTPONLY_COOKIE", std::string(21, 'X')}, {"JS_ACCESSIBLE_COOKIE", std::string(26, 'X')}}));
  EXPECT_EQ(web::read_cookies_txt(moved("cookies-malformed.txt"), "127.0.0.1"), (CookieMap{{"COOKIE", "XXXXX"}}))
      << "the six-field line is skipped, the odd expiry is not looked at";
  EXPECT_EQ(web::read_cookies_txt(moved("cookies-session.txt"), "127.0.0.1").size(), 2u);

  std::string file = moved("cookies-httponly.txt");
  // Appends the two cookies that sign-in needs. They join the two from the sample, which gives the
  // four counted at the end.
  auto path = dir.write("cookies.txt", file + "127.0.0.1\tFALSE\t/\tTRUE\t0\tSAPISID\ts\n127.0.0.1\tFALSE\t/\tTRUE\t0\tSID\tt\n");
  answer_menu(json(menu_answer("Imported", "")));
  EXPECT_EQ(web::import_cookies_txt(path).value_or("failed"), "Imported");
  EXPECT_EQ(web::web_session_cookies()->size(), 4u);
}

TEST_F(SessionCheckTest, UnreadableFilesAndCookiesWithoutAuth) {
  connect_web(session_cookies(), "Kept");
  auto missing = web::import_cookies_txt(dir / "nope.txt");
  ASSERT_FALSE(missing.ok());
  // The domain and fields are valid, so only the encoding can fail: 0xE9 followed by a line feed
  // is not a valid UTF-8 sequence.
  auto latin1 = web::import_cookies_txt(dir.write("latin1.txt", "127.0.0.1\tTRUE\t/\tTRUE\t0\tSID\tcaf\xe9\n"));
  ASSERT_FALSE(latin1.ok());
  EXPECT_NE(latin1.error().to_string().find("not UTF-8"), std::string::npos);
  // The file is read and does hold a cookie for the host, but SAPISID without SID is refused just
  // as when the cookies are passed in directly.
  auto no_auth = web::import_cookies_txt(dir.write("no-auth.txt", "127.0.0.1\tTRUE\t/\tTRUE\t0\tSAPISID\ta\n"));
  ASSERT_FALSE(no_auth.ok());
  EXPECT_EQ(no_auth.error().to_string(), "These cookies aren't from a signed-in YouTube session.");
  // None of the three failed imports may touch the session connected at the start.
  EXPECT_EQ(web::web_session_account(), "Kept");
}

}  // namespace
}  // namespace kelvarin::test
