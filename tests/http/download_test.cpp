// Downloads with progress against a raw server on 127.0.0.1, and the file names they are saved under.

#include "api/http/Download.h"
#include "api/http/Http.h"

#include "FakeServer.h"
#include "ScriptedServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using test::FakeResponse;
using test::http_reply;
using test::RawRequest;
using test::RawResponse;
using test::RawStep;
using test::ScriptedServer;
namespace fs = std::filesystem;

// Runs three download helpers against an in-process server and checks what reaches the sink, what
// progress is reported and how a failure reads. A handler scripts the raw answer, the helper hands
// the body on in pieces of kChunk bytes, and a StringSink or DownloadFile collects them. The
// expected report counts and partial sizes follow from that piece size, so a different one in the
// downloader changes them. Cancelling and stalls are driven through a shared atomic flag and
// shortened limits. The last tests feed tables of values to the header, size and file name
// functions without a server.
constexpr size_t kChunk = 256 * 1024;

// The period of 23 does not divide kChunk (262,144 = 23 * 11,397 + 13), so the second chunk starts
// at 'n' instead of 'a'. Chunks that were swapped, repeated or lost therefore show up in a plain
// comparison of the bodies.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

// A chunked answer (no content-length), one chunk per piece, with a pause after each.
RawResponse chunked(const std::vector<std::string>& pieces, std::chrono::milliseconds pause = 0ms) {
  RawResponse r;
  r.steps.push_back({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"});
  for (const auto& p : pieces) {
    char size[32];
    // Chunk sizes are written in hexadecimal: a full kChunk piece is announced as 40000 and a
    // piece of 1000 bytes as 3e8.
    std::snprintf(size, sizeof size, "%zx\r\n", p.size());
    r.steps.push_back({size + p + "\r\n", pause});
  }
  // The chunk of size zero is what ends a chunked body. Without it the client could not tell a
  // finished answer from a cut one.
  r.steps.push_back({"0\r\n\r\n"});
  return r;
}

// One call of the progress callback. The text is stored as a copy because the callback gets it by
// reference.
struct Report {
  float fraction;
  std::string text;
};

TEST(DownloadWithProgress, ReportsEveryChunkAgainstTheAnnouncedSize) {
  // 624,288 bytes: two full chunks and a shorter last one, hence three reports. The first fraction
  // is 262,144 / 624,288, about 0.42.
  const std::string body = pattern(2 * kChunk + 100'000);
  ScriptedServer server([&](const RawRequest&) { return http_reply(200, body); });
  StringSink sink;
  std::vector<Report> reports;
  std::atomic<bool> cancel{false};
  Status st = http_download_with_progress(
      server.origin() + "/video.mp4", sink,
      [&](float f, const std::string& t) {
        reports.push_back({f, t});
      },
      cancel);
  ASSERT_TRUE(st.ok()) << st.error().to_string();
  EXPECT_EQ(sink.bytes(), body);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_FLOAT_EQ(reports[0].fraction, float(kChunk) / float(body.size()));
  EXPECT_FLOAT_EQ(reports[2].fraction, 1.0f);
  // Megabytes are millions of bytes here, rounded to one decimal: 262,144 bytes read as 0.3 MB and
  // 624,288 as 0.6 MB.
  EXPECT_EQ(reports[0].text, "0.3 MB");
  EXPECT_EQ(reports[1].text, "0.5 MB");
  EXPECT_EQ(reports[2].text, "0.6 MB");
}

TEST(Downloads, WithoutContentLengthEachMemberFallsBackItsOwnWay) {
  const std::vector<std::string> pieces = {pattern(kChunk), pattern(kChunk), pattern(1000)};
  const uint64_t total = 2 * kChunk + 1000;
  ScriptedServer server([&](const RawRequest&) { return chunked(pieces); });
  const std::string url = server.origin() + "/file";

  StringSink a;
  std::vector<Report> reports;
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(http_download_with_progress(
                  url, a,
                  [&](float f, const std::string& t) {
                    reports.push_back({f, t});
                  },
                  cancel)
                  .ok());
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& r : reports) EXPECT_EQ(r.fraction, 0.0f);
  EXPECT_EQ(reports.back().text, "0.5 MB");

  // The updater's size stands in, and the fraction never passes 1.
  for (uint64_t fallback : {total * 2, total}) {
    SCOPED_TRACE(fallback);
    StringSink b;
    SharedDownloadFraction fraction;
    ASSERT_TRUE(http_download_update(url, b, fallback, fraction).ok());
    EXPECT_FLOAT_EQ(fraction.load(), std::min(1.0f, float(total) / float(fallback)));
  }

  // The tools' percentage is left alone without a size, and comes to 100 with the whole file.
  std::atomic<int32_t> percent{77};
  StringSink c;
  ASSERT_TRUE(http_download_tool(url, c, &percent).ok());
  EXPECT_EQ(percent.load(), 77);
  ASSERT_TRUE(http_download_tool(url, c, &percent, total * 4).ok());
  EXPECT_EQ(percent.load(), 25);
  ASSERT_TRUE(http_download_tool(url, c, &percent, total).ok());
  EXPECT_EQ(percent.load(), 100);
  ASSERT_TRUE(http_download_tool(url, c, nullptr, total).ok());
  EXPECT_EQ(c.bytes().size(), 4 * total);
}

// A release file announced as 208 bytes whose body never ended was written to the disk at the
// network's speed: the tool and installer downloads take no more than the release announced, and
// no more than a fixed bound when it announced nothing. The chunk that would pass it is not written.
// Counts what it is given and ends a download that goes on past 8 MiB (which no case here may reach).
class CountingSink final : public ByteSink {
 public:
  Status write(std::string_view bytes) override {
    m_written += bytes.size();
    if (m_written > (8u << 20)) return Error("the download went on past 8 MiB");
    return {};
  }
  uint64_t written() const { return m_written; }

 private:
  uint64_t m_written = 0;
};

TEST(Downloads, ReleaseFilesStopWhereTheReleaseSaysTheyEnd) {
  HttpLimits limits;
  limits.max_unsized_release_bytes = 1 << 20;
  ScopedHttpLimits scope(limits);
  test::FakeServer server;
  FakeResponse endless{200, pattern(208), "application/octet-stream"};
  endless.endless = true;
  server.on("GET", "/endless", endless);
  server.on("GET", "/file", FakeResponse{200, pattern(kChunk + 208), "application/octet-stream"});
  const std::string unsized = "the server sent more than 1 MB for a release file of no announced size";
  const struct Case {
    const char* what;
    const char* path;
    std::optional<uint64_t> size;
    std::string error;  // "" when the whole file comes
    uint64_t written;
  } cases[] = {
      {"an endless body announced as 208 bytes", "/endless", 208,
       "the server sent more than the 208 bytes the release announced", 0},
      {"an endless body announced as two chunks", "/endless", 2 * kChunk,
       "the server sent more than the 524288 bytes the release announced", 2 * kChunk},
      {"an endless body of no announced size", "/endless", std::nullopt, unsized, 1 << 20},
      {"a file longer than announced", "/file", kChunk + 207,
       "the server sent more than the 262351 bytes the release announced", kChunk},
      {"a file of its announced size", "/file", kChunk + 208, "", kChunk + 208},
      {"a file of no announced size below the bound", "/file", std::nullopt, "", kChunk + 208},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string url = server.origin() + c.path;
    CountingSink tool;
    std::atomic<int32_t> percent{0};
    Status fetched = http_download_tool(url, tool, &percent, c.size);
    CountingSink update;
    SharedDownloadFraction fraction;
    Status installed = http_download_update(url, update, c.size.value_or(0), fraction);
    for (const Status* st : {&fetched, &installed}) {
      if (c.error.empty()) {
        EXPECT_TRUE(st->ok()) << st->error().to_string();
      } else {
        ASSERT_FALSE(st->ok());
        EXPECT_EQ(st->error().to_string(), c.error);
      }
    }
    EXPECT_EQ(tool.written(), c.written);
    EXPECT_EQ(update.written(), c.written);
    EXPECT_LE(percent.load(), 100);
    EXPECT_LE(fraction.load(), 1.0f);
  }
}

TEST(Downloads, ErrorStatusWritesNothing) {
  // The error page has a body of 1000 bytes, so an empty sink shows that it was held back and not
  // merely that nothing was sent.
  ScriptedServer server([](const RawRequest&) { return http_reply(404, std::string(1000, 'e')); });
  StringSink sink;
  std::atomic<bool> cancel{false};
  // An empty callback is accepted: the download then runs without progress reports.
  Status st = http_download_with_progress(server.origin() + "/gone", sink, {}, cancel);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(), "HTTP 404");
  std::atomic<int32_t> percent{0};
  Status tool = http_download_tool(server.origin() + "/gone", sink, &percent, 10);
  ASSERT_FALSE(tool.ok());
  EXPECT_EQ(tool.error().to_string(), "HTTP 404");
  EXPECT_TRUE(sink.bytes().empty());
  // The expected size of 10 is far below the 1000 bytes of the error page, so counting that page
  // would have moved the percentage.
  EXPECT_EQ(percent.load(), 0);
}

TEST(Downloads, RedirectToAnotherSchemeIsRefused) {
  ScriptedServer server([](const RawRequest&) { return http_reply(302, "", {"Location: file:///etc/hostname"}); });
  StringSink sink;
  std::atomic<bool> cancel{false};
  EXPECT_FALSE(http_download_with_progress(server.origin() + "/r", sink, {}, cancel).ok());
  EXPECT_TRUE(sink.bytes().empty());
}

// A tool or installer download followed a redirect to a plain http address, which anyone on the way
// may answer: those two follow https only, the download list's downloads any http(s).
TEST(Downloads, ToolAndInstallerDownloadsFollowHttpsOnly) {
  // The handler needs the server's own address, which exists only once the server does. It
  // captures this string by reference, and the string is filled before the first request is made.
  // Being declared first, it also outlives the server.
  std::string origin;
  ScriptedServer server([&](const RawRequest& r) {
    if (r.target == "/moved") return http_reply(302, "", {"Location: " + origin + "/file"});
    return http_reply(200, "the file");
  });
  origin = server.origin();
  std::atomic<bool> cancel{false};
  StringSink followed;
  ASSERT_TRUE(http_download_with_progress(origin + "/moved", followed, {}, cancel).ok());
  EXPECT_EQ(followed.bytes(), "the file");

  StringSink tool, update;
  SharedDownloadFraction fraction;
  EXPECT_FALSE(http_download_tool(origin + "/moved", tool, nullptr).ok());
  EXPECT_FALSE(http_download_update(origin + "/moved", update, 0, fraction).ok());
  EXPECT_EQ(tool.bytes(), "");
  EXPECT_EQ(update.bytes(), "");
  // Without a redirect the same server serves them (tests reach their fake servers over http).
  ASSERT_TRUE(http_download_tool(origin + "/file", tool, nullptr).ok());
  // The exact comparison works because the refused redirect above left this sink empty.
  EXPECT_EQ(tool.bytes(), "the file");
}

// The flag is raised from inside the first progress report, with three chunks still to come. The
// chunk is written before it is reported, so the sink keeps exactly one chunk and no second report
// follows.
TEST(DownloadCancel, StopsAfterTheChunkInFlight) {
  const std::string body = pattern(4 * kChunk);
  ScriptedServer server([&](const RawRequest&) { return http_reply(200, body); });
  StringSink sink;
  std::atomic<bool> cancel{false};
  int reports = 0;
  Status st = http_download_with_progress(
      server.origin() + "/big", sink,
      [&](float, const std::string&) {
        ++reports;
        cancel = true;
      },
      cancel);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(), "cancelled");
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(sink.bytes(), body.substr(0, kChunk));
}

