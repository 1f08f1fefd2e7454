/*
 * Starts real children and checks what they receive, what they send back and how they end. A test
 * fills in SpawnOptions, through shell() for a script or child_role() for a prepared helper, and
 * passes them to run_process() for the collected result or to spawn_process() for a handle on the
 * running child. OutputWaiter lets a test act on output while the child still runs. Tests that
 * check how a grandchild died call become_subreaper() before starting anything, then collect it
 * with wait_status(). The rest covers extra pipes, inherited descriptors, the environment and
 * start errors.
 */
#include "platform/Platform.h"

#include "ChildRoles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvarin::platform {
namespace {

using namespace std::chrono_literals;
using test::child_role;

// Each piece ends with a NUL, so empty arguments are kept and text after the last NUL is dropped.
std::vector<std::string> split_nul(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\0') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

SpawnOptions shell(const std::string& script, std::vector<std::string> args = {}) {
  SpawnOptions o;
  o.program = "/bin/sh";
  // The final "sh" becomes $0 in the script, so the caller's args begin at $1.
  o.args = {"-c", script, "sh"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  return o;
}

// Collects output from the reader thread and lets the test wait for a piece of it.
struct OutputWaiter {
  std::mutex m;
  std::condition_variable cv;
  std::string text;

  // The callback holds a pointer to this object, so the waiter has to outlive the process that
  // uses it; declare it first.
  OutputCallback callback() {
    return [this](std::string_view c) {
      std::lock_guard lock(m);
      text.append(c);
      cv.notify_all();
    };
  }
  std::string wait_for_line() {
    std::unique_lock lock(m);
    // Output may arrive cut at any point, so the newline is looked for in all the text so far.
    // There is no time limit here.
    cv.wait(lock, [&] { return text.find('\n') != std::string::npos; });
    return text.substr(0, text.find('\n'));
  }
};

// Makes this test process the reaper of orphaned grandchildren, so a test can collect one and see
// what ended it.
void become_subreaper() { ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

// Blocks until the process ends and retries when a signal interrupts the wait. On any other
// failure the status stays 0, which reads as a normal exit and fails the callers' WIFSIGNALED
// check.
int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(Process, ArgumentsReachTheChildUnchanged) {
  const std::vector<std::string> args = {
      "plain", "with space", "", "\"double quoted\"", "'single'", "--leading-dash", "-", "-x=1",
      "tab\there", "line\nbreak", "back\\slash\\", "ünïcødé 日本語", "$HOME", "*", "; rm -rf /", "`id`",
      "a \\\"b\\\" c", "%PATH%",
  };
  auto opts = child_role("argv");
  opts.args = args;
  auto out = run_process(opts, 60s);
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  EXPECT_EQ(out->exit_code, 0);
  EXPECT_EQ(split_nul(out->out), args);
}

TEST(Process, LargeOutputOnBothStreamsAtOnce) {
  // A child that alternates between two full pipes stalls for good if the parent reads one
  // stream to its end before the other.
  constexpr size_t kBytes = 6u << 20;
  auto opts = child_role("flood");
  opts.env.emplace_back("KELVARIN_TEST_BYTES", std::to_string(kBytes));
  auto out = run_process(opts, 120s);
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  EXPECT_EQ(out->exit_code, 7);
  ASSERT_EQ(out->out.size(), kBytes);
  ASSERT_EQ(out->err.size(), kBytes);
  EXPECT_EQ(out->out.find_first_not_of('o'), std::string::npos);
  EXPECT_EQ(out->err.find_first_not_of('e'), std::string::npos);
}

TEST(Process, TimeLimitKillsTheWholeTree) {
  // Once the shell is killed, the sleep becomes an orphan. As subreaper this process inherits it
  // and can read its status; otherwise waitpid() would fail, as it is not a direct child.
  become_subreaper();
  test::TempDir dir;
  auto pid_file = dir / "grandchild.pid";
  // The closing wait keeps the shell running past the 3 s limit. A sleep that survived would exit
  // normally after 30 s and fail the signal check below.
  auto out = run_process(shell("sleep 30 & echo $! > \"$1\"; wait", {pid_file.string()}), 3s);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().root().message(), "timed out after 3 s");
  EXPECT_EQ(out.error().to_string(), "run /bin/sh: timed out after 3 s");

  auto text = test::read_text(pid_file);
  ASSERT_FALSE(text.empty()) << "the script did not start in time";
  int status = wait_status(static_cast<pid_t>(std::stoi(text)));
  ASSERT_TRUE(WIFSIGNALED(status)) << "the sleeping grandchild outlived the time limit";
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(Process, KillTreeAndDestructorEndChildAndGrandchildren) {
  become_subreaper();
  for (bool by_destructor : {false, true}) {
    SCOPED_TRACE(by_destructor ? "destructor" : "kill_tree");
    OutputWaiter w;
    auto proc = spawn_process(shell("sleep 30 & echo $!; wait"), w.callback());
    ASSERT_TRUE(proc.ok()) << proc.error().to_string();
    pid_t grandchild = std::stoi(w.wait_for_line());
    uint32_t child = (*proc)->pid();
    EXPECT_EQ((*proc)->wait_for(0ms), std::nullopt);
    if (by_destructor) {
      proc->reset();
    } else {
      (*proc)->kill_tree();
      EXPECT_EQ((*proc)->wait(), -SIGKILL);
      proc->reset();
    }
    EXPECT_FALSE(process_alive(child));
    int status = wait_status(grandchild);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
  }
}

TEST(Process, ExitCodesAndSignals) {
  struct Case {
    const char* script;
    // A signal is reported as its negated number, so SIGTERM gives -15 and cannot be confused with
    // an exit code from 0 to 255.
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", -SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto out = run_process(shell(c.script), 60s);
    ASSERT_TRUE(out.ok()) << out.error().to_string();
    EXPECT_EQ(out->exit_code, c.code);
  }
}

TEST(Process, StreamsHeldOpenByAGrandchildCountAsRunning) {
  // The shell ends at once, but the sleep it left behind still holds stdout.
  auto proc = spawn_process(shell("sleep 30 & exit 4"));
  ASSERT_TRUE(proc.ok());
  // No exit code is given while the sleep holds stdout, though the shell has long had time to end.
  // After kill_tree() the result is still the shell's own 4, not the signal that ended the sleep.
  EXPECT_EQ((*proc)->wait_for(300ms), std::nullopt);
  (*proc)->kill_tree();
  EXPECT_EQ((*proc)->wait(), 4);
}

TEST(Process, ExtraPipesSitOnFds3And4) {
  auto opts = child_role("pipes");
  // The directions are the child's: it reads from the first pipe and writes to the second, so the
  // test writes to end 0 and reads from end 1.
  opts.extra_pipes = {ChildPipe::Read, ChildPipe::Write};
  std::vector<intptr_t> seen;
  // Called with the numbers the child will see, before it starts, so that they can go on its
  // command line.
  opts.add_pipe_args = [&](std::vector<std::string>& args, const std::vector<intptr_t>& ends) {
    seen = ends;
    args.push_back("--io=" + std::to_string(ends[0]) + "," + std::to_string(ends[1]));
  };
  auto proc = spawn_process(opts);
  ASSERT_TRUE(proc.ok()) << proc.error().to_string();
  EXPECT_EQ(seen, (std::vector<intptr_t>{3, 4}));

  PipeEnd to_child = (*proc)->take_extra_pipe(0);
  PipeEnd from_child = (*proc)->take_extra_pipe(1);
  ASSERT_TRUE(to_child.valid() && from_child.valid());
  EXPECT_FALSE((*proc)->take_extra_pipe(0).valid()) << "an end can be taken once";
  EXPECT_FALSE((*proc)->take_extra_pipe(2).valid());

  std::string message = "{\"id\":1,\"method\":\"Browser.close\"}";
  message.push_back('\0');
  ASSERT_TRUE(to_child.write_all(message).ok());
  to_child.close();
  std::string reply;
  char buf[4096];
  for (;;) {
    auto n = from_child.read(buf, sizeof buf);
    ASSERT_TRUE(n.ok()) << n.error().to_string();
    // Zero bytes means end of stream, which comes once no write end of the pipe is open any more.
    if (*n == 0) break;
    reply.append(buf, *n);
  }
  EXPECT_EQ(reply, "got:" + message);
  EXPECT_EQ((*proc)->wait(), 0);
}

TEST(Process, NothingElseLeaksIntoTheChild) {
  // Descriptors opened without O_CLOEXEC, as careless library code does, must not reach it.
  int leaky = ::open("/dev/null", O_RDONLY);
  int leaky_pipe[2];
  ASSERT_GE(leaky, 0);
  ASSERT_EQ(::pipe(leaky_pipe), 0);
  // Extra pipes are numbered from 3 without gaps, whatever their direction, so a single Write pipe
  // sits on 3. The leaky descriptors stay open in this process through all the cases.
  struct Case {
    std::vector<ChildPipe> extra;
    const char* fds;
  } cases[] = {{{}, "0 1 2"}, {{ChildPipe::Read, ChildPipe::Write}, "0 1 2 3 4"}, {{ChildPipe::Write}, "0 1 2 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fds);
    auto opts = child_role("fds");
    opts.extra_pipes = c.extra;
    auto out = run_process(opts, 60s);
    ASSERT_TRUE(out.ok()) << out.error().to_string();
    EXPECT_EQ(out->out, c.fds);
  }
  ::close(leaky);
  ::close(leaky_pipe[0]);
  ::close(leaky_pipe[1]);
}

TEST(Process, StdinEnvironmentAndWorkingFolder) {
  test::TempDir dir;
  auto in = run_process(child_role("stdin"), 60s);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in->out, "0") << "stdin is the null device";

  ::setenv("KELVARIN_TEST_KEPT", "kept", 1);
  ::setenv("KELVARIN_TEST_REPLACED", "old", 1);
  auto opts = shell("printf '%s|%s|%s|' \"$KELVARIN_TEST_KEPT\" \"$KELVARIN_TEST_REPLACED\" \"$KELVARIN_TEST_NEW\"; pwd");
  // One variable is inherited, one overridden and one new, which shows that env adds to the
  // parent's environment and does not replace it.
  opts.env = {{"KELVARIN_TEST_REPLACED", "new value"}, {"KELVARIN_TEST_NEW", "ü"}};
  opts.working_dir = dir.path();
  auto out = run_process(opts, 60s);
  ::unsetenv("KELVARIN_TEST_KEPT");
  ::unsetenv("KELVARIN_TEST_REPLACED");
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  EXPECT_EQ(out->out, "kept|new value|ü|" + std::filesystem::canonical(dir.path()).string() + "\n");

  auto quiet = shell("echo out; echo err >&2");
  quiet.capture_stdout = false;
  auto q = run_process(quiet, 60s);
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->out, "");
  EXPECT_EQ(q->err, "err\n");
}

TEST(Process, StartFailuresAreErrors) {
  test::TempDir dir;
  auto not_executable = dir.write("data.txt", "not a program");
  // Each of these must fail in spawn_process() itself and not show up later as a child's exit
  // code. root() gives the cause and message() the outer step. The length in std::string("a\0b",
  // 3) is needed, as the text would otherwise end at the NUL.
  struct Case {
    SpawnOptions opts;
    const char* root;
  } cases[] = {
      {{.program = dir / "missing"}, "No such file or directory"},
      {{.program = "kelvarin-no-such-program-anywhere"}, "No such file or directory"},
      {{.program = not_executable}, "Permission denied"},
      {{.program = ""}, "no program given"},
      {{.program = "/bin/echo", .args = {std::string("a\0b", 3)}}, "an argument holds a NUL byte"},
      {{.program = "/bin/echo", .env = {{"A=B", "c"}}}, "bad environment variable \"A=B\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opts.program.string());
    auto proc = spawn_process(c.opts);
    ASSERT_FALSE(proc.ok());
    EXPECT_EQ(proc.error().root().message(), c.root);
    EXPECT_EQ(proc.error().message(), "start " + c.opts.program.string());
  }
}

TEST(PipeEnd, WritingToAGoneReaderIsAnErrorNotASignal) {
  auto opts = shell("exit 0");
  opts.extra_pipes = {ChildPipe::Read};
  auto proc = spawn_process(opts);
  ASSERT_TRUE(proc.ok());
  PipeEnd to_child = (*proc)->take_extra_pipe(0);
  // Waiting first makes sure the only reader is gone, so the write cannot simply fill the pipe's
  // buffer and succeed.
  EXPECT_EQ((*proc)->wait(), 0);
  // Without care this write raises SIGPIPE and ends the test program.
  auto st = to_child.write_all(std::string(1 << 20, 'x'));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string(), "write pipe: Broken pipe");
  // A SIGPIPE that was merely blocked during the write would still be pending here and could
  // strike once unblocked, so it must have been consumed as well.
  sigset_t pending;
  ::sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the signal was left pending";
}

}  // namespace
}  // namespace kelvarin::platform
