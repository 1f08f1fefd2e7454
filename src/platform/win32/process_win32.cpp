// Child processes on Windows: CreateProcessW without a console window, an explicit list of the
// handles the child inherits, a job object holding the whole tree, and one reader thread per
// captured stream.
#include "platform/PlatformDetail.h"
#include "platform/win32/WinUtil.h"

#include <fmt/format.h>

#include <malloc.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarin::platform {

namespace {

using win::win_error;

// A HANDLE that closes itself.
class OwnedHandle {
 public:
  // Move-only through its move operations, so one object owns a handle at a time and closing twice
  // cannot happen through moves.
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : m_h(h) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& o) noexcept : m_h(std::exchange(o.m_h, nullptr)) {}
  // Closes the handle held so far before taking the other one; the self check keeps an object from
  // closing the very handle it is about to keep.
  OwnedHandle& operator=(OwnedHandle&& o) noexcept {
    if (this != &o) {
      reset();
      m_h = std::exchange(o.m_h, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return m_h; }
  // Win32 has two failure values: CreatePipe and CreateJobObjectW leave or return null,
  // CreateFileW returns INVALID_HANDLE_VALUE. Both count as empty here, so neither reaches
  // CloseHandle.
  bool valid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }
  // Hands the raw handle over without closing it; from then on the receiver has to close it.
  HANDLE release() { return std::exchange(m_h, nullptr); }
  void reset() {
    if (valid()) ::CloseHandle(m_h);
    m_h = nullptr;
  }

 private:
  HANDLE m_h = nullptr;
};

struct PipePair {
  OwnedHandle read, write;
};

// Both ends start out not inheritable; only the child's end is made inheritable later, and even
// then only the explicit handle list decides what a child receives.
Result<PipePair> make_pipe() {
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, nullptr, 0)) return win_error("create pipe");
  return PipePair{OwnedHandle(r), OwnedHandle(w)};
}

