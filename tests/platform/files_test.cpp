#include "platform/Platform.h"

#include "PeakMemory.h"
#include "RefusedFlushes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <thread>

namespace kelvarin::platform {
namespace {

// Masks off the file type and keeps the permission, setuid, setgid and sticky bits. If stat fails,
// the expectation is recorded and the zeroed struct gives 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(PrivateFiles, FoldersAre0700AndFiles0600) {
  test::TempDir dir;
  auto nested = dir / "a" / "b" / "data";
  ASSERT_TRUE(create_private_dir(nested).ok());
  EXPECT_EQ(mode_of(nested), 0700u);

  // An existing folder with wider rights is narrowed.
  auto wide = dir / "wide";
  fs::create_directory(wide);
  ::chmod(wide.c_str(), 0755);
  ASSERT_TRUE(create_private_dir(wide).ok());
  EXPECT_EQ(mode_of(wide), 0700u);

  auto file = dir.write("f.db", "x");
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(make_private_file(file).ok());
  EXPECT_EQ(mode_of(file), 0600u);
  // A missing file is an error; it is not created.
  EXPECT_FALSE(make_private_file(dir / "missing").ok());

  // A regular file stands where a parent folder would be needed, so the path can't be created.
  auto blocker = dir.write("file-in-the-way", "x");
  EXPECT_FALSE(create_private_dir(blocker / "sub").ok());
}

TEST(AtomicWrite, CreatesAndReplacesPrivately) {
  test::TempDir dir;
  auto target = dir / "settings.json";
  ASSERT_TRUE(write_file_atomic(target, "first").ok());
  EXPECT_EQ(test::read_text(target), "first");
  EXPECT_EQ(mode_of(target), 0600u);

  // A leftover temporary file from a crash, readable by others, neither survives nor leaks rights.
  auto tmp = dir.write("settings.json.tmp", "stale leftover that is longer");
  ::chmod(tmp.c_str(), 0666);
  // 3 MiB, far longer than the leftover and likely to need more than one write.
  std::string big(3u << 20, 'z');
  ASSERT_TRUE(write_file_atomic(target, big).ok());
  EXPECT_EQ(test::read_text(target), big);
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(fs::exists(tmp));

  // Empty contents still replace the old file.
  ASSERT_TRUE(write_file_atomic(target, "").ok());
  EXPECT_EQ(fs::file_size(target), 0u);
}

// A write that need not outlast a crash of the machine does not wait for the disk: where a flush
// fails (or would not end), it still replaces the file whole and privately; one that must outlast a
// crash fails there and leaves the old content.
TEST(AtomicWrite, OnlyAFlushedWriteWaitsForTheDisk) {
  const struct {
    FileFlush flush;
    bool written;
  } cases[] = {{FileFlush::ToDisk, false}, {FileFlush::None, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flush == FileFlush::ToDisk ? "to disk" : "not flushed");
    test::TempDir dir;
    auto target = dir.write("instance", "old record");
    ::chmod(target.c_str(), 0644);
    Status st;
    ASSERT_TRUE(test::with_refused_flushes([&] { st = write_file_atomic(target, "new record", c.flush); }));
    EXPECT_EQ(st.ok(), c.written);
    EXPECT_EQ(test::read_text(target), c.written ? "new record" : "old record");
    if (c.written) {
      EXPECT_EQ(mode_of(target), 0600u);
    } else {
      EXPECT_NE(st.error().to_string().find("flush"), std::string::npos) << st.error().to_string();
    }
    EXPECT_FALSE(fs::exists(dir / "instance.tmp"));
  }
}

TEST(AtomicWrite, FailureKeepsTheOldFile) {
  struct Case {
    const char* name;
    // Runs in the child, just before the write under test.
    std::function<void(const fs::path& target)> break_it;
    bool tmp_is_ours;  // the test made the .tmp path itself
  } cases[] = {
      {"the temporary name is taken by a folder",
       [](const fs::path& t) { fs::create_directories(fs::path(t.string() + ".tmp") / "x"); }, true},
      {"the write fails half-way (file size limit)",
       [](const fs::path&) {
         // The signal's default action would kill the child; ignored, the write fails with an
         // error that the code has to handle.
         std::signal(SIGXFSZ, SIG_IGN);
         // With 1 MiB to write, the limit lets 4096 bytes through and then fails, so a partly
         // filled temporary file exists at that point.
         rlimit lim{4096, RLIM_INFINITY};
         ::setrlimit(RLIMIT_FSIZE, &lim);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    auto target = dir.write("kelvarin.db", "old contents");
    // In a child, so the file size limit stays there.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      c.break_it(target);
      // The exit code is turned round: 0 means the write failed, as wanted. _exit also keeps the
      // child from running the TempDir destructor on the folder that the parent still checks.
      auto st = write_file_atomic(target, std::string(1 << 20, 'n'));
      ::_exit(st.ok() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // False if a signal ended the child, so a crash doesn't pass for a reported failure.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    EXPECT_EQ(test::read_text(target), "old contents");
    if (!c.tmp_is_ours) {
      EXPECT_FALSE(fs::exists(target.string() + ".tmp")) << "temporary file left behind";
    }
  }

  // The rename itself fails: the target is a folder that is not empty.
  test::TempDir dir;
  // A file can't be renamed over a folder, so everything up to the last step succeeds, and the
  // temporary file must still be cleaned up.
  auto target = dir / "target";
  fs::create_directories(target / "keep");
  auto st = write_file_atomic(target, "new");
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(fs::is_directory(target / "keep"));
  EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
}

TEST(Files, AtomicWriteDoesNotFollowALinkAtItsTemporaryName) {
  // A link planted at "<target>.tmp" used to have the new bytes written into the file it points at.
  test::TempDir dir;
  auto victim = dir.write("victim", "untouched");
  auto target = dir / "export.json";
  fs::create_symlink(victim, target.string() + ".tmp");
  // The write has to fail outright: neither the link's target nor the real target may receive the
  // bytes.
  EXPECT_FALSE(write_file_atomic(target, "new").ok());
  EXPECT_EQ(*read_file(victim), "untouched");
  EXPECT_FALSE(fs::exists(target));
}

TEST(Files, ReadFileHonoursTheLimit) {
  test::TempDir dir;
  auto f = dir.write("data", std::string(100000, 'q'));
  auto all = read_file(f);
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->size(), 100000u);
  // The limit is inclusive: 100000 bytes pass with a limit of 100000 and fail with 99999.
  EXPECT_TRUE(read_file(f, 100000).ok());
  auto over = read_file(f, 99999);
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().to_string().find("larger than 99999 bytes"), std::string::npos);
  EXPECT_FALSE(read_file(dir / "missing").ok());
}

// The downloads and the archive reader open their files through these (Windows by the UTF-16 name):
// a name in any script, an existing file emptied, positions past 4 GiB.
TEST(Files, OpenedForReadingAndWritingByNamesOfAnyScript) {
  test::TempDir dir;
  for (const char* name : {"plain.bin", "T\u00e9l\u00e9chargements.zip", "\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9.tar.xz",
                           "\u0430\u0440\u0445\u0438\u0432 \U0001F600.zip"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir / path_from_utf8(name);
    dir.write(path_to_utf8(file.filename()), "an older and longer content");
    std::FILE* out = open_file_for_writing(file);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fputs("abc", out), 1);
    EXPECT_EQ(std::fclose(out), 0);

    std::FILE* in = open_file_for_reading(file);
    ASSERT_NE(in, nullptr);
    char read[16] = {};
    EXPECT_EQ(std::fread(read, 1, sizeof read, in), 3u) << "emptied before it was written";
    EXPECT_EQ(std::string(read, 3), "abc");
    const int64_t far = int64_t(5) << 30;
    EXPECT_EQ(seek_file(in, far, SEEK_SET), far);
    EXPECT_EQ(seek_file(in, -1, SEEK_CUR), far - 1);
    EXPECT_EQ(seek_file(in, 0, SEEK_END), 3);
    EXPECT_EQ(seek_file(in, -4, SEEK_SET), -1);
    std::fclose(in);
  }
  errno = 0;
  EXPECT_EQ(open_file_for_reading(dir / "missing"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(open_file_for_writing(dir / "no-such-folder" / "file"), nullptr);
}

// Bug: a named pipe blocked the reader in its opening for good, and a device or a file larger than
// the limit was read up to the limit (1 GiB by default) before it was refused. Now what is not a
// regular file is refused at once, and a file is refused by the size it says before anything is
// read.
TEST(Files, ReadFileRefusesWhatIsNotARegularFileAndTooLargeFilesBeforeReading) {
  test::TempDir dir;
  constexpr size_t kLimit = size_t(64) << 20;
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A writer at the pipe: a reader that opens it is sent a small valid text and the end.
  std::thread writer([&] {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, nullptr);
    int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      (void)!::write(fd, "channel\n", 8);
      ::close(fd);
    }
  });
  const fs::path sparse = dir / "sparse";
  {
    int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(4) * kLimit), 0);  // says 256 MiB, takes no disk
    ::close(fd);
  }
  fs::create_directory(dir / "folder");

