// The parts of process handling that are the same on every OS.
#include "platform/Platform.h"

#include <fmt/format.h>

namespace kelvarin::platform {

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
  if (this != &other) {
    close();
    m_native = other.m_native;
    other.m_native = kNone;
  }
  return *this;
}

Result<ProcessOutput> run_process(const SpawnOptions& options, std::chrono::milliseconds limit) {
  // Declared before the process: its destructor joins the reader that appends here.
  ProcessOutput result;
  KEL_TRY(auto proc, spawn_process(
                         options, [&](std::string_view c) { result.out.append(c); },
                         [&](std::string_view c) { result.err.append(c); }));
  auto code = proc->wait_for(limit);
  if (!code) {
    proc->kill_tree();
    proc.reset();
    return Error(fmt::format("run {}", options.program.string()),
                 Error(fmt::format("timed out after {:g} s", limit.count() / 1000.0)));
  }
  result.exit_code = *code;
  return result;
}

}  // namespace kelvarin::platform