// A handle in the child's explicit handle list must also carry the inherit flag, or CreateProcessW
// refuses to start the child.
Status make_inheritable(HANDLE h) {
  if (!::SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return win_error("share pipe with child");
  return {};
}

// Ordinal comparison without case, independent of the user's locale; the length check comes first
// because differing lengths can never be equal.
bool iequals(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Batch files run through cmd.exe, which reads the command line by rules of its own that no
// quoting of ours can make safe.
bool is_batch(const fs::path& p) {
  auto ext = p.extension().wstring();
  return iequals(ext, L".bat") || iequals(ext, L".cmd");
}

// The environment block for CreateProcessW: ours with the overrides applied, sorted by name
// without regard to case as Windows expects, each entry NUL-ended and the block ended by one more.
Result<std::wstring> environment_block(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::wstring> entries;
  // Names of the overrides, kept apart from the entries so that the loop over our own environment
  // can leave out each variable that is being replaced.
  std::vector<std::wstring> names;
  for (const auto& [k, v] : overrides) {
    KEL_TRY(auto wk, win::to_wide(k));
    KEL_TRY(auto wv, win::to_wide(v));
    names.push_back(wk);
    entries.push_back(wk + L"=" + wv);
  }
  wchar_t* current = ::GetEnvironmentStringsW();
  if (current != nullptr) {
    for (const wchar_t* e = current; *e; e += std::wcslen(e) + 1) {
      std::wstring_view entry(e);
      // Names may start with '=' (the per-drive folders such as "=C:"); the name ends at the next '='.
      size_t eq = entry.find(L'=', 1);
      // For "=C:=C:\work" the search from index 1 finds the '=' at index 3, so the name is "=C:"
      // and not an empty string.
      std::wstring_view name = entry.substr(0, eq);
      // Compared without case, so an override named PATH replaces an inherited "Path" and the
      // child does not get both.
      bool replaced = std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return iequals(n, name); });
      if (!replaced) entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(current);
  }
  // Sort key: the name alone in upper case, cut with the same search from index 1 as above.
  // Including the value would let the '=' take part in the ordering of names.
  auto upper_name = [](const std::wstring& s) {
    std::wstring n = s.substr(0, s.find(L'=', 1));
    for (auto& c : n) c = static_cast<wchar_t>(std::towupper(c));
    return n;
  };
  std::sort(entries.begin(), entries.end(),
            [&](const std::wstring& a, const std::wstring& b) { return upper_name(a) < upper_name(b); });
  std::wstring block;
  for (const auto& e : entries) {
    block += e;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// A started child with its job and its reader threads. The child counts as ended only when the
// process has exited and the readers have reached the end of their pipes, so the exit code is not
// reported before the last output was delivered.
class WinProcess final : public Process {
 public:
  WinProcess(OwnedHandle process, OwnedHandle job, DWORD pid, std::vector<PipeEnd> extra, bool detached)
      : m_process(std::move(process)),
        m_job(std::move(job)),
        m_pid(pid),
        m_extra(std::move(extra)),
        m_detached(detached) {}

  // Raises the reader count on the calling thread, before the new thread exists; raised inside the
  // thread, wait_for could see zero and report the exit before any output was read. The callback
  // runs on the reader's thread, so the stdout and stderr callbacks can run at the same time.
  void start_reader(OwnedHandle pipe, OutputCallback cb) {
    {
      std::lock_guard lock(m_mutex);
      ++m_readers_left;
    }
    // The thread owns the pipe and the callback but uses this object through a plain pointer,
    // which is why the destructor has to join it.
    m_readers.emplace_back([this, pipe = std::move(pipe), cb = std::move(cb)]() mutable {
      char buf[65536];
      for (;;) {
        DWORD n = 0;
        if (!::ReadFile(pipe.get(), buf, sizeof buf, &n, nullptr) || n == 0) break;  // the end, or broken
        // Without a callback the data is still read and dropped; otherwise the child would block
        // once the pipe's buffer is full.
        if (cb) cb(std::string_view(buf, n));
      }
      pipe.reset();
      {
        std::lock_guard lock(m_mutex);
        --m_readers_left;
      }
      // The count was changed under the mutex, so a waiter in wait_for either sees the new value
      // or is already waiting and gets this wake-up.
      m_readers_done.notify_all();
    });
  }

  // Also ends the tree when the child itself has exited but a reader is still busy, since a
  // descendant may hold the write end open and the join below would then wait for it.
  ~WinProcess() override {
    // A detached process has no job (closing a job would end its tree) and no readers.
    if (!m_detached && !finished()) kill_tree();
    for (auto& t : m_readers) t.join();
  }

  uint32_t pid() const override { return m_pid; }

  // Ownership of the pipe end passes to the caller. The index follows the order of extra_pipes in
  // the spawn options; one past the end gives a default PipeEnd.
  PipeEnd take_extra_pipe(size_t i) override { return i < m_extra.size() ? std::move(m_extra[i]) : PipeEnd(); }

  // Waits for the process and then for the readers against one common deadline. An empty result
  // means the limit ran out or the wait failed; a limit of zero or less just polls.
  std::optional<int> wait_for(std::chrono::milliseconds limit) override {
    // The clamp to 365 days keeps adding a huge limit, such as milliseconds::max(), from
    // overflowing the clock's deadline.
    auto capped =
        std::clamp<std::chrono::milliseconds>(limit, std::chrono::milliseconds(0), std::chrono::hours(24 * 365));
    auto deadline = std::chrono::steady_clock::now() + capped;
    // INFINITE is the largest DWORD and would mean no limit, so the wait stops one short of it.
    // The full 365 days are 31,536,000,000 ms, which is cut to 4,294,967,294 ms, about 49.7 days.
    DWORD ms = static_cast<DWORD>(std::min<int64_t>(capped.count(), INFINITE - 1));
    if (::WaitForSingleObject(m_process.get(), ms) != WAIT_OBJECT_0) return std::nullopt;
    {
      std::unique_lock lock(m_mutex);
      // The process is gone, but its last output may still sit in the pipes; the readers get what
      // is left of the time to deliver it.
      if (!m_readers_done.wait_until(lock, deadline, [&] { return m_readers_left == 0; })) return std::nullopt;
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(m_process.get(), &code)) return -1;
    // The conversion keeps the bits, so codes with the top bit set come out negative: 0xC0000005
    // becomes -1073741819.
    return static_cast<int>(code);
  }

  // Ended processes report exit code 1. With a job the call reaches the descendants too; without
  // one only the child itself.
  void kill_tree() override {
    if (m_job.valid()) ::TerminateJobObject(m_job.get(), 1);
    else ::TerminateProcess(m_process.get(), 1);
  }

 private:
  // Asks without waiting, by the same two conditions as wait_for: the process has exited and no
  // reader is left.
  bool finished() {
    if (::WaitForSingleObject(m_process.get(), 0) != WAIT_OBJECT_0) return false;
    std::lock_guard lock(m_mutex);
    return m_readers_left == 0;
  }

  OwnedHandle m_process, m_job;
  DWORD m_pid;
  std::vector<PipeEnd> m_extra;
  bool m_detached;
  std::vector<std::thread> m_readers;
  std::mutex m_mutex;
  std::condition_variable m_readers_done;
  int m_readers_left = 0;  // guarded by m_mutex
};

// Owns the attribute list that limits which handles CreateProcessW passes on. The list stores a
// pointer to the caller's handle array, not a copy, so that vector must stay alive and unchanged
// until the process has been created.
class AttributeList {
 public:
  Status init(std::vector<HANDLE>& handles) {
    // The first call has no buffer and is expected to fail; it only fills in the number of bytes
    // needed, which is why its result is not checked.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    m_buf.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_buf.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return win_error("prepare process start");
    // Set only once the list is initialized, and before the update that can still fail, so the
    // destructor deletes the list exactly when there is one to delete.
    m_list = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr))
      return win_error("prepare process start");
    return {};
  }
  ~AttributeList() {
    if (m_list) ::DeleteProcThreadAttributeList(m_list);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return m_list; }

 private:
  // Backing memory of m_list, which points into it; it must not be resized after init.
  std::vector<unsigned char> m_buf;
  LPPROC_THREAD_ATTRIBUTE_LIST m_list = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PipeEnd

Result<size_t> PipeEnd::read(void* buf, size_t n) {
  if (!valid()) return Error("read pipe: closed");
  DWORD got = 0;
  // ReadFile counts in a DWORD, so a request is capped at 1 GiB. The result may be smaller than
  // asked for, and the caller has to read again for more.
  DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
  if (!::ReadFile(reinterpret_cast<HANDLE>(m_native), buf, want, &got, nullptr)) {
    DWORD err = ::GetLastError();
    if (err == ERROR_BROKEN_PIPE) return size_t(0);  // the writer closed its end
    return win_error("read pipe", err);
  }
  return static_cast<size_t>(got);
}

// Blocks while the pipe is full and returns only when the whole text is written or a write fails;
// after a failure some of the bytes may already have been sent. Empty text succeeds on an open
// pipe.
Status PipeEnd::write_all(std::string_view bytes) {
  if (!valid()) return Error("write pipe: closed");
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(m_native), bytes.data(), chunk, &written, nullptr))
      return win_error("write pipe");
    // A successful write of zero bytes would leave the rest unchanged and the loop running
    // forever.
    if (written == 0) return Error("write pipe: nothing written");
    bytes.remove_prefix(written);
  }
  return {};
}

