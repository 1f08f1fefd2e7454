// Child processes on POSIX: posix_spawn with an argument vector, the child leading its own process
// group, and one monitor thread per child that reads both output pipes and notices the exit
// through a pidfd (or, where pidfds are unavailable, by polling waitpid).
#include "platform/Platform.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <mutex>
#include <thread>

extern char** environ;

namespace kelvarin::platform {

namespace {

Error sys_error(std::string what, int err) { return Error(std::move(what), Error(std::strerror(err))); }

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      m_fd = std::exchange(o.m_fd, -1);
    }
    return *this;
  }
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }
  void reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

struct PipePair {
  Fd read, write;
};

Result<PipePair> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return sys_error("create pipe", errno);
  return PipePair{Fd(fds[0]), Fd(fds[1])};
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Everything the monitor thread touches. Shared so a detached child's monitor can outlive the
// Process object.
struct Monitor {
  pid_t pid = -1;
  Fd out, err, pidfd;
  Fd wake_read, wake_write;  // a byte here tells the monitor to stop
  OutputCallback on_out, on_err;

  std::mutex mutex;
  std::condition_variable done_cv;
  bool reaped = false;  // guarded by mutex
  bool done = false;    // reaped and both streams closed; guarded by mutex
  int exit_code = 0;    // guarded by mutex

  void reap(bool block) {
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid || (r < 0 && errno == ECHILD)) {
      std::lock_guard lock(mutex);
      reaped = true;
      exit_code = r == pid ? decode_status(status) : -1;
      pidfd.reset();
    }
  }

  // Reads one chunk; closes the stream at its end or on an error.
  void drain(Fd& fd, const OutputCallback& cb) {
    char buf[65536];
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      if (cb) cb(std::string_view(buf, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      fd.reset();
    }
  }

  void run() {
    bool stop = false;
    for (;;) {
      bool is_reaped;
      {
        std::lock_guard lock(mutex);
        is_reaped = reaped;
      }
      if (is_reaped && out.get() < 0 && err.get() < 0) break;
      if (stop) {
        // Asked to stop (the tree was killed): the streams may be held open by a program that
        // left the group, so stop reading and collect the child.
        out.reset();
        err.reset();
        if (!is_reaped) reap(true);
        break;
      }
      pollfd pfd[4];
      int n = 0, i_out = -1, i_err = -1, i_pid = -1;
      if (out.get() >= 0) i_out = n, pfd[n++] = {out.get(), POLLIN, 0};
      if (err.get() >= 0) i_err = n, pfd[n++] = {err.get(), POLLIN, 0};
      int i_wake = n;
      pfd[n++] = {wake_read.get(), POLLIN, 0};
      if (!is_reaped && pidfd.get() >= 0) i_pid = n, pfd[n++] = {pidfd.get(), POLLIN, 0};
      // Without a pidfd the exit is found by asking waitpid between short waits.
      int timeout = (!is_reaped && pidfd.get() < 0) ? 20 : -1;
      int r = ::poll(pfd, static_cast<nfds_t>(n), timeout);
      if (r < 0) {
        if (errno == EINTR) continue;
        stop = true;
        continue;
      }
      if (i_out >= 0 && pfd[i_out].revents) drain(out, on_out);
      if (i_err >= 0 && pfd[i_err].revents) drain(err, on_err);
      if (pfd[i_wake].revents) stop = true;
      if (i_pid >= 0 ? pfd[i_pid].revents != 0 : !is_reaped) reap(false);
    }
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    done_cv.notify_all();
  }

  void request_stop() {
    char c = 1;
    if (wake_write.get() >= 0) (void)!::write(wake_write.get(), &c, 1);
  }
};

class PosixProcess final : public Process {
 public:
  PosixProcess(std::shared_ptr<Monitor> mon, std::vector<PipeEnd> extra, bool detached)
      : m_mon(std::move(mon)), m_extra(std::move(extra)), m_detached(detached) {
    m_thread = std::thread([mon = m_mon] { mon->run(); });
  }

  ~PosixProcess() override {
    if (m_detached) {
      m_thread.detach();  // it collects the child when that ends
      return;
    }
    {
      std::lock_guard lock(m_mon->mutex);
      if (!m_mon->done) {
        kill_group();
        m_mon->request_stop();
      }
    }
    m_thread.join();
  }

  uint32_t pid() const override { return static_cast<uint32_t>(m_mon->pid); }

  PipeEnd take_extra_pipe(size_t i) override { return i < m_extra.size() ? std::move(m_extra[i]) : PipeEnd(); }