TEST(DownloadCancel, IsSeenWhileWaitingForData) {
  // Bug: the flag was only looked at after a chunk, so a stalled download could not be cancelled.
  HttpLimits limits;
  // Far longer than the test should take, so that the cancel flag and not the stall timeout ends
  // the download.
  limits.download_stall_timeout = 120s;
  ScopedHttpLimits scope(limits);
  ScriptedServer server([](const RawRequest&) {
    RawResponse r;
    // The 100 bytes sent are less than a chunk, so they are still waiting to be written when the
    // cancel arrives and the sink stays empty.
    r.steps.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(100, 'x'), 120s});
    return r;
  });
  StringSink sink;
  std::atomic<bool> cancel{false};
  // Waits until the server has seen the request, so the flag is raised during the transfer and not
  // before it starts.
  std::thread canceller([&] {
    while (server.requests().empty()) std::this_thread::sleep_for(5ms);
    cancel = true;
  });
  Status st = http_download_with_progress(server.origin() + "/stalled", sink, {}, cancel);
  // Joined before the assertions: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the process.
  canceller.join();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(), "cancelled");
  EXPECT_TRUE(sink.bytes().empty());
}

TEST(DownloadTimeouts, StallEndsADownloadButALongSteadyOneFinishes) {
  // Bug: downloads ran under the API calls' overall deadline, so any download longer than it failed.
  HttpLimits limits;
  limits.request_deadline = 200ms;
  limits.download_stall_timeout = 400ms;
  ScopedHttpLimits scope(limits);
  const std::string piece = pattern(100'000);
  ScriptedServer server([&](const RawRequest& r) {
    if (r.target == "/steady") {
      // Five pieces 150 ms apart: never idle for long, but well past the API deadline.
      RawResponse steady = http_reply(200, "");
      steady.steps.clear();
      steady.steps.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 500000\r\n\r\n", 150ms});
      for (int i = 0; i < 5; ++i) steady.steps.push_back({piece, 150ms});
      return steady;
    }
    RawResponse stalled;
    stalled.steps.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + pattern(kChunk + 10), 120s});
    return stalled;
  });

  StringSink steady;
  SharedDownloadFraction fraction;
  Status ok = http_download_update(server.origin() + "/steady", steady, 500'000, fraction);
  ASSERT_TRUE(ok.ok()) << ok.error().to_string();
  EXPECT_EQ(steady.bytes().size(), 500'000u);
  EXPECT_FALSE(http_get_bytes(server.origin() + "/steady").ok());  // the API deadline still holds

  StringSink stalled;
  Status st = http_download_tool(server.origin() + "/stalled", stalled, nullptr);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(), "no data received for 0.4 s");
  EXPECT_EQ(stalled.bytes().size(), kChunk);  // the full chunk before the stall was written
}