// May be called again: the handle is set to kNone after closing, so a second call does nothing.
void PipeEnd::close() {
  if (m_native != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
  m_native = kNone;
}

// ---------------------------------------------------------------------------------------------
// spawn_process

Result<std::unique_ptr<Process>> spawn_process(const SpawnOptions& options, OutputCallback on_stdout,
                                               OutputCallback on_stderr) {
  const std::string program_text = path_to_utf8(options.program);
  auto fail = [&](Error cause) { return Error(fmt::format("start {}", program_text), std::move(cause)); };
  if (options.program.empty()) return fail(Error("no program given"));
  // The explicit length 2 makes the NUL part of the searched set; from a plain literal the view
  // would end before it.
  if (program_text.find_first_of(std::string_view("\"\0", 2)) != std::string::npos)
    return fail(Error("program name holds a quote or NUL"));
  // CreateProcessW reads the command line up to the first NUL, so the rest of this argument and
  // those after it would be lost.
  for (const auto& a : options.args)
    if (a.find('\0') != std::string::npos) return fail(Error("an argument holds a NUL byte"));
  // In the block an entry is name=value ended by NUL: a '=' in the name would move the border
  // between the two, and a NUL would split one entry into several.
  for (const auto& [k, v] : options.env)
    if (k.empty() || k.find('=') != std::string::npos || k.find('\0') != std::string::npos ||
        v.find('\0') != std::string::npos)
      return fail(Error(fmt::format("bad environment variable \"{}\"", k)));

  // Resolve the program to one file, so the system's own search (which tries the current folder
  // first) never picks a different one.
  fs::path program = options.program;
  if (is_bare_program_name(program)) {
    auto found = find_program_on_path(program_text);
    if (!found) return fail(win::win_error("find program", ERROR_FILE_NOT_FOUND).root());
    program = *found;
  } else if (program.is_relative() && options.working_dir) {
    program = *options.working_dir / program;  // relative to the child's folder, as on POSIX
  }
  // Checked after the lookup, since a bare name without an extension may have been resolved to a
  // .cmd or .bat file.
  if (is_batch(program)) return fail(Error("batch files are not started"));

  // Capturing is switched off for a detached child even when asked for, because readers would tie
  // it to this object; its output goes to the null device.
  const bool capture_out = options.capture_stdout && !options.detached;
  const bool capture_err = options.capture_stderr && !options.detached;

  // The null device serves every standard stream that is not a pipe.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle null_dev(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr));
  if (!null_dev.valid()) return fail(win_error("open the null device"));

  OwnedHandle our_out, our_err, child_out, child_err, child_in;
  if (capture_out) {
    KEL_TRY(auto p, make_pipe());
    our_out = std::move(p.read);
    child_out = std::move(p.write);
    KEL_TRY_STATUS(make_inheritable(child_out.get()));
  }
  if (capture_err) {
    KEL_TRY(auto p, make_pipe());
    our_err = std::move(p.read);
    child_err = std::move(p.write);
    KEL_TRY_STATUS(make_inheritable(child_err.get()));
  }
  // Duplicated so that the child's copy is inheritable while our own handle stays as it is, and so
  // that closing the copy later does not close our input. Without a usable input the child reads
  // from the null device.
  if (options.inherit_stdin) {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    HANDLE dup = nullptr;
    if (in != nullptr && in != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), in, ::GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
      child_in = OwnedHandle(dup);
  }

  std::vector<OwnedHandle> child_extra;
  std::vector<PipeEnd> parent_extra;
  std::vector<intptr_t> child_values;
  for (ChildPipe dir : options.extra_pipes) {
    KEL_TRY(auto p, make_pipe());
    // The direction is the child's: for ChildPipe::Read the child gets the read end and we keep
    // the write end.
    OwnedHandle& child_side = dir == ChildPipe::Read ? p.read : p.write;
    OwnedHandle& our_side = dir == ChildPipe::Read ? p.write : p.read;
    KEL_TRY_STATUS(make_inheritable(child_side.get()));
    // An inherited handle has the same numeric value in the child, so these numbers can be given
    // to it, for example as arguments through add_pipe_args.
    child_values.push_back(reinterpret_cast<intptr_t>(child_side.get()));
    parent_extra.emplace_back(reinterpret_cast<intptr_t>(our_side.release()));
    child_extra.push_back(std::move(child_side));
  }

  std::vector<std::string> args = options.args;
  if (options.add_pipe_args) options.add_pipe_args(args, child_values);

  KEL_TRY(auto app, win::to_wide(path_to_utf8(program)).context("program name"));
  auto line8 = windows_command_line(path_to_utf8(program), args);
  KEL_TRY(auto line, win::to_wide(line8).context("arguments"));
  // The system's limit of 32,767 characters includes the closing NUL, so the longest line accepted
  // here has 32,766.
  if (line.size() >= 32767) return fail(Error("command line too long"));

  // Left empty without overrides; CreateProcessW then gets a null block and the child inherits our
  // environment unchanged.
  std::optional<std::wstring> env_block;
  if (!options.env.empty()) {
    KEL_TRY(auto block, environment_block(options.env));
    env_block = std::move(block);
  }

  // Exactly these handles reach the child, whatever else in this process is inheritable.
  HANDLE std_in = child_in.valid() ? child_in.get() : null_dev.get();
  HANDLE std_out = capture_out ? child_out.get() : null_dev.get();
  HANDLE std_err = capture_err ? child_err.get() : null_dev.get();
  std::vector<HANDLE> handles = {std_in, std_out, std_err};
  for (const auto& h : child_extra) handles.push_back(h.get());
  // A handle may appear only once in the list, or process creation fails. With nothing captured
  // and no inherited input, the null device stands in it three times and is reduced to one entry.
  std::sort(handles.begin(), handles.end());
  handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
  AttributeList attrs;
  KEL_TRY_STATUS(attrs.init(handles));

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si);
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = std_in;
  si.StartupInfo.hStdOutput = std_out;
  si.StartupInfo.hStdError = std_err;
  si.lpAttributeList = attrs.get();

  DWORD flags = CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
  if (!options.detached) flags |= CREATE_SUSPENDED;  // joins its job before it can start anything
  std::wstring cwd;
  if (options.working_dir) cwd = options.working_dir->wstring();
  PROCESS_INFORMATION pi{};
  // The program is passed separately as a full name, so the system does not search for it by
  // parsing the command line. The line itself must be writable memory, and inheritance must be on
  // for the handle list to take effect.
  if (!::CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        env_block ? static_cast<void*>(env_block->data()) : nullptr,
                        options.working_dir ? cwd.c_str() : nullptr, &si.StartupInfo, &pi))
    return fail(win_error("create process").root());
  OwnedHandle process(pi.hProcess), thread(pi.hThread);

  OwnedHandle job;
  if (!options.detached) {
    job = OwnedHandle(::CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the job (our Process going away, or this program ending) ends the tree.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job.valid() ||
        !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !::AssignProcessToJobObject(job.get(), process.get()))
      job.reset();  // an enclosing job may forbid it; kill_tree then ends the child alone
    ::ResumeThread(thread.get());
  }

  // The child holds its own copies now.
  child_out.reset();
  // Had we kept a write end open, the reader of that pipe would never see its end, and wait_for
  // would not report the exit.
  child_err.reset();
  child_in.reset();
  child_extra.clear();
  null_dev.reset();

  auto proc = std::make_unique<WinProcess>(std::move(process), std::move(job), pi.dwProcessId, std::move(parent_extra),
                                           options.detached);
  if (capture_out) proc->start_reader(std::move(our_out), std::move(on_stdout));
  if (capture_err) proc->start_reader(std::move(our_err), std::move(on_stderr));
  return std::unique_ptr<Process>(std::move(proc));
}

void set_up_allocator() {}

void release_free_memory() {
  ::_heapmin();
  std::vector<HANDLE> heaps(64);
  const DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  heaps.resize(std::min<size_t>(count, heaps.size()));
  for (HANDLE heap : heaps) ::HeapCompact(heap, 0);
}

void set_current_thread_name(const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up at run time because older Windows versions lack the function; there the thread
  // simply stays unnamed.
  auto fn = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!fn) return;
  // Widens char by char without decoding UTF-8, so names should be plain ASCII.
  std::wstring wide(name, name + std::strlen(name));
  fn(::GetCurrentThread(), wide.c_str());
}

}  // namespace kelvarin::platform