  std::optional<int> wait_for(std::chrono::milliseconds limit) override {
    std::unique_lock lock(m_mon->mutex);
    auto finished = [&] { return m_mon->done; };
    if (limit.count() > 0) {
      // Long limits are cut to a year so the deadline cannot overflow.
      auto capped = std::min<std::chrono::milliseconds>(limit, std::chrono::hours(24 * 365));
      m_mon->done_cv.wait_until(lock, std::chrono::steady_clock::now() + capped, finished);
    }
    if (!m_mon->done) return std::nullopt;
    return m_mon->exit_code;
  }

  void kill_tree() override {
    std::lock_guard lock(m_mon->mutex);
    kill_group();
  }

 private:
  // Requires m_mon->mutex. The group outlives its leader while members remain, so it is signalled
  // even after the child itself was collected; the child's own pid only before that.
  void kill_group() {
    ::kill(-m_mon->pid, SIGKILL);
    if (!m_mon->reaped) ::kill(m_mon->pid, SIGKILL);
  }

  std::shared_ptr<Monitor> m_mon;
  std::vector<PipeEnd> m_extra;
  bool m_detached;
  std::thread m_thread;
};

// Moves a descriptor the child must receive above every slot the child's fd table will be built
// in, so that placing one end at its slot can never overwrite another end still to be placed.
Result<Fd> lift(Fd fd, int floor) {
  int lifted = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, floor);
  if (lifted < 0) return sys_error("duplicate descriptor", errno);
  return Fd(lifted);
}

class SpawnActions {
 public:
  SpawnActions() { m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0; }
  ~SpawnActions() {
    if (m_ok) ::posix_spawn_file_actions_destroy(&m_actions);
  }
  posix_spawn_file_actions_t* get() { return &m_actions; }
  bool ok() const { return m_ok; }

 private:
  posix_spawn_file_actions_t m_actions;
  bool m_ok = false;
};

class SpawnAttr {
 public:
  SpawnAttr() { m_ok = ::posix_spawnattr_init(&m_attr) == 0; }
  ~SpawnAttr() {
    if (m_ok) ::posix_spawnattr_destroy(&m_attr);
  }
  posix_spawnattr_t* get() { return &m_attr; }
  bool ok() const { return m_ok; }