// A download goes to a temporary file beside the target and takes the target's place on commit.
// Dropping the object without a commit removes the temporary file and leaves the old contents
// alone.
TEST(DownloadFile, AppearsOnlyWhenCommitted) {
  test::TempDir dir;
  const fs::path target = dir.write("video.mp4", "old");  // replaced only by a complete download
  const std::string body = pattern(kChunk + 5);
  ScriptedServer server(
      [&](const RawRequest& r) { return r.target == "/ok" ? http_reply(200, body) : http_reply(500, ""); });
  std::atomic<bool> cancel{false};
  {
    auto file = DownloadFile::create(target);
    ASSERT_TRUE(file.ok()) << file.error().to_string();
    EXPECT_EQ((*file)->temporary_path().parent_path(), dir.path());
    // The first star opens the result and the second the pointer in it, which gives the sink that
    // the helper writes to.
    EXPECT_FALSE(http_download_with_progress(server.origin() + "/fail", **file, {}, cancel).ok());
  }  // dropped without commit
  EXPECT_EQ(test::read_text(target), "old");
  // Counts the folder's entries: one means that the target is there and no temporary file was left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  auto file = DownloadFile::create(target);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(http_download_with_progress(server.origin() + "/ok", **file, {}, cancel).ok());
  // A finished download is not enough, as the old contents stay in place until commit.
  EXPECT_EQ(test::read_text(target), "old");
  ASSERT_TRUE((*file)->commit().ok());
  EXPECT_EQ(test::read_text(target), body);
  EXPECT_FALSE(fs::exists((*file)->temporary_path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A missing parent folder is reported by create itself, before any data is fetched.
  EXPECT_FALSE(DownloadFile::create(dir / "missing-folder" / "x.mp4").ok());
}

// A single leading plus sign is accepted, while spaces, signs without digits, fractions and
// exponents give no value. The largest 64-bit number still parses, and one more is refused instead
// of wrapping round to 0.
TEST(ContentLength, OnlyPlainDigitsCount) {
  struct Case {
    std::string value;
    std::optional<uint64_t> n;
  };
  const Case cases[] = {
      {"1234", 1234},
      {"+1234", 1234},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-5", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"1e3", std::nullopt},
      {"10.0", std::nullopt},
      {"10 ", std::nullopt},
      {" 10", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parse_content_length(c.value), c.n);
  }
  EXPECT_EQ(format_megabytes(1'234'567), "1.2 MB");
  EXPECT_EQ(format_megabytes(60'000), "0.1 MB");
  EXPECT_EQ(format_megabytes(0), "0.0 MB");
}

// Forbidden and control characters become one underscore per character, not per byte: the two
// bytes C2 85 give a single one. Trailing dots and spaces are replaced too. Device names get a
// leading underscore whatever their case or extension, judged by the part before the first dot
// without its trailing spaces. COM0 and LPT10 are outside the reserved range, and an empty title
// stays empty, so the caller has to deal with that case.
TEST(SanitizeFilename, MakesTitlesSafeWindowsNames) {
  struct Case {
    std::string title;
    std::string name;
  };
  const Case cases[] = {
      {"AC/DC: Live?", "AC_DC_ Live_"},
      {"tab\there", "tab_here"},
      {"a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g"},
      {"bell\x07 del\x7F c1\xC2\x85 nbsp\xC2\xA0", "bell_ del_ c1_ nbsp\xC2\xA0"},
      {"\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0 \xF0\x9F\x8E\xB5 v1.2",
       "\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0 \xF0\x9F\x8E\xB5 v1.2"},
      {".", "_"},
      {"..", "__"},
      {"title. ", "title__"},
      {"CON", "_CON"},
      {"con.mp4", "_con.mp4"},
      {"Com7.tar.gz", "_Com7.tar.gz"},
      {"LPT1 .txt", "_LPT1 .txt"},
      {"NUL ", "NUL_"},  // the trailing space becomes "_", which is no device name
      {"CONSOLE", "CONSOLE"},
      {"COM0", "COM0"},
      {"LPT10", "LPT10"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(sanitize_filename(c.title), c.name);
  }
}

}  // namespace
}  // namespace kelvarin