  struct Case {
    fs::path file;
    std::string_view says;
  };
  for (const Case& c : {Case{pipe, kNotARegularFile}, Case{"/dev/zero", kNotARegularFile},
                        Case{dir / "folder", kNotARegularFile}, Case{sparse, "larger than 67108864 bytes"}}) {
    SCOPED_TRACE(c.file.string());
    test::PeakMemory memory;
    auto r = read_file(c.file, kLimit);
    EXPECT_LT(memory.grown_bytes(), kLimit / 8) << "nothing was read";
    EXPECT_FALSE(r.ok());
    if (!r.ok()) {
      EXPECT_NE(r.error().to_string().find(c.says), std::string::npos) << r.error().to_string();
    }
  }
  // The writer is still waiting for a reader that keeps the pipe open: one lets it go.
  int release = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (release >= 0) ::close(release);
}

// A regular file that says no size (the kernel's own files) is read on to its end, in pieces, and
// refused as soon as it holds more than the limit.
TEST(Files, ReadFileReadsAFileThatSaysNoSizeToItsEnd) {
  auto status = read_file("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status.ok()) << status.error().to_string();
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
  auto over = read_file("/proc/self/status", 64);
  ASSERT_FALSE(over.ok());
  EXPECT_NE(over.error().to_string().find("larger than 64 bytes"), std::string::npos);
}

// A write that finds no room says so in words any caller can find, under its own message.
TEST(Files, AWriteOnAFullDiskSaysTheDiskIsFull) {
  test::TempDir dir;
  const fs::path target = dir / "settings.json";
  // The kernel's full device where the temporary file goes: every write to it finds no room.
  if (::mknod((target.string() + ".tmp").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "this process may not make a device node";
  auto st = write_file_atomic(target, "{}");
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(st.error().says(kDiskFull)) << st.error().to_string();
  EXPECT_FALSE(fs::exists(target));
  auto other = write_file_atomic(dir / "missing" / "x", "{}");
  ASSERT_FALSE(other.ok());
  EXPECT_FALSE(other.error().says(kDiskFull)) << other.error().to_string();
}

TEST(Files, ModificationTimeInUnixSeconds) {
  test::TempDir dir;
  auto f = dir.write("f", "x");
  // Access time first, then modification time; they differ so that a mix-up shows. The nanoseconds
  // are one short of a full second, so rounding up would give ...124 instead of ...123.
  timespec times[2] = {{1'600'000'000, 0}, {1'650'000'123, 999'999'999}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
  auto t = file_mtime_unix(f);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(*t, 1'650'000'123);
  EXPECT_FALSE(file_mtime_unix(dir / "missing").ok());
}

TEST(ProcessIdentity, PidLivenessAndExecutable) {
  EXPECT_EQ(current_pid(), static_cast<uint32_t>(::getpid()));
  EXPECT_TRUE(process_alive(current_pid()));
  // To kill(), 0 means the caller's own process group, so a bare probe with it would succeed.
  EXPECT_FALSE(process_alive(0));
  EXPECT_TRUE(process_alive(1)) << "init exists even though it is not ours";

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Checked only after waitpid, because an exited child keeps its process ID until it is reaped.
  EXPECT_FALSE(process_alive(static_cast<uint32_t>(child)));

  auto exe = executable_path();
  EXPECT_TRUE(fs::is_regular_file(exe));
  EXPECT_EQ(exe, fs::canonical("/proc/self/exe"));
}

TEST(Randomness, HexTokens) {
  auto a = random_hex_token(16), b = random_hex_token(16);
  // Two hex digits per byte: 16 bytes give 32 characters.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_EQ(random_hex_token(0), "");
  std::vector<unsigned char> big(1 << 20, 0);
  ASSERT_TRUE(random_bytes(big.data(), big.size()).ok());
  // Random data has a zero in about one byte of 256, or some 4096 in 1 MiB. None at all would be
  // suspicious, and twice that number suggests a part of the buffer was never filled.
  EXPECT_GT(std::count(big.begin(), big.end(), 0), 0);
  EXPECT_LT(std::count(big.begin(), big.end(), 0), 8192) << "most bytes were left untouched";
}

}  // namespace
}  // namespace kelvarin::platform