 private:
  posix_spawnattr_t m_attr;
  bool m_ok = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PipeEnd

Result<size_t> PipeEnd::read(void* buf, size_t n) {
  if (!valid()) return Error("read pipe: closed");
  for (;;) {
    ssize_t got = ::read(static_cast<int>(m_native), buf, n);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return sys_error("read pipe", errno);
  }
}

Status PipeEnd::write_all(std::string_view bytes) {
  if (!valid()) return Error("write pipe: closed");
  // A reader that went away raises SIGPIPE, which would end the whole program: hold it back on
  // this thread and take it off again if this write caused it.
  sigset_t pipe_set, pending, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigemptyset(&pending);
  ::sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  int err = 0;
  while (!bytes.empty()) {
    ssize_t n = ::write(static_cast<int>(m_native), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = EIO;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (err == EPIPE && !was_pending) {
    timespec zero{};
    while (::sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (err != 0) return sys_error("write pipe", err);
  return {};
}

void PipeEnd::close() {
  if (m_native != kNone) ::close(static_cast<int>(m_native));
  m_native = kNone;
}

// ---------------------------------------------------------------------------------------------
// spawn_process

Result<std::unique_ptr<Process>> spawn_process(const SpawnOptions& options, OutputCallback on_stdout,
                                               OutputCallback on_stderr) {
  const std::string program = options.program.string();
  auto fail = [&](Error cause) { return Error(fmt::format("start {}", program), std::move(cause)); };
  if (program.empty()) return fail(Error("no program given"));
  // A NUL would silently cut an argument short in the child.
  if (program.find('\0') != std::string::npos) return fail(Error("program name holds a NUL byte"));
  for (const auto& a : options.args)
    if (a.find('\0') != std::string::npos) return fail(Error("an argument holds a NUL byte"));
  for (const auto& [k, v] : options.env)
    if (k.empty() || k.find('=') != std::string::npos || k.find('\0') != std::string::npos ||
        v.find('\0') != std::string::npos)
      return fail(Error(fmt::format("bad environment variable \"{}\"", k)));

  const bool capture_out = options.capture_stdout && !options.detached;
  const bool capture_err = options.capture_stderr && !options.detached;
  const int n_extra = static_cast<int>(options.extra_pipes.size());
  const int floor = 3 + n_extra;

  auto mon = std::make_shared<Monitor>();
  Fd child_out, child_err;
  std::vector<Fd> child_extra;
  std::vector<PipeEnd> parent_extra;
  if (capture_out) {
    KEL_TRY(auto p, make_pipe());
    mon->out = std::move(p.read);
    KEL_TRY(child_out, lift(std::move(p.write), floor));
  }
  if (capture_err) {
    KEL_TRY(auto p, make_pipe());
    mon->err = std::move(p.read);
    KEL_TRY(child_err, lift(std::move(p.write), floor));
  }
  for (ChildPipe dir : options.extra_pipes) {
    KEL_TRY(auto p, make_pipe());
    Fd& child_side = dir == ChildPipe::Read ? p.read : p.write;
    Fd& our_side = dir == ChildPipe::Read ? p.write : p.read;
    KEL_TRY(auto lifted, lift(std::move(child_side), floor));
    child_extra.push_back(std::move(lifted));
    parent_extra.emplace_back(our_side.release());
  }
  {
    KEL_TRY(auto wake, make_pipe());
    mon->wake_read = std::move(wake.read);
    mon->wake_write = std::move(wake.write);
  }

  std::vector<std::string> args = options.args;
  if (options.add_pipe_args) {
    std::vector<intptr_t> child_ends;
    for (int i = 0; i < n_extra; ++i) child_ends.push_back(3 + i);
    options.add_pipe_args(args, child_ends);
  }

  SpawnActions actions;
  SpawnAttr attr;
  if (!actions.ok() || !attr.ok()) return fail(Error("out of memory"));
  int rc = 0;
  auto act = [&](int r) {
    if (rc == 0) rc = r;
  };
  if (!options.inherit_stdin) act(::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0));
  if (capture_out) act(::posix_spawn_file_actions_adddup2(actions.get(), child_out.get(), 1));
  else act(::posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0));
  if (capture_err) act(::posix_spawn_file_actions_adddup2(actions.get(), child_err.get(), 2));
  else act(::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0));
  for (int i = 0; i < n_extra; ++i)
    act(::posix_spawn_file_actions_adddup2(actions.get(), child_extra[static_cast<size_t>(i)].get(), 3 + i));
  // Whatever else is open here, including descriptors other code opened without O_CLOEXEC, stays
  // out of the child.
  act(::posix_spawn_file_actions_addclosefrom_np(actions.get(), floor));
  if (options.working_dir) act(::posix_spawn_file_actions_addchdir_np(actions.get(), options.working_dir->c_str()));

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  act(::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  act(::posix_spawnattr_setpgroup(attr.get(), 0));
  act(::posix_spawnattr_setsigmask(attr.get(), &none));
  // Signals we ignore (SIGPIPE, say) would stay ignored in the child; give it the defaults.
  act(::posix_spawnattr_setsigdefault(attr.get(), &all));
  if (rc != 0) return fail(Error(std::strerror(rc)));

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_store;
  std::vector<char*> envp;
  char** env = environ;
  if (!options.env.empty()) {
    for (char** e = environ; e && *e; ++e) {
      std::string_view entry(*e);
      auto name = entry.substr(0, entry.find('='));
      bool replaced =
          std::any_of(options.env.begin(), options.env.end(), [&](const auto& kv) { return kv.first == name; });
      if (!replaced) envp.push_back(*e);
    }
    for (const auto& [k, v] : options.env) env_store.push_back(k + "=" + v);
    for (auto& s : env_store) envp.push_back(s.data());
    envp.push_back(nullptr);
    env = envp.data();
  }

  // A bare name is found on PATH by our own rule (absolute folders only), never by posix_spawnp's,
  // which takes an empty entry for the current folder.
  fs::path file = options.program;
  if (is_bare_program_name(file)) {
    auto found = find_program_on_path(program);
    if (!found) return fail(Error(std::strerror(ENOENT)));
    file = std::move(*found);
  }
  pid_t pid = -1;
  rc = ::posix_spawn(&pid, file.c_str(), actions.get(), attr.get(), argv.data(), env);
  if (rc != 0) return fail(Error(std::strerror(rc)));

  // The child holds its own copies now.
  child_out.reset();
  child_err.reset();
  child_extra.clear();

  mon->pid = pid;
  mon->pidfd = Fd(open_pidfd(pid));
  if (!options.detached) {
    mon->on_out = std::move(on_stdout);
    mon->on_err = std::move(on_stderr);
  }
  return std::unique_ptr<Process>(new PosixProcess(std::move(mon), std::move(parent_extra), options.detached));
}

void set_up_allocator() {
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
  ::mallopt(M_ARENA_MAX, 2);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void set_current_thread_name(const char* name) {
  const std::string shortened = std::string(name).substr(0, 15);
  ::pthread_setname_np(::pthread_self(), shortened.c_str());
}

}  // namespace kelvarin::platform
